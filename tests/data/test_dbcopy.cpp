// A desk's database file moved onto the server with the copy tool. Needs the test server
// (VELDORAN_TEST_SERVER="host=DIR", see scripts/test-server); skipped without it.
#include "Fixture.h"
#include "accounts/FormAylikOdemeler3.h"
#include "accounts/FormTahsilat3.h"
#include "data/DbCheck.h"
#include "data/DbCopy.h"
#include "data/Ledger.h"
#include "data/Session.h"
#include "data/Settings.h"
#include "intake/FormUrunHazir.h"
#include "intake/IntakePanel.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/report/Report.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Money units in one whole amount: the test expects "250,5001" to become 2505001 units, so four
// decimal places fit in each amount.
constexpr qint64 kTl = 10000;

// An empty or blank variable means there is no test server, and initTestCase then skips every
// test.
QString serverBase() { return QString::fromLocal8Bit(qgetenv("VELDORAN_TEST_SERVER")).trimmed(); }
// The role that owns each test database and that the copy connects as, unless the environment
// names another.
QString serverRole()
{
    const QString r = QString::fromLocal8Bit(qgetenv("VELDORAN_TEST_SERVER_ROLE"));
    return r.isEmpty() ? QStringLiteral("veldoran") : r;
}

// Runs SQL on the test cluster as its superuser; the result's first value, if any.
QString admin(const QString& sql, const QString& dbname = QStringLiteral("postgres"))
{
    // The base is a libpq keyword/value string, so appending " dbname=… user=postgres" gives a
    // full connection string for any database on the cluster.
    const QByteArray info = (serverBase() + QStringLiteral(" dbname=%1 user=postgres").arg(dbname)).toUtf8();
    PGconn* c = PQconnectdb(info.constData());
    // A failed connection aborts the whole run through qFatal rather than failing one test, since
    // no test can go on without the server.
    if (PQstatus(c) != CONNECTION_OK) {
        const QString e = QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        qFatal("test server: %s", qPrintable(e));
    }
    // PQexec takes several statements separated by semicolons and returns the result of the last
    // one; aNonEmptyTargetIsRefusedAndKept relies on this for CREATE plus INSERT.
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    // The error text is copied out before PQclear because the message belongs to the result.
    const QString e = QString::fromUtf8(PQresultErrorMessage(r));
    // Only row 0, column 0 is read; commands such as DROP DATABASE, and queries with no rows, give
    // an empty string.
    const QString value = st == PGRES_TUPLES_OK && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
    PQclear(r);
    PQfinish(c);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) qFatal("test server: %s: %s", qPrintable(sql), qPrintable(e));
    return value;
}

// Hashes the whole file, so a before/after comparison catches any byte written; a missing file
// gives a marker that never equals a hex digest.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("(missing)");
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// SQLite passes lengths with non-terminated UTF-8 bytes, so both sides are built with explicit
// sizes before TextRules decides the order.
int turkce(void*, int na, const void* a, int nb, const void* b)
{
    return TextRules::compare(QString::fromUtf8(static_cast<const char*>(a), na), QString::fromUtf8(static_cast<const char*>(b), nb));
}

// Plants a fault in a closed file, outside the program (its text columns keep their order).
void rawExec(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so a wrong path fails here instead of making a new empty
    // file.
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Registered before the statement runs, so writes to text columns that use this collation can
    // be compared in the same order the program uses.
    sqlite3_create_collation(db, "TURKCE", SQLITE_UTF8, nullptr, turkce);
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    const QString err = QString::fromUtf8(msg ? msg : "");
    sqlite3_free(msg);
    // The handle is closed before the verdict, so a failing statement does not leave the file open
    // for the later copy.
    sqlite3_close_v2(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(err + QStringLiteral(" in ") + sql));
}

// Every row of every table, every column, as text ("∅" for empty), in key order.
QStringList dump(Database* db)
{
    QStringList out;
    for (const TableInfo& t : Schema::tables()) {
        QStringList cols;
        for (const ColumnInfo& c : t.columns) cols << QLatin1Char('"') + c.name + QLatin1Char('"');
        // ORDER BY 1 sorts by the first selected column when a table has no key column, so both
        // dumps list rows in the same order; each line is the table name followed by the values
        // joined by '|'.
        Statement st(db, QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY %3").arg(cols.join(QLatin1Char(',')), t.name,
                                                                               t.keyColumn().isEmpty() ? QStringLiteral("1") : QLatin1Char('"') + t.keyColumn() + QLatin1Char('"')));
        while (st.step()) {
            QStringList row{t.name};
            // NULL and an empty string stay distinct in the dump, so a copy that turns one into
            // the other fails the comparison.
            for (int i = 0; i < cols.size(); ++i) row << (st.isNull(i) ? QStringLiteral("∅") : st.value(i).toString());
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

QMap<qint64, qint64> balances(Database* db)
{
    QMap<qint64, qint64> m;
    // A NULL balance reads as 0, so a customer stored with NULL on one side and 0 on the other
    // still compares equal here.
    Statement st(db, QStringLiteral("SELECT MusteriNo, ifnull(ToplamBorc,0) FROM Musteriler"));
    while (st.step()) m.insert(st.integer(0), st.integer(1));
    return m;
}

QStringList texts(const QVector<DbCheck::Finding>& found)
{
    QStringList l;
    for (const DbCheck::Finding& f : found) l << f.text;
    return l;
}

} // namespace

// initTestCase builds one desk file through the real windows; init then gives each test a fresh
// server database and its own copy of that file, and cleanup drops both.
class TestDbCopy : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;          // the desk's file, made by the windows
    // Parent of the intake panel and of the windows the helpers open; resetting it destroys the
    // panel.
    std::unique_ptr<QWidget> opener;
    IntakePanel* intake = nullptr;
    Session* s = nullptr;
    QString dbname, target, source;        // this test's server database and file

    // deleteCustomer relies on a name with no row reading as 0.
    qint64 customerNo(const QString& name)
    {
        return env->db()->scalar(QStringLiteral("SELECT MusteriNo FROM Musteriler WHERE AdiSoyadi=?"), {name}).toLongLong();
    }
    void purchase(const QString& name, const QString& tel, const QString& amount)
    {
        // Messages are cleared first, so that only messages shown by this purchase count against
        // it.
        Messages::clearShown();
        intake->comboMusteriAdi->setText(name);
        intake->Edit5->setText(tel);
        // Quantity and yield are fixed; only name, phone and amount vary between purchases.
        intake->Edit6->setText(QStringLiteral("100"));
        intake->Edit26->setText(QStringLiteral("50"));
        intake->Edit1->setText(amount);
        intake->Button3->click();
        QVERIFY2(Messages::shownTexts().isEmpty(), qPrintable(Messages::shownTexts().join(QLatin1Char('|'))));
    }
    void cash(bool collection, const QString& name, const QString& amount, const QString& discount = QString())
    {
        // Each call opens a new finance window and closes it again, so no call sees a row position
        // left by an earlier one.
        TformAylikOdemeler3* fin = openFinanceWindow(s, opener.get());
        QVERIFY(fin->dSetMusteriler->gotoKey(customerNo(name)));
        (collection ? fin->BitBtn2 : fin->BitBtn3)->click();
        // BitBtn2 opens the collection window and BitBtn3 the payment window; the test reaches it
        // through the matching global pointer, and a null pointer fails the QVERIFY below.
        TCashWindow* w = collection ? static_cast<TCashWindow*>(FormTahsilat3.data()) : static_cast<TCashWindow*>(FormOdeme3.data());
        QVERIFY(w);
        w->amountBox()->setText(amount);
        // The discount box is filled only when the window has one; payments pass the empty
        // default.
        if (w->discountBox()) w->discountBox()->setText(discount);
        w->TahsilatTipi->setCurrentIndex(0);   // "Nakit"
        Messages::clearShown();
        // The queued "no" answers the question asked after saving, and that question is the single
        // message the QCOMPARE below expects.
        Messages::queueAnswer(false);   // no receipt print
        w->saveButton()->click();
        QCOMPARE(Messages::shownTexts().size(), 1);
        fin->close();
        // Flushing deferred deletes destroys the closed window now, before the next helper opens
        // another.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void cancelReceipt(qint64 no)
    {
        QPointer<TFormUrunHazir> w = openPastReceipts(s, opener.get());
        // HizmetNo is the receipt number; the queued "yes" confirms the cancellation that F2Click
        // asks about.
        QVERIFY(w->dsetUretimHizmet->locate(QStringLiteral("HizmetNo"), {no}));
        Messages::queueAnswer(true);
        w->F2Click();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void deleteCustomer(const QString& name)
    {
        TformAylikOdemeler3* fin = openFinanceWindow(s, opener.get());
        QVERIFY(fin->dSetMusteriler->gotoKey(customerNo(name)));
        Messages::queueAnswer(true);
        fin->BitBtn1Click();
        fin->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(customerNo(name), 0);
    }

    // The last customer and the last receipt are gone when the file is copied: the auto-numbers
    // they took must not be handed out again on the server.
    void buildHistory()
    {
        // Five purchases take receipt numbers 7000001 to 7000005 in order, as the trailing notes
        // show.
        purchase(QStringLiteral("AHMET YILMAZ"), QStringLiteral("05320000001"), QStringLiteral("1500"));     // 7000001
        purchase(QStringLiteral("AYŞE KAYA"), QStringLiteral("05320000002"), QStringLiteral("1000"));        // 7000002
        // A comma decimal with four places, which the balance check in
        // copyIsFaithfulAndNumbersCarryOn expects as 2505001 units.
        purchase(QStringLiteral("AHMET YILMAZ"), QStringLiteral("05320000001"), QStringLiteral("250,5001")); // 7000003
        cash(true, QStringLiteral("AHMET YILMAZ"), QStringLiteral("100"), QStringLiteral("10"));
        cash(false, QStringLiteral("AYŞE KAYA"), QStringLiteral("200"));
        purchase(QStringLiteral("MEHMET ÖZ"), QStringLiteral("05320000003"), QStringLiteral("50"));          // 7000004
        cash(false, QStringLiteral("MEHMET ÖZ"), QStringLiteral("50"));
        // MEHMET ÖZ is the third and last customer created, so deleting him leaves
        // max(MusteriNo)=2 while the sequence stays at 3.
        deleteCustomer(QStringLiteral("MEHMET ÖZ"));
        purchase(QStringLiteral("AYŞE KAYA"), QStringLiteral("05320000002"), QStringLiteral("300"));         // 7000005
        // Cancelling the last receipt leaves max(islemID)=4 while sqlite_sequence still records 5.
        cancelReceipt(7000005);
        Database* db = env->db();
        QCOMPARE(db->scalar(QStringLiteral("SELECT max(islemID) FROM uretim_hizmet")).toLongLong(), 4);
        QCOMPARE(db->scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name='uretim_hizmet'")).toLongLong(), 5);
        QCOMPARE(db->scalar(QStringLiteral("SELECT max(MusteriNo) FROM Musteriler")).toLongLong(), 2);
        QCOMPARE(db->scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name='Musteriler'")).toLongLong(), 3);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet_iptal")).toLongLong(), 1);
        // Three cash calls, three Finans rows.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM Finans")).toLongLong(), 3);
    }

    // Counts tables, views, materialized views, sequences, foreign and partitioned tables in the
    // public schema; 0 means the copy left nothing behind.
    qint64 relations()
    {
        return admin(QStringLiteral("SELECT count(*) FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace "
                                    "WHERE n.nspname = 'public' AND k.relkind IN ('r','v','m','S','f','p')"), dbname).toLongLong();
    }
    qint64 functions()
    {
        return admin(QStringLiteral("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                    "WHERE n.nspname = 'public'"), dbname).toLongLong();
    }
    QString reportOf(const DbCopy::Result& r) { return r.report.join(QLatin1Char('\n')); }

private slots:
    void initTestCase()
    {
        if (serverBase().isEmpty())
            QSKIP("needs the test server: VELDORAN_TEST_SERVER=\"host=DIR\" (bash scripts/test-server start DIR)");
        const QByteArray server = qgetenv("VELDORAN_TEST_SERVER");
        // Unset only while TestEnv is built, so the desk gets a file database; it is restored so
        // the tests can build server targets.
        qunsetenv("VELDORAN_TEST_SERVER");    // the desk's own database is a file
        env = std::make_unique<TestEnv>();
        qputenv("VELDORAN_TEST_SERVER", server);
        QVERIFY(!env->db()->isServer());
        ReportOutput::setTestMode(true);
        ReportOutput::setPrintSink(QString());
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("4"));   // no receipt print
        TformAylikOdemeler3::screenWidthOverride = 1280;
        opener = std::make_unique<QWidget>();
        s = env->session();
        intake = new IntakePanel(s, opener.get());
        // Built once: every test works on a copy of this same history.
        buildHistory();
        // Destroying the opener deletes the intake panel it parents, so the raw pointer is cleared
        // with it.
        opener.reset();
        intake = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        s = nullptr;
        // Folds the write-ahead log into the main file, since init copies only the database file
        // and the history would otherwise be incomplete.
        env->db()->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    void cleanupTestCase() { env.reset(); }

    // Each test: an empty server database of its own, and the desk's file copied (closed, no log).
    void init()
    {
        static int n = 0;
        // The process id keeps concurrent runs apart, and the counter gives each test, and each
        // data row, its own database and file name.
        dbname = QStringLiteral("vc_%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(dbname));
        // template0 with UTF8 gives an empty database owned by the role the copy connects as.
        admin(QStringLiteral("CREATE DATABASE %1 OWNER %2 TEMPLATE template0 ENCODING 'UTF8'").arg(dbname, serverRole()));
        target = serverBase() + QStringLiteral(" dbname=%1 user=%2").arg(dbname, serverRole());
        source = env->dir() + QStringLiteral("/masa%1.mdb").arg(n);
        // QFile::copy refuses to overwrite, so any file left by an earlier run is removed first.
        QFile::remove(source);
        QVERIFY(QFile::copy(env->dbPath(), source));
    }
    void cleanup()
    {
        // WITH (FORCE) drops the database even when a connection opened by the test is still open.
        if (!dbname.isEmpty()) admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbname));
        QFile::remove(source);
    }

    void copyIsFaithfulAndNumbersCarryOn()
    {
        const QByteArray before = fileHash(source);
        const DbCopy::Result r = DbCopy::copy(source, target);
        QVERIFY2(r.exitCode == 0, qPrintable(reportOf(r)));
        QVERIFY(reportOf(r).contains(QStringLiteral("Kopyalama tamamlandı")));
        QVERIFY(reportOf(r).contains(QStringLiteral("  uretim_hizmet: 4 satır")));
        // the file was only read, and nothing was left beside it
        QCOMPARE(fileHash(source), before);
        // No write-ahead log is left next to the source, which supports the claim that the copy
        // only read it.
        QVERIFY(!QFile::exists(source + QStringLiteral("-wal")));

        std::unique_ptr<Database> file = Database::open(source);
        std::unique_ptr<Database> server = Database::open(target);
        QVERIFY(server->isServer());
        // every row, every column, every key as stored
        const QStringList want = dump(file.get()), got = dump(server.get());
        // The size guard keeps two empty dumps from passing the comparison below.
        QVERIFY2(want.size() > 12, qPrintable(want.join(QLatin1Char('\n'))));
        QCOMPARE(got, want);
        QCOMPARE(balances(server.get()), balances(file.get()));
        // Customer 1: purchases 1500 → 15000000 units and 250,5001 → 2505001 units, plus the 100
        // collection with its 10 discount → 1100000 units; the sum, 18605001, negated.
        QCOMPARE(balances(server.get()).value(1), -(1500 * kTl + 2505001 + 110 * kTl));   // purchases, and a collection taken off
        const QVector<DbCheck::Finding> onServer = DbCheck::run(target);
        QVERIFY2(onServer.isEmpty(), qPrintable(texts(onServer).join(QLatin1Char('\n'))));

        // the next receipt follows the cancelled one; the auto-numbers of the deleted customer and
        // the cancelled receipt's row are not given again
        Ledger ledger(server.get());
        Ledger::Purchase p;
        p.name = QStringLiteral("YENİ ÇİFTÇİ");
        p.phone = QStringLiteral("05320000004");
        p.amount = Money::fromUnits(10 * kTl);
        p.quantity = Money::fromUnits(100 * kTl);
        p.yield = Money::fromUnits(50 * kTl);
        p.at = Clock::now();
        const Ledger::PurchaseDone done = ledger.savePurchase(p);
        // After the cancelled 7000005 the next receipt is 7000006; customer 4 follows the deleted
        // 3; islemID 6 follows the recorded sequence value 5.
        QCOMPARE(done.receiptNo, qint64(7000006));
        QCOMPARE(done.customerNo, qint64(4));
        QCOMPARE(server->scalar(QStringLiteral("SELECT islemID FROM uretim_hizmet WHERE HizmetNo=7000006")).toLongLong(), 6);
        // The check runs again after the write, so the sequences are shown to be consistent with
        // the new rows.
        const QVector<DbCheck::Finding> after = DbCheck::run(target);
        QVERIFY2(after.isEmpty(), qPrintable(texts(after).join(QLatin1Char('\n'))));
    }

    void aNonEmptyTargetIsRefusedAndKept_data()
    {
        QTest::addColumn<bool>("programs");
        QTest::newRow("this program's database in use") << true;
        QTest::newRow("another program's table") << false;
    }
    void aNonEmptyTargetIsRefusedAndKept()
    {
        QFETCH(bool, programs);
        // One row puts the program's own layout with a customer on the server; the other puts a
        // foreign table there.
        if (programs) {
            Database::create(target);
            std::unique_ptr<Database> db = Database::open(target);
            db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, ToplamBorc) VALUES ('SUNUCUDAKİ', 120000)"));
        } else {
            admin(QStringLiteral("CREATE TABLE baska (a integer); INSERT INTO baska VALUES (7)"), dbname);
        }
        // The relation count and the content are taken before the copy, so the refusal is shown to
        // change neither.
        const qint64 rel = relations();
        // Lower-case names because the server folds unquoted identifiers; ordering by musterino
        // keeps the string stable.
        const QString kept = programs ? admin(QStringLiteral("SELECT string_agg(adisoyadi || ':' || coalesce(toplamborc, 0), ',' ORDER BY musterino) FROM musteriler"), dbname)
                                      : admin(QStringLiteral("SELECT string_agg(a::text, ',') FROM baska"), dbname);
        const DbCopy::Result r = DbCopy::copy(source, target);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(reportOf(r).contains(QStringLiteral("boş değil")), qPrintable(reportOf(r)));
        QCOMPARE(relations(), rel);
        QCOMPARE(programs ? admin(QStringLiteral("SELECT string_agg(adisoyadi || ':' || coalesce(toplamborc, 0), ',' ORDER BY musterino) FROM musteriler"), dbname)
                          : admin(QStringLiteral("SELECT string_agg(a::text, ',') FROM baska"), dbname),
                 kept);
        QVERIFY(kept.contains(programs ? QStringLiteral("SUNUCUDAKİ:120000") : QStringLiteral("7")));
    }

    // A value the server refuses, met half-way through the rows: nothing stays on the server,
    // not even the empty tables, so the same copy runs again once the file is mended.
    void aCopyFailingHalfWayLeavesTheTargetEmpty()
    {
        // ignore_check_constraints lets the file take a value its own CHECK would refuse; hex of
        // 150 zero bytes gives 300 '0' characters, so the name becomes 300 'A's, which the server
        // then refuses.
        rawExec(source, QStringLiteral("PRAGMA ignore_check_constraints=1; "
                                       "UPDATE cariHareketleri SET MusteriAdi = replace(hex(zeroblob(150)), '0', 'A') WHERE SatisNo='7000003'"));
        const DbCopy::Result r = DbCopy::copy(source, target);
        QCOMPARE(r.exitCode, 2);
        // the technician learns which table and what the server refused
        QVERIFY2(reportOf(r).contains(QStringLiteral("Kopyalama başarısız: 'cariHareketleri' tablosu kopyalanırken: ")), qPrintable(reportOf(r)));
        // The server reports the column in lower case, so the report has to carry the server's
        // message.
        QVERIFY2(reportOf(r).contains(QStringLiteral("musteriadi")), qPrintable(reportOf(r)));
        QVERIFY2(reportOf(r).contains(QStringLiteral("boş bırakıldı")), qPrintable(reportOf(r)));
        // Zero relations and zero functions: the tables and anything else created before the
        // failing row are rolled back too.
        QCOMPARE(relations(), 0);
        QCOMPARE(functions(), 0);

        // Mending the value and copying again into the same database succeeds, which shows the
        // failed attempt left nothing in the way.
        rawExec(source, QStringLiteral("UPDATE cariHareketleri SET MusteriAdi = 'AHMET YILMAZ' WHERE SatisNo='7000003'"));
        const DbCopy::Result again = DbCopy::copy(source, target);
        QVERIFY2(again.exitCode == 0, qPrintable(reportOf(again)));
    }

    // The check finds the same problem on both ends: copied, and reported.
    void aFileWithLedgerProblemsIsCopiedAndReported()
    {
        // 2000000 units is the 200 paid to AYŞE KAYA, which breaks one finance link the check
        // reports.
        rawExec(source, QStringLiteral("DELETE FROM Finans WHERE OdemeMiktari = 2000000"));
        const QVector<DbCheck::Finding> inFile = DbCheck::run(source);
        QCOMPARE(inFile.size(), 1);
        QCOMPARE(inFile.first().kind, DbCheck::Kind::FinanceLink);
        const DbCopy::Result r = DbCopy::copy(source, target);
        // Exit code 1 means copied but with findings, between 0 for clean and 2 for refused.
        QVERIFY2(r.exitCode == 1, qPrintable(reportOf(r)));
        QCOMPARE(texts(DbCheck::run(target)), texts(inFile));
        // The finding text appears twice: once from checking the file and once from checking the
        // server.
        QCOMPARE(r.report.filter(inFile.first().text).size(), 2);   // under the file and under the server
        // Every row still arrives unchanged: the problem is reported and not repaired.
        QCOMPARE(dump(Database::open(target).get()), dump(Database::open(source).get()));
    }

    void aFileOfAnOlderLayoutIsRefused()
    {
        // A layout version one lower than the program's; the copy must refuse rather than upgrade
        // the file.
        rawExec(source, QStringLiteral("PRAGMA user_version=%1").arg(Schema::version() - 1));
        const QByteArray before = fileHash(source);
        const DbCopy::Result r = DbCopy::copy(source, target);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(reportOf(r).contains(QStringLiteral("programla bir kez açınız")), qPrintable(reportOf(r)));
        QCOMPARE(relations(), 0);
        // The unchanged hash shows the refusal wrote nothing to the file, not even its layout
        // version.
        QCOMPARE(fileHash(source), before);
    }

    void checkOfAServerDatabaseThatIsNotThePrograms()
    {
        // init leaves the target empty, so the only finding is that none of the program's tables
        // exist.
        QVector<DbCheck::Finding> found = DbCheck::run(target);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().kind, DbCheck::Kind::Layout);
        QCOMPARE(found.first().text, QStringLiteral("Sunucudaki veritabanı bu programın değil: programın tablolarından hiçbiri yok."));
        try {
            // The "_yok" suffix names a database that was never created; the check throws instead
            // of returning findings.
            DbCheck::run(serverBase() + QStringLiteral(" dbname=%1_yok user=%2").arg(dbname, serverRole()));
            QFAIL("a database that isn't there was checked");
        } catch (const DbError& e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("Veritabanı sunucusu açılamadı: ")), qPrintable(e.text()));
        }
    }

    // The check reads in one read-only transaction: it writes nothing, even where the program
    // would upgrade an older layout on open.
    void theCheckOnTheServerWritesNothing()
    {
        Database::create(target);
        // The stored layout version is lowered by one behind the program's back, so an open that
        // upgrades would change it.
        admin(QStringLiteral("UPDATE veldoran_bilgi SET deger = '%1' WHERE anahtar = 'surum'").arg(Schema::version() - 1), dbname);
        const QVector<DbCheck::Finding> found = DbCheck::run(target);
        QVERIFY2(found.isEmpty(), qPrintable(texts(found).join(QLatin1Char('\n'))));
        // The version row still reads one lower, so the check wrote nothing.
        QCOMPARE(admin(QStringLiteral("SELECT deger FROM veldoran_bilgi WHERE anahtar = 'surum'"), dbname), QString::number(Schema::version() - 1));
    }

    void commandLine()
    {
        // The tool is expected next to the test binary.
        const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/veldoran-db");
        QVERIFY(QFile::exists(tool));
        QProcess p;
        const auto run = [&](const QStringList& args) {
            p.start(tool, args);
            // Returns false if the tool runs past two minutes; the same QProcess is started again
            // for each call.
            return p.waitForFinished(120000);
        };
        QVERIFY(run({QStringLiteral("copy"), source, target}));
        QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(out.contains(QStringLiteral("Kopyalama tamamlandı")), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("Karşılaştırma: ")));

        // check prints the clean text on stdout and exits 0 on the database the first copy just
        // filled.
        QVERIFY(run({QStringLiteral("check"), target}));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed(), DbCheck::cleanText());

        // The first copy filled the target, so this copy is refused as not empty.
        QVERIFY(run({QStringLiteral("copy"), source, target}));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("boş değil")));

        // With the arguments swapped the source is a server, and the tool refuses to treat it as a
        // database file.
        QVERIFY(run({QStringLiteral("copy"), target, source}));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("veritabanı dosyasından bir sunucu")));

        // A missing target prints the usage line on stderr with exit code 2.
        QVERIFY(run({QStringLiteral("copy"), source}));
        QCOMPARE(p.exitCode(), 2);
        out = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY(out.contains(QStringLiteral("veldoran-db copy DOSYA SUNUCU")));
    }
};

QTEST_MAIN(TestDbCopy)
#include "test_dbcopy.moc"
