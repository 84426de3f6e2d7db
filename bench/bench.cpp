// Benchmarks on a generated database. Prints one figure per line: name value unit.
//   veldoran-bench [--receipts N] [--customers N] [--db PATH] [--only receipts|save|two_writers|desks|desk_pairs|print_desks|startup|pricing|scale|server|report|accounts|expenses] [--saves N] [--seconds N] [--server LOCATION]
#include "bench/Figures.h"
#include "bench/Generator.h"
#include "bench/bench_accounts.h"
#include "bench/bench_desks.h"
#include "bench/bench_expenses.h"
#include "bench/bench_pricing.h"
#include "bench/bench_report.h"
#include "bench/bench_printdesks.h"
#include "bench/bench_scale.h"
#include "app/MdiForm.h"
#include "data/Settings.h"
#include "platform/Messages.h"
#include "platform/report/Report.h"
#include <QSettings>
#include <QTemporaryDir>
#include "data/Dataset.h"
#include "platform/Regional.h"
#include "data/Session.h"
#include "intake/IntakePanel.h"
#include "intake/FisToplamlari.h"
#include "intake/ReceiptLayouts.h"
#include "platform/report/Report.h"
#include "platform/Clock.h"
#include "platform/DataGrid.h"
#include <QScrollBar>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <functional>
#include "bench/ProcessFigures.h"
#include <vector>

namespace {

// The value is the peak since the process started, so each later reading can only stay the same or
// grow.
double peakRssMb() { return ProcessFigures::peakRssMb(); }

} // namespace

// shared with the server's figures (bench_server.cpp)
double startupViews(const QString& path)
{
    QElapsedTimer t;
    t.start();
    // The returned value is read before db and the session are destroyed, so closing them is not
    // part of the figure.
    auto db = Database::open(path);
    Session v(db.get());
    v.openAll();
    return ms(t);
}

// One purchase typed into the intake and saved, for the customer `i` steps into the list.
void saveThroughIntake(TMdiForm& f, const BenchConfig& cfg, int i, double* clickMs)
{
    // Stepping by 131 spreads successive saves over the customer list; 131 * i must stay within
    // int.
    const BenchCustomer bc = benchCustomer(cfg, (i * 131) % cfg.customers);
    f.intake->comboMusteriAdi->setText(bc.name);
    f.intake->Edit5->setText(bc.phone);
    // The decimal comma is typed as an operator would enter it into the field.
    f.intake->Edit6->setText(QStringLiteral("1250,5"));
    f.intake->Edit26->setText(QStringLiteral("52"));
    f.intake->Edit1->setText(QStringLiteral("150000"));
    f.intake->SiparisNotu->setText(QStringLiteral("KURU"));
    QElapsedTimer click;
    click.start();
    // Only the save handler itself is timed, not the filling of the fields.
    f.intake->Button3Click();
    if (clickMs) *clickMs = click.nsecsElapsed() / 1e6;
    // A save counts as done when the intake clears the name field and no message was shown.
    if (!f.intake->comboMusteriAdi->text().isEmpty() || !Messages::shownTexts().isEmpty())
        std::fprintf(stderr, "intake save failed: %s\n", qPrintable(Messages::lastText()));
}

namespace {

// Intake saves on a copy of the large database, against the same rows written by hand with the
// same durability; then the customers balance list.
void benchIntakeSave(const BenchConfig& cfg, Database* db)
{
    // Windows at work on a copy of the large database: intake saves change it.
    QTemporaryDir work;
    // Settings of both formats go to the temporary folder, so the settings of the machine running
    // the benchmark stay untouched.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, work.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, work.path());
    Messages::setTestMode(true);
    ReportOutput::setTestMode(true);
    const QString copy = work.path() + QStringLiteral("/veritabani.mdb");
    // The saves write into this copy; the generated database is reused by later runs and must stay
    // as generated.
    db->backupTo(copy);
    Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("4"));
    {
        // The width is fixed before the window is built, so the figures do not depend on the
        // screen of the machine.
        TMdiForm::screenWidthOverride = 1280;
        TMdiForm f(Database::open(copy));
        int i = 0;
        auto intakeOnce = [&] { saveThroughIntake(f, cfg, i++, nullptr); };

        // the same rows written by hand, with the same durability
        Database* raw = f.session->baglanti;
        // Hand-written receipts are numbered from 9000001 upward, apart from the generated 7000001
        // and 8000001 ranges.
        qint64 no = 9000000;
        auto bareOnce = [&] {
            const QString now = QStringLiteral("2026-12-12 12:00:00");
            // All three statements share one transaction committed at the end, as one save would.
            Transaction t(raw);
            raw->exec(QStringLiteral("UPDATE Musteriler SET ToplamBorc = ToplamBorc - ? WHERE MusteriNo = ?"), {qint64(1500000000), qint64(17)});
            raw->exec(QStringLiteral("INSERT INTO uretim_hizmet (SiparisNotu, HizmetNo, MusteriNo, MusteriAdi, MusteriTelefon, FindikMiktari, Tutar, RANDIMAN, indirim, ParaAlindi, "
                                     "islemTipi, Hazir, Teslimat, VerilisTarihi, Tarih, TeslimatTarihi, TamamlamaTarihi, KullaniciAdi, SMS) "
                                     "VALUES (?,?,?,?,?,?,?,?,0,0,'FINDIK ALIMI',0,0,?,?,?,?,'',0)"),
                      {QStringLiteral("KURU"), ++no, qint64(17), QStringLiteral("AHMET YILMAZ"), QStringLiteral("05310000017"), qint64(12505000),
                       qint64(1500000000), qint64(520000), now, now, now, QStringLiteral("2027-12-12 00:00:00")});
            raw->exec(QStringLiteral("INSERT INTO cariHareketleri (Tarih, DetayliTarih, SatisNo, Borc, HizmetTutar, Alacak, islemTipi, HareketTipi, Aciklama, Bakiye, "
                                     "MusteriAdi, MusteriNo, KullaniciTuru, KullaniciAdi, FindikMiktari, RANDIMAN) VALUES (?,?,?,0,?,?,'FINDIK','FINDIK ALIMI',?,?,?,?,'','',?,?)"),
                      {QStringLiteral("2026-12-12 00:00:00"), now, QString::number(no), qint64(-1500000000), qint64(-1500000000),
                       QString::number(no) + QStringLiteral(" nolu Hizmet."), qint64(-1500000000), QStringLiteral("AHMET YILMAZ"), QStringLiteral("17"),
                       qint64(12505000), qint64(520000)});
            t.commit();
        };
        // turn about, so a busy disk or processor weighs on both alike
        intakeOnce();
        bareOnce();
        std::vector<double> saves, bares;
        // The 31 pairs alternate between the two kinds, and each median is taken over its own 31
        // timings.
        for (int run = 0; run < 31; ++run) {
            QElapsedTimer t;
            t.start();
            intakeOnce();
            saves.push_back(ms(t));
            t.restart();
            bareOnce();
            bares.push_back(ms(t));
        }
        const double save = median(saves);
        const double bare = median(bares);
        print("intake_save_ms", save, "ms");
        print("bare_sqlite_save_ms", bare, "ms");
        // A zero bare time prints a ratio of 0 instead of dividing by zero.
        print("intake_save_ratio", bare > 0 ? save / bare : 0, "x");
        // the receipt counter lives in the settings store; its atomic write is part of every save
        int n = 0;
        // Each write stores a new value, so no write is skipped because nothing changed.
        print("settings_counter_write_ms", timeMedian(21, [&] { Settings::write(QStringLiteral("HizmetNo"), QString::number(8000000 + n++)); }), "ms");

        // the customers balance list over every customer, prepared as for the preview
        print("customers_report_50k_ms", timeMedian(3, [&] {
            // The filter is cleared and the table refreshed on every run, so each report covers
            // every customer.
            f.session->tableMusteriler->setFiltered(false);
            f.session->tableMusteriler->refresh();
            f.session->frxReportMusteriler->PrepareReport();
        }), "ms");
        // The page count comes from the last of the three prepared reports.
        print("customers_report_pages", f.session->frxReportMusteriler->prepared().pages.size(), "pages");
    }

}

// One desk of a two-desk run: saves `count` purchases into `path` and prints each stored receipt
// number ("OK n") or the message the operator saw ("HATA text").
int twoWriterChild(const QString& path, const QString& settingsDir, int count, const QString& tag)
{
    // Each desk gets its own settings folder, as a separate workstation would, so the desks do not
    // share a receipt counter there.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir);
    Messages::setTestMode(true);
    ReportOutput::setTestMode(true);
    Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("4"));
    TMdiForm::screenWidthOverride = 1280;
    TMdiForm f(Database::open(path));
    Database* db = f.session->baglanti;
    // both desks start saving together
    std::printf("READY\n");
    std::fflush(stdout);
    const QString go = QFileInfo(path).absolutePath() + QStringLiteral("/basla");
    while (!QFile::exists(go)) QThread::msleep(2);
    for (int i = 0; i < count; ++i) {
        // Messages are cleared on each save, so one refusal is not counted again on the next save.
        Messages::clearShown();
        // Each desk cycles through 7 customers of its own; the tag keeps the two desks' names
        // apart.
        f.intake->comboMusteriAdi->setText(QStringLiteral("MASA %1 MÜŞTERİ %2").arg(tag).arg(i % 7));
        // Desk B's phones are offset by 100, so for i = 3 desk A types 05320000003 and desk B
        // types 05320000103.
        f.intake->Edit5->setText(QStringLiteral("0532%1").arg(i % 7 + (tag == QLatin1String("B") ? 100 : 0), 7, 10, QLatin1Char('0')));
        f.intake->Edit6->setText(QStringLiteral("100"));
        f.intake->Edit26->setText(QStringLiteral("50"));
        f.intake->Edit1->setText(QStringLiteral("1000"));
        f.intake->Button3Click();
        if (!Messages::shownTexts().isEmpty()) {
            std::printf("HATA %s\n", Messages::lastText().toUtf8().constData());
        } else {
            // The newest row under this desk's customer name holds the receipt number this save
            // stored.
            const qint64 no = db->scalar(QStringLiteral("SELECT HizmetNo FROM uretim_hizmet WHERE rowid = (SELECT max(rowid) FROM uretim_hizmet WHERE MusteriAdi = ?1)"),
                                         {QStringLiteral("MASA %1 MÜŞTERİ %2").arg(tag).arg(i % 7)}).toLongLong();
            std::printf("OK %lld\n", static_cast<long long>(no));
        }
        std::fflush(stdout);
    }
    // The settings are flushed before the process ends, so the counter is written out.
    Settings::flush();
    return 0;
}

// Two desks saving into one file at once, each with its own settings (two workstations). Prints
// the receipt numbers handed out twice and the saves refused; fails when a number repeats or an
// acknowledged receipt is missing.
int benchTwoWriters(int count)
{
    QTemporaryDir work;
    const QString path = work.path() + QStringLiteral("/ortak.mdb");
    // Both desks start on a fresh empty file, so every receipt in it comes from this run.
    Database::create(path);
    QElapsedTimer t;
    t.start();
    QList<QStringList> args;
    for (const QString& tag : {QStringLiteral("A"), QStringLiteral("B")}) {
        QDir().mkpath(work.path() + QStringLiteral("/ayar") + tag);
        args << QStringList{QStringLiteral("--writer"), path, work.path() + QStringLiteral("/ayar") + tag, QString::number(count), tag};
    }
    // wait until both have opened the file, then let them go at once
    QList<QByteArray> out;
    // The desks run as child processes of this program in its --writer mode, with the arguments
    // built above.
    QList<QProcess*> desks = startDesks(args, out);
    // The temporary QFile closes when the statement ends; only the file's existence matters to the
    // desks.
    QFile(work.path() + QStringLiteral("/basla")).open(QIODevice::WriteOnly);
    QList<qint64> acknowledged;
    int refused = 0;
    bool crashed = false;
    for (int i = 0; i < desks.size(); ++i) {
        QProcess* p = desks[i];
        // A desk is counted as failed when it times out after ten minutes, crashes or exits
        // non-zero.
        if (!p->waitForFinished(600000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) crashed = true;
        out[i] += p->readAllStandardOutput();
        for (const QByteArray& line : out[i].split('\n')) {
            if (line.startsWith("OK ")) acknowledged << line.mid(3).toLongLong();
            else if (line.startsWith("HATA ")) {
                ++refused;
                std::fprintf(stderr, "refused: %s\n", line.constData());
            }
        }
        delete p;
    }
    const double elapsed = ms(t);
    // An acknowledged number that appears twice is one handed out to both desks.
    QSet<qint64> distinct(acknowledged.begin(), acknowledged.end());
    auto db = Database::open(path);
    // The stored count minus the distinct stored count gives extra rows sharing a number, for
    // example 5 rows with 4 distinct numbers gives 1.
    const qint64 storedTwice = db->scalar(QStringLiteral("SELECT count(*) - count(DISTINCT HizmetNo) FROM uretim_hizmet")).toLongLong();
    qint64 missing = 0;
    for (qint64 no : distinct)
        if (db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet WHERE HizmetNo = ?1"), {no}).toLongLong() != 1) ++missing;
    const qint64 duplicates = (acknowledged.size() - distinct.size()) + storedTwice;
    print("two_writer_saves", acknowledged.size(), "saves");
    print("two_writer_refused", refused, "saves");
    print("two_writer_duplicates", double(duplicates), "numbers");
    print("two_writer_missing", double(missing), "receipts");
    print("two_writer_ms", elapsed, "ms");
    if (crashed) std::fprintf(stderr, "a desk process failed\n");
    // two desks never wait on each other near the busy limit: a refusal here is a fault too
    return (duplicates == 0 && missing == 0 && !crashed && refused == 0 && acknowledged.size() == 2 * count) ? 0 : 1;
}

} // namespace

void benchReceiptWindows(const BenchConfig& cfg, Session* session);   // bench_receipts.cpp

// The customer list's name search, a part of a name in the middle of the list.
void benchNameSearch(const BenchConfig& cfg, Session* v)
{
    // The middle customer sits where neither end of a sorted list gives the search a head start.
    const BenchCustomer c = benchCustomer(cfg, cfg.customers / 2);
    // Five characters from two before the middle of the name; a 12-character name gives mid(6 - 2,
    // 5), characters 4 to 8.
    const QString part = c.name.mid(c.name.size() / 2 - 2, 5);
    int hits = 0;
    // Each run closes and reopens the query with the LIKE pattern, so every run pays for the full
    // query.
    print("name_search_ms", timeMedian(7, [&] {
        Dataset* q = v->dsMUSTERILERIM;
        q->close();
        q->setCommandText(QStringLiteral("select * from Musteriler WHERE AdiSoyadi LIKE ") + quoted(QStringLiteral("%") + part + QStringLiteral("%")) +
                          QStringLiteral(" ORDER BY AdiSoyadi"));
        q->open();
        hits = q->recordCount();
    }), "ms");
    // The number of hits comes from the last of the seven runs.
    print("name_search_hits", hits, "rows");
}

int benchServer(BenchConfig cfg, const QString& server);   // bench_server.cpp

// Start to the keypad lock, whole process: the program on the large database, shown and ended at
// once (VELDORAN_EXIT_AFTER_MS=0), against a bare Qt program showing one label; median of 10 runs
// each, in turns, after one untimed run of each.
void benchStartup(const BenchConfig& cfg)
{
    const QString dir = QCoreApplication::applicationDirPath();
    // Both programs are looked up next to the benchmark's own executable.
    const QString program = dir + QStringLiteral("/veldoran"), bare = dir + QStringLiteral("/veldoran-bare-window");
    // HOME and XDG_CONFIG_HOME point here, so the first run starts with no settings and later runs
    // see what the earlier ones wrote.
    QTemporaryDir home;   // settings of a fresh workstation, kept across the runs
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELDORAN_VERITABANI"), cfg.path);
    env.insert(QStringLiteral("VELDORAN_EXIT_AFTER_MS"), QStringLiteral("0"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("HOME"), home.path());
    bool failed = false;
    auto run = [&](const QString& exe) {
        QProcess p;
        p.setProcessEnvironment(env);
        // The child's error output goes to this process's error stream, where a failed start shows
        // up next to the message below.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(exe, {});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "%s did not start and end cleanly\n", qPrintable(exe));
            failed = true;
        }
    };
    // processor time of the ended children as well: on a busy machine wall time says little
    auto childrenCpuMs = [] { return ProcessFigures::childrenCpuMs(); };
    // One untimed run of each first, so the file cache and first-run settings are ready before the
    // timed runs.
    run(bare);
    run(program);
    std::vector<double> programMs, bareMs, programCpu, bareCpu;
    for (int i = 0; i < 10; ++i) {
        // The children's processor time only covers children that have ended and been waited for,
        // so the difference across one run is that run's time; on Windows both readings are -1 and
        // the difference is 0.
        double cpu = childrenCpuMs();
        QElapsedTimer t;
        t.start();
        run(bare);
        bareMs.push_back(ms(t));
        bareCpu.push_back(childrenCpuMs() - cpu);
        cpu = childrenCpuMs();
        t.restart();
        run(program);
        programMs.push_back(ms(t));
        programCpu.push_back(childrenCpuMs() - cpu);
    }
    // If any run failed, no figures are printed, since their medians would mix failed runs with
    // good ones.
    if (failed) return;
    const double p = median(programMs), b = median(bareMs);
    print("startup_lock_ms", p, "ms");
    print("startup_bare_window_ms", b, "ms");
    // Each ratio prints 0 when the bare figure is 0; on Windows that is always so for the
    // processor time.
    print("startup_lock_ratio", b > 0 ? p / b : 0, "x");
    const double pc = median(programCpu), bc = median(bareCpu);
    print("startup_lock_cpu_ms", pc, "ms");
    print("startup_bare_window_cpu_ms", bc, "ms");
    print("startup_lock_cpu_ratio", bc > 0 ? pc / bc : 0, "x");
}

// Where the generated databases are kept between runs: a folder of the benchmark's own, never
// loose in the shared temporary folder. VELDORAN_BENCH_DIR moves it.
QString benchFolder()
{
    QString dir = qEnvironmentVariable("VELDORAN_BENCH_DIR");
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/veldoran-bench");
    // cleanPath strips any trailing separator or dot segments from a folder set in the
    // environment.
    return QDir::cleanPath(dir);
}

void usage(FILE* to)
{
    std::fprintf(to,
                 "usage: veldoran-bench [--receipts N] [--customers N] [--db PATH] [--only receipts|save|two_writers|desks|desk_pairs|print_desks|startup|pricing|scale|server|report|accounts|expenses] [--saves N] [--seconds N] [--server LOCATION]\n"
                 "  Generates a large database (1,000,000 receipts and 50,000 customers unless told) and prints\n"
                 "  one figure a line: name value unit.\n"
                 "  --only receipts     the receipts windows on the large database\n"
                 "  --only save         intake saves against the same rows written by hand\n"
                 "  --only two_writers  two desks saving into one file (--saves N each)\n"
                 "  --only desks        four desks posting a mixed stream into one file (--saves N each)\n"
                 "  --server LOCATION   with --only desks or print_desks: the desks share this empty server database instead\n"
                 "  --only server       with --server LOCATION (an empty database): the large database copied onto\n"
                 "                      the server, then its figures there (pg_...)\n"
                 "  --only desk_pairs   every kind of posting against every kind, two desks at once\n"
                 "  --only print_desks  two desks saving and printing intake receipts at once (--saves N each):\n"
                 "                      every printed receipt must be the desk's own\n"
                 "  --only startup      start to the keypad lock, against a bare window with one label\n"
                 "  --only pricing      the priced intake save against the same rows by hand; the producer\n"
                 "                      statement over a season of 100.000 receipts\n"
                 "  --only scale        intake saves and the day box with a scale line every 50 ms, against none\n"
                 "                      (--seconds N each, 60 unless told)\n"
                 "  --only report       the worst report template made by hand, prepared and painted\n"
                 "  --only accounts     the finance window, a collection saved through it, the statement and its export\n"
                 "  --only expenses     the expenses window, the customer list exported to Excel and read back in\n"
                 "  Databases are kept in %s (VELDORAN_BENCH_DIR moves it).\n",
                 qPrintable(QDir::toNativeSeparators(benchFolder())));
}

// The arguments are ones the benchmark knows, each with its value.
bool argumentsKnown(const QStringList& a)
{
    // Every flag the benchmark accepts takes exactly one value; help is handled earlier and the
    // desk child modes before this check.
    static const QStringList withValue{QStringLiteral("--receipts"), QStringLiteral("--customers"), QStringLiteral("--db"),
                                       QStringLiteral("--only"), QStringLiteral("--saves"), QStringLiteral("--server"),
                                       QStringLiteral("--seconds")};
    for (int i = 1; i < a.size(); ++i) {
        // A flag not on the list, or a flag in the last place with no value, rejects the whole
        // command line; the value itself is not examined.
        if (!withValue.contains(a[i]) || i + 1 >= a.size()) return false;
        ++i;
    }
    return true;
}

int main(int argc, char** argv)
{
    // asked for help: say how to run it and run nothing (a run takes minutes and gigabytes)
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // Help is checked before QApplication exists, so asking for it starts no window system and
        // builds no database.
        if (arg == "--help" || arg == "-h" || arg == "-?") {
            usage(stdout);
            return 0;
        }
    }
    // The platform is chosen when QApplication is built, so it must be set before; offscreen lets
    // the windows run without a display unless a platform is already set.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
#ifdef _WIN32
    // each desk of a run keeps its settings in files of its own, not in the one registry key
    QSettings::setDefaultFormat(QSettings::IniFormat);
#endif
    BenchConfig cfg;
    // The cancelled count is fixed here and no flag changes it; it is also part of the generated
    // file's name.
    cfg.cancelled = 100000;
    const QStringList a = app.arguments();
    QString only;   // "receipts": the receipts windows' figures alone, on the large database only
    // This first pass ignores flags it does not handle; argumentsKnown rejects unknown ones after
    // the child modes are checked.
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == QLatin1String("--receipts") && i + 1 < a.size()) cfg.receipts = a[++i].toInt();
        else if (a[i] == QLatin1String("--customers") && i + 1 < a.size()) cfg.customers = a[++i].toInt();
        else if (a[i] == QLatin1String("--db") && i + 1 < a.size()) cfg.path = a[++i];
        else if (a[i] == QLatin1String("--only") && i + 1 < a.size()) only = a[++i];
    }
    // The child modes are matched by their exact argument count, ahead of argumentsKnown, which
    // would refuse their bare values.
    if (a.size() == 6 && a[1] == QLatin1String("--writer"))
        return twoWriterChild(a[2], a[3], a[4].toInt(), a[5]);
    if (a.size() == 6 && a[1] == QLatin1String("--print-desk"))
        return printDeskChild(a[2], a[3], a[4].toInt(), a[5]);
    if (a.size() == 7 && a[1] == QLatin1String("--desk"))
        return deskChild(a[2], a[3], a[4].toInt(), a[5], a[6]);
    if (!argumentsKnown(a)) {
        usage(stderr);
        return 2;
    }
    int saves = 100;
    for (int i = 1; i + 1 < a.size(); ++i)
        if (a[i] == QLatin1String("--saves")) saves = a[i + 1].toInt();
    // The modes up to expenses return before the benchmark folder is made; none of them uses the
    // generated databases.
    if (only == QLatin1String("two_writers")) return benchTwoWriters(saves);
    QString server;
    for (int i = 1; i + 1 < a.size(); ++i)
        if (a[i] == QLatin1String("--server")) server = a[i + 1];
    if (only == QLatin1String("desks")) return benchDesks(4, saves, server);
    if (only == QLatin1String("desk_pairs")) return benchDeskPairs(saves);
    if (only == QLatin1String("report")) {
        benchReportWorstTemplate();
        return 0;
    }
    if (only == QLatin1String("print_desks")) return benchPrintDesks(saves, server);
    if (only == QLatin1String("pricing")) {
        runPricingBench();
        return 0;
    }
    if (only == QLatin1String("expenses")) {
        runExpensesBench();
        return 0;
    }
    const QString folder = benchFolder();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make the benchmark's folder %s\n", qPrintable(folder));
        return 1;
    }
    if (cfg.path.isEmpty())
        cfg.path = folder + QStringLiteral("/veldoran-bench-%1-%2-iptal%3-g2.mdb").arg(cfg.receipts).arg(cfg.customers).arg(cfg.cancelled);
    if (only == QLatin1String("receipts")) {
        ensureBenchDatabase(cfg);
        // The clock is fixed to noon of the generated data's last day, so windows showing today
        // see a full day of 500 receipts.
        Clock::setFixed(QDateTime(benchToday(), QTime(12, 0, 0)));
        auto db = Database::open(cfg.path);
        Session v(db.get());
        v.openAll();
        benchReceiptWindows(cfg, &v);
        return 0;
    }
    if (only == QLatin1String("startup")) {
        ensureBenchDatabase(cfg);
        benchStartup(cfg);
        return 0;
    }
    if (only == QLatin1String("server")) {
        if (server.isEmpty()) {
            usage(stderr);
            return 2;
        }
        return benchServer(cfg, server);
    }
    if (only == QLatin1String("scale")) {
#ifdef _WIN32
        // This mode returns before the database is generated or any figure is printed.
        std::fprintf(stderr, "--only scale needs a pseudo-terminal for its indicator: Linux only\n");
        return 2;
#endif
        ensureBenchDatabase(cfg);
        Clock::setFixed(QDateTime(benchToday(), QTime(12, 0, 0)));
        int seconds = 60;
        for (int i = 1; i + 1 < a.size(); ++i)
            if (a[i] == QLatin1String("--seconds")) seconds = a[i + 1].toInt();
        benchScale(cfg, seconds);
        return 0;
    }
    if (only == QLatin1String("accounts")) {
        ensureBenchDatabase(cfg);
        Clock::setFixed(QDateTime(benchToday(), QTime(12, 0, 0)));
        benchAccounts(cfg);
        return 0;
    }
    if (only == QLatin1String("save")) {
        ensureBenchDatabase(cfg);
        Clock::setFixed(QDateTime(benchToday(), QTime(12, 0, 0)));
        auto db = Database::open(cfg.path);
        benchIntakeSave(cfg, db.get());
        return 0;
    }
    // The small database has 10,000 receipts and at most 10,000 customers, for comparing the same
    // figures on a small file.
    const QString small = folder + QStringLiteral("/veldoran-bench-10000-%1.mdb").arg(std::min(cfg.customers, 10000));

    QElapsedTimer gen;
    gen.start();
    ensureBenchDatabase(cfg);
    // Aggregate initialisation fills receipts, customers and path in order; cancelled keeps 0, so
    // the small file has no cancelled receipts.
    BenchConfig smallCfg{10000, std::min(cfg.customers, 10000), small};
    ensureBenchDatabase(smallCfg);
    std::fprintf(stderr, "databases ready in %.1f s\n", gen.elapsed() / 1000.0);
    Clock::setFixed(QDateTime(benchToday(), QTime(12, 0, 0)));

    // warm the file cache once, as a running machine has it
    startupViews(cfg.path);
    startupViews(small);
    print("startup_views_ms", timeMedian(5, [&] { startupViews(cfg.path); }), "ms");
    print("startup_views_10k_ms", timeMedian(5, [&] { startupViews(small); }), "ms");
    benchStartup(cfg);

    auto db = Database::open(cfg.path);
    Session v(db.get());
    v.openAll();
    // Taken after the large database's views are open, so it reflects the start on the large file.
    print("startup_peak_rss_mb", peakRssMb(), "MB");

    int walked = 0;
    print("day_filter_walk_ms", timeMedian(7, [&] {
        Dataset* r = v.tableUretimHizmet;
        r->setFiltered(false);
        // A day three days back is used, which with 500 receipts a day holds 500 rows while the
        // data spans at least four days.
        r->setFilter(GunAraligiKosulu(benchToday().addDays(-3), benchToday().addDays(-3)));
        r->setFiltered(true);
        walked = 0;
        Money kg;
        for (r->first(); !r->eof(); r->next()) {
            // The amount is summed so that the walk reads a field of every row, not only moves the
            // cursor.
            kg += r->fieldByName(QStringLiteral("FindikMiktari")).asMoney();
            ++walked;
        }
        r->setFiltered(false);
    }), "ms");
    print("day_filter_rows", walked, "rows");

    const BenchCustomer c = benchCustomer(cfg, cfg.customers / 2);
    bool found = false;
    print("locate_customer_ms", timeMedian(21, [&] {
        found = v.tableMusteriler->locate(QStringLiteral("AdiSoyadi;TelefonNumarasi"), {c.name, c.phone});
    }), "ms");
    if (!found) std::fprintf(stderr, "locate did not find the customer\n");

    print("filtered_sum_ms", timeMedian(7, [&] {
        Dataset* r = v.tableUretimHizmet;
        // The range from 30 days back to today covers 31 days, 15,500 receipts on the large
        // database.
        r->setFilter(GunAraligiKosulu(benchToday().addDays(-30), benchToday()));
        r->setFiltered(true);
        FisToplamlari(*r);
        FisTutarToplamlari(*r);
        r->setFiltered(false);
    }), "ms");

    print("day_box_ms", timeMedian(7, [&] {
        Dataset* r = v.tableUretimHizmet;
        r->setFiltered(false);
        r->setFilter(GunAraligiKosulu(benchToday(), benchToday()));
        r->setFiltered(true);
        const FisToplamlariSonuc s = FisToplamlari(*r);
        const QString text = MiktarMetni(s.toplamMiktar) + QStringLiteral(" / ") + RandimanMetni(s.genelRandiman);
        r->setFiltered(false);
        // Q_UNUSED keeps the formatted text, which is built only to be timed, from drawing an
        // unused variable warning.
        Q_UNUSED(text);
    }), "ms");

    benchNameSearch(cfg, &v);

    benchReceiptWindows(cfg, &v);
    benchTwoWriters(saves);
    benchDesks(4, saves);
    // A grid over every receipt sorted by name: jump to the middle and paint one screen; then
    // page down and count the statements each new screen costs.
    {
        Dataset view(db.get(), QStringLiteral("uretim_hizmet"));
        view.open();
        view.setSort(QStringLiteral("[MusteriAdi] ASC"));
        DataGrid grid;
        grid.resize(1000, 700);
        grid.setSource(&view);
        grid.show();
        QCoreApplication::processEvents();
        grid.viewport()->repaint();
        const int n = view.recordCount();
        std::vector<double> later;
        double firstJump = 0;
        for (int run = 0; run < 9; ++run) {
            // each jump lands where nothing has been read yet
            const int target = n / 2 - 10000 + (run * 7919) % 20000;
            QElapsedTimer t;
            t.start();
            // Record numbers start at 1 while grid rows start at 0, hence the +1 here and in the
            // check below.
            view.setRecNo(target + 1);
            grid.viewport()->repaint();
            const double e = ms(t);
            // The first jump is reported alone, since it pays for sorting the view; the other
            // eight give the median.
            if (run == 0) firstJump = e;
            else later.push_back(e);
            if (view.recNo() != target + 1 || grid.currentIndex().row() != target)
                std::fprintf(stderr, "grid jump landed on %d, not %d\n", grid.currentIndex().row(), target);
        }
        print("grid_far_jump_first_ms", firstJump, "ms");
        print("grid_far_jump_ms", median(later), "ms");
        quint64 worst = 0;
        for (int page = 0; page < 6; ++page) {
            const quint64 before = Statement::executions();
            QScrollBar* bar = grid.verticalScrollBar();
            bar->setValue(bar->value() + bar->pageStep());
            grid.viewport()->repaint();
            // The count of executed statements before and after each page shows what one new
            // screen costs; the largest of six pages is reported.
            worst = std::max(worst, Statement::executions() - before);
        }
        print("grid_page_queries", double(worst), "queries");
    }

    benchIntakeSave(cfg, db.get());
    runExpensesBench();
    runPricingBench();
    benchAccounts(cfg);
    // The peak over the whole run, including every benchmark above.
    print("peak_rss_mb", peakRssMb(), "MB");
    return 0;
}
