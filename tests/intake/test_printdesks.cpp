#include "Fixture.h"
#include "data/Database.h"
#include "data/Session.h"
#include "intake/ReceiptPrinting.h"
#include "platform/Money.h"
#include "platform/report/Report.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <QtTest>
#include <cstdio>

// Two desks on one database print intake receipts at the same moment: each receipt that comes
// out carries its own number, customer and amount, never the other desk's, never empty or twice.
namespace {

// Receipt `i` of desk `desk`: a number, a customer and an amount no other receipt has.
IntakeReceiptTexts receipt(int desk, int i)
{
    IntakeReceiptTexts t;
    t.hizmetNo = QString::number(7000000 + desk * 10000 + i);
    t.musteriAdi = QStringLiteral("MASA%1 ÜRETİCİ %2").arg(desk).arg(i);
    t.telefon = QStringLiteral("0532%1").arg(desk * 10000 + i, 7, 10, QLatin1Char('0'));
    t.miktar = QString::number(100 + i);
    t.randiman = QStringLiteral("50");
    t.tutar = QStringLiteral("%1,%2").arg(1000 * desk + i).arg(i % 100, 2, 10, QLatin1Char('0'));
    t.tarih = QStringLiteral("12.12.2026 10:00:00");
    return t;
}

// What is wrong with a printed receipt, empty when it is this receipt and only this one: both
// halves of the page with its number, its customer and its amount.
QString wrongIn(const PreparedReport& r, const IntakeReceiptTexts& t)
{
    if (r.pageCount() != 1) return QStringLiteral("%1 pages").arg(r.pageCount());
    const QString amount = Money::parse(t.tutar).text();
    const QList<QPair<QString, QString>> expected{{QStringLiteral("FisNo"), t.hizmetNo},
                                                  {QStringLiteral("AdiSoyadi"), QStringLiteral(" ") + t.musteriAdi},
                                                  {QStringLiteral("Toplam"), amount}};
    for (const auto& [cell, text] : expected) {
        const auto items = r.textsOf(cell);
        QStringList got;
        for (const auto& it : items) got << it.text;
        if (got != QStringList{text, text}) return QStringLiteral("%1: expected %2 twice, printed [%3]").arg(cell, text, got.join(QLatin1Char('|')));
    }
    return QString();
}

// One desk printing `count` receipts directly, as the intake does after each save.
int printDesk(const QString& location, const QString& settingsDir, int desk, int count)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir);
    ReportOutput::setTestMode(true);
    Session session(Database::open(location));
    session.openAll();
    createMainReports(&session);
    const IntakePrintSettings direct{QStringLiteral("1"), QString(), QString(), QStringLiteral("1")};
    std::printf("READY\n");
    std::fflush(stdout);
    const QString go = QFileInfo(settingsDir).absolutePath() + QStringLiteral("/basla");
    while (!QFile::exists(go)) QThread::msleep(2);
    int printed = 0, wrong = 0;
    for (int i = 0; i < count; ++i) {
        const IntakeReceiptTexts t = receipt(desk, i);
        try {
            printNewIntakeReceipt(session.frxUretimHizmetFormu, session.dsTABLO3, t, direct);
        } catch (const AppError& e) {
            std::printf("HATA %d: %s\n", i, e.text().toUtf8().constData());
            ++wrong;
            continue;
        }
        ++printed;
        const QString w = wrongIn(ReportOutput::last().prepared, t);
        if (!w.isEmpty()) {
            ++wrong;
            std::printf("YANLIS %d: %s\n", i, w.toUtf8().constData());
        }
        ReportOutput::clear();
    }
    std::printf("DONE %d %d\n", printed, wrong);
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestPrintDesks : public QObject {
    Q_OBJECT
private slots:
    void init() { ReportOutput::setTestMode(true); ReportOutput::clear(); }

    // Desk A fills its buffer; desk B, started (or its window opened) meanwhile, fills its own
    // before A's report is built: A prints A's receipt and B prints B's, receipt after receipt.
    void interleavedDesksPrintTheirOwnReceipts()
    {
        TestEnv env;
        Session* a = env.session();
        for (int i = 0; i < 100; ++i) {
            const IntakeReceiptTexts ta = receipt(1, i), tb = receipt(2, i);
            fillIntakeBuffer(a->dsTABLO3, ta);
            Session b(Database::open(env.dbPath()));
            b.openAll();
            createMainReports(&b);
            fillIntakeBuffer(b.dsTABLO3, tb);
            a->frxUretimHizmetFormu->PrepareReport();
            b.frxUretimHizmetFormu->PrepareReport();
            const QString wa = wrongIn(a->frxUretimHizmetFormu->prepared(), ta);
            const QString wb = wrongIn(b.frxUretimHizmetFormu->prepared(), tb);
            QVERIFY2(wa.isEmpty(), qPrintable(QStringLiteral("desk A, receipt %1: %2").arg(i).arg(wa)));
            QVERIFY2(wb.isEmpty(), qPrintable(QStringLiteral("desk B, receipt %1: %2").arg(i).arg(wb)));
        }
    }

    // Two processes, 100 direct prints each, released at once on the same database.
    void twoProcessesPrintingAtOnce()
    {
        TestEnv env;
        env.session();
        QList<QProcess*> desks;
        for (int d = 1; d <= 2; ++d) {
            const QString dir = env.dir() + QStringLiteral("/masa%1").arg(d);
            QDir().mkpath(dir);
            auto* p = new QProcess(this);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--print-desk"), env.dbPath(), dir, QString::number(d), QStringLiteral("100")});
            desks << p;
        }
        QList<QByteArray> out(desks.size());
        for (int i = 0; i < desks.size(); ++i) {
            while (!out[i].contains("READY\n") && desks[i]->state() != QProcess::NotRunning) {
                desks[i]->waitForReadyRead(100);
                out[i] += desks[i]->readAllStandardOutput();
            }
            QVERIFY2(out[i].contains("READY\n"), out[i].constData());
        }
        QFile(env.dir() + QStringLiteral("/basla")).open(QIODevice::WriteOnly);
        for (int i = 0; i < desks.size(); ++i) {
            QVERIFY(desks[i]->waitForFinished(300000));
            out[i] += desks[i]->readAllStandardOutput();
            QCOMPARE(desks[i]->exitCode(), 0);
            QVERIFY2(out[i].contains("DONE 100 0\n"), out[i].constData());
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 6 && QByteArray(argv[1]) == "--print-desk")
        return printDesk(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]), atoi(argv[5]));
    TestPrintDesks t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "test_printdesks.moc"
