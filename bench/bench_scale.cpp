#include "bench/bench_scale.h"
#include "bench/Figures.h"
#include "tests/support/FakeIndicator.h"
#include "app/MdiForm.h"
#include "data/Database.h"
#include "data/Settings.h"
#include "intake/IntakePanel.h"
#include "intake/ScaleInput.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/report/Report.h"
#include "security/FormGuvenlik.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <sys/resource.h>
#include <thread>

namespace {

// processor time of the calling thread, ms
double threadCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Phase {
    std::vector<double> saves, dayBoxes, lateness;
    double guiCpuMsPerS = 0;   // while the loop waits for the operator: what the display costs
    int lines = 0;
};

// `seconds` of desk work: a save and a day box every quarter second, the event loop running in
// between (as it does while the operator types); a 10 ms timer measures how late the loop is.
Phase deskWork(TMdiForm& f, int seconds, int& customer)
{
    Phase p;
    ScaleInput* k = f.intake->kantarPaneli;
    QMetaObject::Connection counted;
    if (k->scale()) counted = QObject::connect(k->scale(), &Scale::readingChanged, [&p] { ++p.lines; });
    QElapsedTimer tickAt;
    tickAt.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        p.lateness.push_back(std::max(0.0, ms(tickAt) - 10.0));
        tickAt.restart();
    });
    tick.start(10);
    QElapsedTimer wall;
    wall.start();
    double waitCpu = 0, waitMs = 0;
    while (wall.elapsed() < seconds * 1000) {
        f.intake->comboMusteriAdi->setText(QStringLiteral("KANTAR MÜŞTERİ %1").arg(customer % 50));
        f.intake->Edit5->setText(QStringLiteral("0533%1").arg(customer % 50, 7, 10, QLatin1Char('0')));
        ++customer;
        f.intake->Edit6->setText(QStringLiteral("1250,5"));
        f.intake->Edit26->setText(QStringLiteral("52"));
        f.intake->Edit1->setText(QStringLiteral("150000"));
        QElapsedTimer t;
        t.start();
        f.intake->Button3Click();
        p.saves.push_back(ms(t));
        if (!Messages::shownTexts().isEmpty()) {
            std::fprintf(stderr, "intake save failed: %s\n", qPrintable(Messages::lastText()));
            Messages::clearShown();
        }
        t.restart();
        f.intake->refreshDayBox();
        p.dayBoxes.push_back(ms(t));
        tickAt.restart();   // the timed work above is not the loop's lateness
        const double cpu0 = threadCpuMs();
        t.restart();
        runEventsFor(250);
        waitCpu += threadCpuMs() - cpu0;
        waitMs += ms(t);
    }
    p.guiCpuMsPerS = waitMs > 0 ? waitCpu / (waitMs / 1000.0) : 0;
    tick.stop();
    if (counted) QObject::disconnect(counted);
    return p;
}

void printPhase(const char* tag, const Phase& p)
{
    auto name = [tag](const char* what) { return QByteArray("scale_") + tag + "_" + what; };
    print(name("intake_save_ms").constData(), median(p.saves), "ms");
    print(name("day_box_ms").constData(), median(p.dayBoxes), "ms");
    std::vector<double> late = p.lateness;
    std::sort(late.begin(), late.end());
    print(name("loop_late_p99_ms").constData(), late.empty() ? 0 : late[late.size() * 99 / 100], "ms");
    print(name("gui_cpu_ms_per_s").constData(), p.guiCpuMsPerS, "ms");
}

// The main window shown and its keypad lock passed with the factory password, as the operator
// starts the day: while the lock holds the window, everything behind it is drawn blurred.
void showUnlocked(TMdiForm& f)
{
    f.show();
    if (FormGUVENLIK) {
        FormGUVENLIK->BitBtn1->click();    // "1"
        FormGUVENLIK->BitBtn11->click();   // "SİSTEME GİR"
    }
    QCoreApplication::processEvents();
}

} // namespace

void benchScale(const BenchConfig& cfg, int seconds)
{
    QTemporaryDir work;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, work.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, work.path());
    Messages::setTestMode(true);
    ReportOutput::setTestMode(true);
    // each phase on its own copy: the first phase's saves must not lengthen the second's day box
    const QString copyOff = work.path() + QStringLiteral("/kantarsiz.mdb");
    const QString copyOn = work.path() + QStringLiteral("/kantarli.mdb");
    Database::open(cfg.path)->backupTo(copyOff);
    Database::open(cfg.path)->backupTo(copyOn);
    Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("4"));
    TMdiForm::screenWidthOverride = 1280;
    int customer = 0;

    // without a scale
    Phase off;
    {
        TMdiForm f(Database::open(copyOff));
        showUnlocked(f);
        off = deskWork(f, seconds, customer);
    }

    // with an indicator sending a line every 50 ms, from its own thread as a real one would
    FakeIndicator ind;
    Settings::write(QStringLiteral("KantarPort"), ind.path());
    Settings::write(QStringLiteral("CuvalDarasi"), QStringLiteral("1,2"));
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        int i = 0;
        while (!stop) {
            ind.line(i % 7 == 0 ? QByteArray("US,GS,+0512.30kg") : QByteArray("ST,GS,+0512.40kg"));
            ++i;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    Phase on, locked;
    {
        TMdiForm f(Database::open(copyOn));
        showUnlocked(f);
        on = deskWork(f, seconds, customer);
    }
    {
        // the desk left behind the keypad lock, the indicator still sending, nobody working
        TMdiForm f(Database::open(copyOn));
        f.show();
        QCoreApplication::processEvents();
        const double cpu0 = threadCpuMs();
        QElapsedTimer t;
        t.start();
        runEventsFor(std::max(1000, seconds * 250));
        locked.guiCpuMsPerS = (threadCpuMs() - cpu0) / (ms(t) / 1000.0);
    }
    stop = true;
    sender.join();

    printPhase("off", off);
    printPhase("on", on);
    print("scale_locked_gui_cpu_ms_per_s", locked.guiCpuMsPerS, "ms");
    print("scale_lines_read", on.lines, "lines");
    // one line understood, alone
    const ScaleLineParser parser;
    int n = 0;
    print("scale_parse_line_us", timeMedian(5, [&] {
        for (int i = 0; i < 10000; ++i) n += int(parser.parse(i % 2 ? "ST,GS,+0512.40kg" : "US,NT,-0001.25 kg").kind);
    }) / 10.0, "us");
    print("scale_lines_expected", seconds * 20.0, "lines");
}
