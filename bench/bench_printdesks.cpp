// Two desks printing intake receipts at the same moment.
#include "bench/bench_printdesks.h"
#include "bench/Figures.h"
#include "bench/bench_desks.h"
#include "app/MdiForm.h"
#include "data/Database.h"
#include "data/Session.h"
#include "data/Settings.h"
#include "intake/IntakePanel.h"
#include "platform/Messages.h"
#include "platform/Money.h"
#include "platform/report/Report.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

// The texts a printed receipt shows in its two halves, or why it is not one receipt.
QString printedText(const PreparedReport& r, const QString& cell, QString* problem)
{
    // A receipt prints each cell twice, once per half, so the cell must give exactly two equal
    // texts on a single page. Otherwise `problem` is set, overwriting any earlier one, and the
    // first text is returned, or an empty string when there is none.
    QStringList got;
    for (const PreparedItem& it : r.textsOf(cell)) got << it.text;
    if (r.pageCount() != 1 || got.size() != 2 || got[0] != got[1])
        *problem = QStringLiteral("%1 pages, %2: [%3]").arg(r.pageCount()).arg(cell, got.join(QLatin1Char('|')));
    return got.value(0);
}

} // namespace

int printDeskChild(const QString& location, const QString& settingsDir, int count, const QString& tag)
{
    // Each desk gets its own settings directory, so the two processes never write the same
    // settings file.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir);
    Messages::setTestMode(true);
    ReportOutput::setTestMode(true);
    Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("1"));   // every save prints at once
    TMdiForm::screenWidthOverride = 1280;
    TMdiForm f(Database::open(location));
    Database* db = f.session->baglanti;
    // READY is flushed at once so the line reaches the pipe. The desk then polls every 2 ms for
    // the `basla` file, which sits beside its settings directory in the shared work directory.
    // `benchPrintDesks` creates that file, so both desks begin saving together.
    std::printf("READY\n");
    std::fflush(stdout);
    const QString go = QFileInfo(settingsDir).absolutePath() + QStringLiteral("/basla");
    while (!QFile::exists(go)) QThread::msleep(2);
    int printed = 0, wrong = 0;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("MASA %1 MÜŞTERİ %2").arg(tag).arg(i);
        // The amount is kept unique per desk and save: desk A with i=3 enters "1003,25", desk B
        // enters "1003,75".
        const QString amount = QStringLiteral("%1,%2").arg(1000 + i).arg(tag == QLatin1String("A") ? 25 : 75);
        // Messages and prints are cleared so the checks below count only this save.
        Messages::clearShown();
        ReportOutput::clear();
        f.intake->comboMusteriAdi->setText(name);
        // Desk B adds 5000, so with i=3 A enters 05320000003 and B 05320005003, which keeps the
        // two desks' phone numbers apart.
        f.intake->Edit5->setText(QStringLiteral("0532%1").arg(i + (tag == QLatin1String("A") ? 0 : 5000), 7, 10, QLatin1Char('0')));
        f.intake->Edit6->setText(QStringLiteral("100"));
        f.intake->Edit26->setText(QStringLiteral("50"));
        f.intake->Edit1->setText(amount);
        f.intake->Button3Click();
        if (!Messages::shownTexts().isEmpty()) {
            std::printf("HATA %d: %s\n", i, Messages::lastText().toUtf8().constData());
            ++wrong;
            continue;
        }
        // Exactly one print must follow each save.
        if (ReportOutput::count(ReportOutput::Kind::Print) != 1) {
            std::printf("YANLIS %d: %d prints\n", i, ReportOutput::count(ReportOutput::Kind::Print));
            ++wrong;
            continue;
        }
        ++printed;
        const PreparedReport r = ReportOutput::last().prepared;
        QString problem;
        const QString no = printedText(r, QStringLiteral("FisNo"), &problem);
        const QString shownName = printedText(r, QStringLiteral("AdiSoyadi"), &problem);
        const QString shownAmount = printedText(r, QStringLiteral("Toplam"), &problem);
        // the receipt stored under the printed number is the one this desk just saved
        const QVariant storedName = db->scalar(QStringLiteral("SELECT MusteriAdi FROM uretim_hizmet WHERE HizmetNo=?"), {no.toLongLong()});
        // Only the first mismatch is reported. The printed name carries a leading space.
        if (problem.isEmpty() && shownName != QLatin1Char(' ') + name)
            problem = QStringLiteral("customer '%1' printed for '%2'").arg(shownName, name);
        if (problem.isEmpty() && shownAmount != Money::parse(amount).text())
            problem = QStringLiteral("amount %1 printed for %2").arg(shownAmount, amount);
        if (problem.isEmpty() && storedName.toString() != name)
            problem = QStringLiteral("number %1 printed, stored for '%2'").arg(no, storedName.toString());
        if (!problem.isEmpty()) {
            ++wrong;
            std::printf("YANLIS %d: %s\n", i, problem.toUtf8().constData());
        }
    }
    Settings::flush();
    // `benchPrintDesks` reads this line as "DONE printed wrong".
    std::printf("DONE %d %d\n", printed, wrong);
    std::fflush(stdout);
    return 0;
}

int benchPrintDesks(int count, const QString& server)
{
    QTemporaryDir work;
    const QString location = server.isEmpty() ? work.path() + QStringLiteral("/ortak.mdb") : server;
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, work.path() + QStringLiteral("/ayar-hazirlik"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, work.path() + QStringLiteral("/ayar-hazirlik"));
        Database::createAndOpen(location);
    }
    QList<QStringList> args;
    for (const QString& tag : {QStringLiteral("A"), QStringLiteral("B")}) {
        const QString dir = work.path() + QStringLiteral("/ayar") + tag;
        QDir().mkpath(dir);
        args << QStringList{QStringLiteral("--print-desk"), location, dir, QString::number(count), tag};
    }
    QList<QByteArray> out;
    QList<QProcess*> desks = startDesks(args, out);
    QElapsedTimer t;
    t.start();
    // Creating this file releases both waiting desks. The timer already runs, so the figure covers
    // the whole concurrent run.
    QFile(work.path() + QStringLiteral("/basla")).open(QIODevice::WriteOnly);
    int printed = 0, wrong = 0;
    bool crashed = false;
    for (int i = 0; i < desks.size(); ++i) {
        QProcess* p = desks[i];
        // Each desk has up to 600,000 ms (10 minutes). A timeout, an abnormal exit or a non-zero
        // exit code counts as a failure.
        if (!p->waitForFinished(600000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) crashed = true;
        out[i] += p->readAllStandardOutput();
        bool done = false;
        for (const QByteArray& line : out[i].split('\n')) {
            if (line.startsWith("YANLIS ") || line.startsWith("HATA ")) std::fprintf(stderr, "desk %d: %s\n", i, line.constData());
            if (line.startsWith("DONE ")) {
                // "DONE 40 2" adds 40 to printed and 2 to wrong.
                const QList<QByteArray> f = line.split(' ');
                printed += f.value(1).toInt();
                wrong += f.value(2).toInt();
                done = true;
            }
        }
        // A desk that never reported DONE counts as failed, even if it exited normally.
        if (!done) crashed = true;
        delete p;
    }
    const double elapsed = ms(t);
    // Runs against a server get a "pg_" prefix on their figure names, and the prefix is reset
    // afterwards.
    if (!server.isEmpty()) figurePrefix() = "pg_";
    print("print_desks_receipts", printed, "receipts");
    print("print_desks_wrong", wrong, "receipts");
    print("print_desks_ms", elapsed, "ms");
    figurePrefix() = "";
    if (crashed) std::fprintf(stderr, "a desk process failed\n");
    // Success needs every receipt printed: with count 50, both desks together must report 100.
    return (!crashed && wrong == 0 && printed == 2 * count) ? 0 : 1;
}
