// Every write of the program meets a full disk or a failing device at its file operations: the
// operator is told, the window can do it again, and the database is left as it was.
#include "FaultVfs.h"
#include "MainWindowHarness.h"
#include "Rows.h"
#include "data/Settings.h"
#include "intake/ReceiptPrinting.h"
#include "platform/Workbook.h"
#include "platform/report/Report.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <QtTest>
#include <functional>

using FaultVfs::Error;
using FaultVfs::Op;

namespace {

// The program over a fresh database: its session, a stand-in opener for tool windows and, where
// a write needs it, the intake panel. The connection can be closed while the files stay.
class Program {
public:
    Program()
    {
        TformAylikOdemeler3::screenWidthOverride = 1280;
        TFormCariHesapEkstresi3::screenWidthOverride = 1280;
        ReportOutput::setTestMode(true);
        ReportOutput::setPrintSink(QString());
        ReportOutput::clear();
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("4"));   // the save alone, no print
        db = env.db();
        rows.db = db;
        opener = std::make_unique<QWidget>();
        opener->show();
    }
    ~Program() { close(); }

    // The session opens the views; rows stored before it are what they hold at start.
    Session* session()
    {
        if (!s) {
            s = std::make_unique<Session>(db);
            s->openAll();
            createMainReports(s.get());
        }
        return s.get();
    }
    IntakePanel* intakePanel()
    {
        if (!intake) intake = new IntakePanel(session());
        return intake;
    }

    // Every window, the views and the connection go, as when the program ends; the files stay.
    void close()
    {
        if (!db) return;
        TFormExceldenAktar::chooseFile = {};
        MainWindowHarness::closeToolWindows();
        tahsilatAcik = odemeAcik = ekstreAcik = false;
        delete intake;
        intake = nullptr;
        opener.reset();
        s.reset();
        env.takeDb().reset();
        db = nullptr;
    }

    TestEnv env;
    Database* db = nullptr;
    Rows rows{nullptr};
    std::unique_ptr<Session> s;
    std::unique_ptr<QWidget> opener;
    IntakePanel* intake = nullptr;
};

// Every row of every table and the key counters, read through a connection of its own.
QStringList dumpOf(const QString& path)
{
    std::unique_ptr<Database> other = Database::open(path);
    return Rows(other.get()).dump();
}

// What a program started after a crash finds: the database and its -wal copied without the
// shared index, so the engine rebuilds the index from the -wal as it does after a power cut.
QStringList dumpAfterCrash(const QString& path, const QString& dir)
{
    const QString copy = dir + QStringLiteral("/after-crash.mdb");
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral("-wal"));
    QFile::remove(copy + QStringLiteral("-shm"));
    if (!QFile::copy(path, copy)) return {QStringLiteral("copy failed")};
    if (QFile::exists(path + QStringLiteral("-wal"))) QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
    return dumpOf(copy);
}

// What the program's own views show: each view's narrowing, size, current row and every value.
QStringList viewsOf(const QList<Dataset*>& views, const QStringList& narrowedByDesign = {})
{
    QStringList out;
    for (Dataset* d : views) {
        if (!d) continue;
        const QString name = d->objectName().isEmpty() ? d->tableName() : d->objectName();
        if (!d->isOpen()) {
            out << name + QStringLiteral(" closed");
            continue;
        }
        const int n = d->recordCount();
        // a filter text that is off narrows nothing
        const bool narrowingShown = d->filtered() && !narrowedByDesign.contains(name);
        out << QStringLiteral("%1 filter=%2 rows=%3 at=%4 state=%5")
                   .arg(name, narrowingShown ? d->filter() : QString())
                   .arg(n)
                   .arg(d->currentKey())
                   .arg(int(d->state()));
        const QStringList fields = d->fieldNames();
        for (int r = 0; r < n; ++r) {
            QStringList row;
            for (const QString& f : fields) row << d->valueAt(r, f).toString();
            out << QStringLiteral("  ") + row.join(QLatin1Char('|'));
        }
    }
    return out;
}

bool isEngineFailureText(const QString& t)
{
    return t.contains(QLatin1String("disk I/O error")) || t.contains(QLatin1String("database or disk is full"));
}

// One write of the program as the operator does it.
struct Write {
    // rows, windows and boxes: everything up to the click
    std::function<void(Program&)> setUp;
    // the click, with the answers to the questions asked before anything is stored
    std::function<void(Program&)> act;
    // the views the window shows besides the session's
    std::function<QList<Dataset*>(Program&)> views = [](Program&) { return QList<Dataset*>(); };
    // questions asked after a successful write (answered No: nothing printed)
    int questionsAfterSuccess = 0;
    // views the window narrows before it writes, whatever the write's outcome
    QStringList narrowedByDesign = {};
    // what a failed attempt may rightly use up (a receipt number) is masked before a repeated
    // run is compared with a clean one
    std::function<QStringList(QStringList)> mask = [](QStringList d) { return d; };
};

const QString kAli = QStringLiteral("ALİ VELİ");
const QString kAliTel = QStringLiteral("05321234567");

// A customer with a purchase and a collection stored, the finance window on him.
qint64 customerWithPurchase(Program& p, const char* amount = "500")
{
    const qint64 c = p.rows.customer(kAli, kAliTel);
    p.rows.purchase(c, Money::parse(QString::fromLatin1(amount)).units());
    return c;
}
TformAylikOdemeler3* financeOn(Program& p, qint64 customer)
{
    TformAylikOdemeler3* fin = openFinanceWindow(p.session(), p.opener.get());
    if (!fin->dSetMusteriler->gotoKey(customer)) qFatal("customer not in the finance window");
    return fin;
}
void fillCash(TCashWindow* w, const QString& amount, const QString& discount = QString())
{
    w->amountBox()->setText(amount);
    if (w->discountBox() && !w->discountBox()->isReadOnly()) w->discountBox()->setText(discount);
    w->TahsilatTipi->setCurrentIndex(0);   // "Nakit"
    w->Aciklama->setPlainText(QStringLiteral("peşin"));
}
// A stored collection of 100 with 10 discount, and the statement on its movement.
TFormCariHesapEkstresi3* statementOnCollection(Program& p)
{
    const qint64 c = customerWithPurchase(p);
    TformAylikOdemeler3* fin = financeOn(p, c);
    fin->BitBtn2->click();
    fillCash(FormTahsilat3, QStringLiteral("100"), QStringLiteral("10"));
    Messages::queueAnswer(false);   // no receipt
    FormTahsilat3->saveButton()->click();
    fin->BitBtn6->click();
    TFormCariHesapEkstresi3* s = FormCariHesapEkstresi3;
    Dataset& mv = *s->tableCariHareketleri;
    for (mv.first(); !mv.eof(); mv.next())
        if (mv[QStringLiteral("HareketTipi")].asString() == QLatin1String("Tahsilat")) break;
    return s;
}
// ... and its edit window opened from there
TFormTahsilat3* collectionEditWindow(Program& p)
{
    statementOnCollection(p)->DBGrid1DblClick();
    return FormTahsilat3;
}
QString workbookWith(Program& p, const QList<QStringList>& rows)
{
    Workbook::Writer w(QStringLiteral("Sayfa1"));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) w.setText(r + 1, c + 1, rows[r][c]);
    const QString path = p.env.dir() + QStringLiteral("/musteriler.xlsx");
    w.save(path);
    return path;
}

QMap<QString, Write> writes()
{
    QMap<QString, Write> m;

    // --- intake -----------------------------------------------------------------------------
    auto fillIntake = [](IntakePanel* in) {
        in->comboMusteriAdi->setText(kAli);
        in->Edit5->setText(kAliTel);
        in->Edit6->setText(QStringLiteral("100"));
        in->Edit26->setText(QStringLiteral("50"));
        in->Edit1->setText(QStringLiteral("1500"));
    };
    // the counter moves on even when the save fails: a repeated save has the next number
    auto maskReceiptNo = [](QStringList d) {
        return d.replaceInStrings(QRegularExpression(QStringLiteral("\\b(700000[12]|100[23])\\b")), QStringLiteral("#"));
    };
    m[QStringLiteral("intake save, new customer")] = {
        [=](Program& p) { fillIntake(p.intakePanel()); },
        [](Program& p) { p.intake->Button3->click(); },
        [](Program&) { return QList<Dataset*>(); },
        0, {}, maskReceiptNo,
    };
    m[QStringLiteral("intake save, known customer")] = {
        [=](Program& p) {
            customerWithPurchase(p);
            fillIntake(p.intakePanel());
        },
        [](Program& p) { p.intake->Button3->click(); },
        [](Program&) { return QList<Dataset*>(); },
        0, {}, maskReceiptNo,
    };

    // --- receipts -----------------------------------------------------------------------------
    m[QStringLiteral("receipt cancellation")] = {
        [](Program& p) {
            const qint64 c = customerWithPurchase(p);
            p.rows.purchase(c, Money::parse(QStringLiteral("200")).units());
            p.db->exec(QStringLiteral("UPDATE uretim_hizmet SET Teslimat=0, Hazir=0"));   // open receipts
            TFormUrunHazir* w = openPastReceipts(p.session(), p.opener.get());
            w->dsetUretimHizmet->first();
        },
        [](Program&) {
            Messages::queueAnswer(true);
            FormUrunHazir->F2->trigger();
        },
        [](Program&) { return QList<Dataset*>{FormUrunHazir->dsetUretimHizmet, FormUrunHazir->dsetToplamlar}; },
    };

    // --- collections and payments -------------------------------------------------------------
    m[QStringLiteral("collection")] = {
        [](Program& p) {
            TformAylikOdemeler3* fin = financeOn(p, customerWithPurchase(p));
            fin->BitBtn2->click();
            fillCash(FormTahsilat3, QStringLiteral("100"), QStringLiteral("10"));
        },
        [](Program&) { FormTahsilat3->saveButton()->click(); },
        [](Program&) { return QList<Dataset*>{formAylikOdemeler3->dSetMusteriler, FormTahsilat3->finansView()}; },
        1,
    };
    m[QStringLiteral("payment")] = {
        [](Program& p) {
            TformAylikOdemeler3* fin = financeOn(p, customerWithPurchase(p));
            fin->BitBtn3->click();
            fillCash(FormOdeme3, QStringLiteral("250"));
        },
        [](Program&) { FormOdeme3->saveButton()->click(); },
        [](Program&) { return QList<Dataset*>{formAylikOdemeler3->dSetMusteriler, FormOdeme3->finansView()}; },
        1,
    };
    auto statementViews = [](Program&) {
        return QList<Dataset*>{formAylikOdemeler3->dSetMusteriler, FormCariHesapEkstresi3->tableCariHareketleri,
                               FormCariHesapEkstresi3->tableTahsilat, FormCariHesapEkstresi3->ledgerQuery()};
    };
    m[QStringLiteral("collection edit")] = {
        [](Program& p) { collectionEditWindow(p)->amountBox()->setText(QStringLiteral("40")); },
        [](Program&) { FormTahsilat3->saveButton()->click(); },
        statementViews,
        1,
    };
    m[QStringLiteral("collection delete in its window")] = {
        [](Program& p) { collectionEditWindow(p); },
        [](Program&) {
            Messages::queueAnswer(true);
            FormTahsilat3->BitBtn2->click();
        },
        statementViews,
    };
    m[QStringLiteral("collection delete in the statement")] = {
        [](Program& p) { statementOnCollection(p); },
        [](Program&) {
            Messages::queueAnswer(true);
            FormCariHesapEkstresi3->S1->trigger();
        },
        statementViews,
    };

    // --- customers ----------------------------------------------------------------------------
    auto finViews = [](Program&) { return QList<Dataset*>{formAylikOdemeler3->dSetMusteriler, formAylikOdemeler3->tableCariHareketleri}; };
    m[QStringLiteral("customer add")] = {
        [](Program& p) {
            openFinanceWindow(p.session(), p.opener.get());
            formAylikOdemeler3->Edit2->setText(QStringLiteral("YENİ MÜŞTERİ"));
            formAylikOdemeler3->Edit3->setText(QStringLiteral("05449998877"));
        },
        [](Program&) { formAylikOdemeler3->Button1->click(); },
        finViews,
    };
    m[QStringLiteral("customer rename")] = {
        [](Program& p) {
            const qint64 c = customerWithPurchase(p);
            p.rows.purchase(c, Money::parse(QStringLiteral("70")).units());
            p.db->exec(QStringLiteral("INSERT INTO uretim_hizmet_iptal (MusteriAdi, MusteriTelefon, MusteriNo, HizmetNo) VALUES (?,?,?,77)"),
                       {kAli, kAliTel, c});
            financeOn(p, c)->C1->trigger();
            formAylikOdemeler3->Edit2->setText(QStringLiteral("ALİ YENİ"));
            formAylikOdemeler3->Edit3->setText(QStringLiteral("05559998877"));
        },
        [](Program&) { formAylikOdemeler3->Button1->click(); },
        finViews,
    };
    m[QStringLiteral("customer delete")] = {
        [](Program& p) { financeOn(p, p.rows.customer(QStringLiteral("SIFIR"), QStringLiteral("05320000002"), qint64(0))); },
        [](Program&) {
            Messages::queueAnswer(true);
            formAylikOdemeler3->BitBtn1->click();
        },
        finViews,
    };
    m[QStringLiteral("customer blacklisted")] = {
        [](Program& p) { financeOn(p, p.rows.customer(QStringLiteral("KARA"), QStringLiteral("05320000003"))); },
        [](Program&) {
            Messages::queueAnswer(true);
            formAylikOdemeler3->K1->trigger();
        },
        finViews,
    };
    m[QStringLiteral("customer import from a workbook")] = {
        [](Program& p) {
            p.rows.customer(QStringLiteral("ESKİ AD"), QStringLiteral("05320000001"), qint64(50000));
            const QString file = workbookWith(p, {{QStringLiteral("AD"), QStringLiteral("TEL")},
                                                  {QStringLiteral("YENİ AD"), QStringLiteral("05320000001")},
                                                  {QStringLiteral("BİRİNCİ"), QStringLiteral("05320000002")},
                                                  {QStringLiteral("İKİNCİ"), QStringLiteral("05320000003")}});
            openExcelChoiceWindow(p.session(), p.opener.get())->sButton2->click();
            TFormExceldenAktar::chooseFile = [file](const QString&) { return file; };
            FormExceldenAktar->BitBtn18->click();
        },
        [](Program&) { FormExceldenAktar->BitBtn16->click(); },
    };

    // --- expenses -----------------------------------------------------------------------------
    m[QStringLiteral("expense add")] = {
        [](Program& p) {
            openExpensesWindow(p.session(), p.opener.get());
            FormMasraflarGiderler->EdtGiderAdi->setText(QStringLiteral("MAZOT"));
            FormMasraflarGiderler->EdtGiderMiktari->setText(QStringLiteral("125,5"));
        },
        [](Program&) { FormMasraflarGiderler->BitBtn1->click(); },
        [](Program&) { return QList<Dataset*>{FormMasraflarGiderler->tableMasraflarGiderler}; },
    };
    m[QStringLiteral("expense delete")] = {
        [](Program& p) {
            p.db->exec(QStringLiteral("INSERT INTO MasrafGiderler (GiderAdi, Miktar, Tarih, deger) VALUES ('ÇAY', 150000, '2026-12-12 00:00:00', 1)"));
            openExpensesWindow(p.session(), p.opener.get());
        },
        [](Program&) {
            Messages::queueAnswer(true);
            FormMasraflarGiderler->S1->trigger();
        },
        [](Program&) { return QList<Dataset*>{FormMasraflarGiderler->tableMasraflarGiderler}; },
    };

    // --- security -----------------------------------------------------------------------------
    m[QStringLiteral("password change")] = {
        [](Program& p) {
            openPasswordWindow(p.session(), p.opener.get());
            formSifreDegisimi->tsifre->setText(QString::fromLatin1(kFactoryPassword));
            formSifreDegisimi->ysifrem->setText(QStringLiteral("2468"));
            formSifreDegisimi->ysifred->setText(QStringLiteral("2468"));
        },
        [](Program&) { formSifreDegisimi->BitBtn1->click(); },
    };
    m[QStringLiteral("workplace profile")] = {
        [](Program& p) {
            openWorkplaceSettings(p.session(), p.opener.get());
            FormIsYeriAyari->Edit1->setText(QStringLiteral("YENİ İŞ YERİ"));
            FormIsYeriAyari->Edit3->setText(QStringLiteral("04621234567"));
        },
        [](Program&) { FormIsYeriAyari->sSpeedButton1->click(); },
        [](Program&) { return QList<Dataset*>(); },
        0, {QStringLiteral("Ureticiler")},   // the reports print row 1: the narrowing stays
    };
    return m;
}

// What a clean run does: the file operations and the rows it leaves.
struct Reference {
    int writes = 0, syncs = 0, truncates = 0;
    QStringList log;
    QStringList after;
    // what the program's end does after it: the -wal copied into the database file
    int closeWrites = 0, closeSyncs = 0, closeTruncates = 0;
    QStringList closeLog;
};
QMap<QString, Reference> g_reference;

} // namespace

class TestIoFaults : public QObject {
    Q_OBJECT
    QMap<QString, Write> m_writes;
    QElapsedTimer m_clock;

    QList<Dataset*> allViews(Program& p, const Write& w)
    {
        QList<Dataset*> v = p.s->views();
        v += w.views(p);
        return v;
    }

    // The clean run: counted, and its result kept to compare a repeated run with.
    Reference measure(const QString& name)
    {
        if (g_reference.contains(name)) return g_reference[name];
        const Write& w = m_writes[name];
        Reference r;
        {
            Program p;
            w.setUp(p);
            Messages::clearShown();
            for (int i = 0; i < w.questionsAfterSuccess; ++i) Messages::queueAnswer(false);
            FaultVfs::startCounting();
            w.act(p);
            FaultVfs::disarm();
            r.writes = FaultVfs::count(Op::Write);
            r.syncs = FaultVfs::count(Op::Sync);
            r.truncates = FaultVfs::count(Op::Truncate);
            r.log = FaultVfs::log();
            const QString path = p.env.dbPath();
            FaultVfs::startCounting();
            p.close();
            FaultVfs::disarm();
            r.closeWrites = FaultVfs::count(Op::Write);
            r.closeSyncs = FaultVfs::count(Op::Sync);
            r.closeTruncates = FaultVfs::count(Op::Truncate);
            r.closeLog = FaultVfs::log();
            r.after = dumpOf(path);
        }
        g_reference[name] = r;
        return r;
    }

    static bool walkAll() { return qEnvironmentVariableIntValue("VELDORAN_IOFAULTS_ALL") != 0; }

    // The failure points: by default the first write, the -wal header, the commit frame (its
    // last two writes) and every sync; VELDORAN_IOFAULTS_ALL=1 walks every write. The writes
    // before the commit frame all end the same way: the commit frame is never written.
    static QList<int> writePoints(int writes, const QStringList& log)
    {
        QList<int> k;
        if (walkAll()) {
            for (int i = 1; i <= writes; ++i) k << i;
            return k;
        }
        k << 1;
        const QStringList w = log.filter(QRegularExpression(QStringLiteral("^write ")));
        const int header = w.indexOf(QStringLiteral("write wal 32@0")) + 1;
        if (header > 0) k << header;
        k << writes - 1 << writes;
        std::sort(k.begin(), k.end());
        k.erase(std::unique(k.begin(), k.end()), k.end());
        k.removeIf([&](int i) { return i < 1; });
        return k;
    }
    // inTheProgram: both error kinds at the commit (the last write and the syncs), I/O errors
    // elsewhere; otherwise (the program ends after the error) the commit alone, as I/O error.
    void failurePoints(bool inTheProgram)
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("error");
        for (const QString& n : writes().keys()) {
            const Reference r = measure(n);
            QList<std::pair<Op, int>> points;
            for (int k : writePoints(r.writes, r.log))
                if (inTheProgram || walkAll() || k == r.writes) points << std::pair{Op::Write, k};
            for (int k = 1; k <= r.syncs; ++k) points << std::pair{Op::Sync, k};
            for (int k = 1; k <= r.truncates; ++k) points << std::pair{Op::Truncate, k};
            for (const auto& [op, k] : points) {
                const bool commit = op != Op::Write || k == r.writes;
                for (Error e : {Error::IoError, Error::DiskFull}) {
                    if (e == Error::DiskFull && !walkAll() && !(inTheProgram && commit)) continue;
                    QTest::addRow("%s: %s %d, %s", qPrintable(n), qPrintable(FaultVfs::opName(op)), k, qPrintable(FaultVfs::errorName(e)))
                        << n << int(op) << k << int(e);
                }
            }
        }
    }

private slots:
    void initTestCase()
    {
        FaultVfs::install();
        m_writes = writes();
        m_clock.start();
    }
    void cleanupTestCase()
    {
        for (auto it = g_reference.cbegin(); it != g_reference.cend(); ++it)
            qInfo("%-40s writes %d, syncs %d, truncates %d: %s; at the end: %s", qPrintable(it.key()), it->writes, it->syncs,
                  it->truncates, qPrintable(it->log.join(QStringLiteral(", "))), qPrintable(it->closeLog.join(QStringLiteral(", "))));
        qInfo("all cases: %lld ms", m_clock.elapsed());
    }
    void cleanup()
    {
        FaultVfs::disarm();
        Messages::setTestMode(true);   // no answer left over for the next case
    }

    // A clean run of each write stores something and shows no error; the count of its file
    // operations is what the failure table below walks.
    void cleanRunsStore_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& n : writes().keys()) QTest::newRow(qPrintable(n)) << n;
    }
    void cleanRunsStore()
    {
        QFETCH(QString, name);
        const Write& w = m_writes[name];
        Program p;
        w.setUp(p);
        const QStringList before = Rows(p.db).dump();
        Messages::clearShown();
        for (int i = 0; i < w.questionsAfterSuccess; ++i) Messages::queueAnswer(false);
        w.act(p);
        for (const Messages::Shown& s : Messages::shown()) QVERIFY2(s.kind != Messages::Kind::Error, qPrintable(s.text));
        QVERIFY2(Rows(p.db).dump() != before, qPrintable(Messages::shownTexts().join(QStringLiteral(" / "))));
        p.close();   // one program at a time: the windows are program-wide
        const Reference r = measure(name);
        QVERIFY2(r.writes > 0 && r.syncs > 0, qPrintable(r.log.join(QStringLiteral(", "))));
    }

    // The cleanup after a failed commit waits only a moment for another desk that is reading,
    // never the whole busy time; it empties the -wal once that desk is done.
    void cleanupAfterAFailedCommitDoesNotWaitForAReader()
    {
        TestEnv env;
        Database* db = env.db();
        const QString path = env.dbPath();
        Rows(db).customer(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), 0);
        const QStringList before = Rows(db).dump();
        // the other desk holds a read open on what the -wal holds now
        std::unique_ptr<Database> reader = Database::open(path);
        reader->exec(QStringLiteral("BEGIN"));
        QCOMPARE(reader->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong(), qint64(1));

        FaultVfs::arm(Op::Sync, 1, Error::IoError);
        QElapsedTimer clock;
        clock.start();
        try {
            Transaction t(db);
            Rows(db).customer(QStringLiteral("AYŞE"), QStringLiteral("05321234568"), 0);
            t.commit();
            QFAIL("a commit whose sync failed was stored");
        } catch (const DbError&) {
        }
        const qint64 waited = clock.elapsed();
        FaultVfs::disarm();
        QVERIFY(FaultVfs::fired());
        QVERIFY2(waited < 1000, qPrintable(QStringLiteral("%1 ms").arg(waited)));
        QCOMPARE(Rows(db).dump(), before);

        reader->exec(QStringLiteral("COMMIT"));
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(path + QStringLiteral("-wal")).size(), qint64(0), 3000);
        QCOMPARE(dumpAfterCrash(path, env.dir()), before);
    }

    // In the running program: the operator is told, the views, the program's connection and a
    // second connection show the rows as before, and the same window then does the write once.
    void failureInTheRunningProgram_data() { failurePoints(true); }
    void failureInTheRunningProgram()
    {
        QFETCH(QString, name);
        QFETCH(int, op);
        QFETCH(int, k);
        QFETCH(int, error);
        const Write& w = m_writes[name];
        const Reference ref = measure(name);

        Program p;
        w.setUp(p);
        // views are snapshots: start from current ones, so that "as before" means the stored rows
        for (Dataset* d : p.s->views())
            if (d->isOpen() && !d->filtered()) d->refresh();
        const QString path = p.env.dbPath();
        const QStringList before = Rows(p.db).dump();
        const QStringList viewsBefore = viewsOf(allViews(p, w), w.narrowedByDesign);
        Messages::clearShown();
        FaultVfs::arm(Op(op), k, Error(error));
        w.act(p);
        FaultVfs::disarm();
        QVERIFY2(FaultVfs::fired(), qPrintable(FaultVfs::log().join(QStringLiteral(", "))));

        bool told = false;
        for (const Messages::Shown& s : Messages::shown())
            if (s.kind == Messages::Kind::Error && isEngineFailureText(s.text)) told = true;
        QVERIFY2(told, qPrintable(Messages::shownTexts().join(QStringLiteral(" / "))));
        QCOMPARE(viewsOf(allViews(p, w), w.narrowedByDesign), viewsBefore);
        QCOMPARE(Rows(p.db).dump(), before);
        QCOMPARE(dumpOf(path), before);

        // Killed now, the program would find at its next start what the -wal holds. A failed
        // sync of the commit has written the whole transaction to the -wal already: it must be
        // gone, or the next start takes it for committed although the operator was told it failed.
        QCOMPARE(dumpAfterCrash(path, p.env.dir()), before);

        Messages::clearShown();
        for (int i = 0; i < w.questionsAfterSuccess; ++i) Messages::queueAnswer(false);
        w.act(p);
        for (const Messages::Shown& s : Messages::shown()) QVERIFY2(s.kind != Messages::Kind::Error, qPrintable(s.text));
        p.close();
        // stored once, as a clean run stores it
        QCOMPARE(w.mask(dumpOf(path)), w.mask(ref.after));
    }

    // The program ends after the error: the next start finds the rows as before.
    void failureThenTheProgramEnds_data() { failurePoints(false); }
    void failureThenTheProgramEnds()
    {
        QFETCH(QString, name);
        QFETCH(int, op);
        QFETCH(int, k);
        QFETCH(int, error);
        const Write& w = m_writes[name];
        Program p;
        w.setUp(p);
        const QString path = p.env.dbPath();
        const QStringList before = Rows(p.db).dump();
        FaultVfs::arm(Op(op), k, Error(error));
        w.act(p);
        FaultVfs::disarm();
        QVERIFY(FaultVfs::fired());
        p.close();
        QCOMPARE(dumpOf(path), before);
    }

    // The program's end copies the -wal into the database file; a failure there loses nothing
    // that was stored: the next start takes it from the -wal.
    void failureAtTheEndLosesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("k");
        for (const QString& n : {QStringLiteral("intake save, new customer"), QStringLiteral("collection")}) {
            if (!walkAll() && n != QLatin1String("collection")) continue;
            const Reference r = measure(n);
            QList<std::pair<Op, int>> points;
            // the database file's pages: the first and the last copied
            for (int k : walkAll() ? writePoints(r.closeWrites, {}) : QList<int>{1, r.closeWrites}) points << std::pair{Op::Write, k};
            for (int k = 1; k <= r.closeSyncs; ++k) points << std::pair{Op::Sync, k};
            for (int k = 1; k <= r.closeTruncates; ++k) points << std::pair{Op::Truncate, k};
            for (const auto& [op, k] : points)
                QTest::addRow("%s: %s %d", qPrintable(n), qPrintable(FaultVfs::opName(op)), k) << n << int(op) << k;
        }
    }
    void failureAtTheEndLosesNothing()
    {
        QFETCH(QString, name);
        QFETCH(int, op);
        QFETCH(int, k);
        const Write& w = m_writes[name];
        const Reference ref = measure(name);
        Program p;
        w.setUp(p);
        const QString path = p.env.dbPath();
        for (int i = 0; i < w.questionsAfterSuccess; ++i) Messages::queueAnswer(false);
        w.act(p);
        FaultVfs::arm(Op(op), k, Error::IoError);
        p.close();
        FaultVfs::disarm();
        QVERIFY2(FaultVfs::fired(), qPrintable(FaultVfs::log().join(QStringLiteral(", "))));
        QCOMPARE(dumpOf(path), ref.after);
    }
};

QTEST_MAIN(TestIoFaults)
#include "test_iofaults.moc"
