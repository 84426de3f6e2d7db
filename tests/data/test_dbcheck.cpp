/*
 * Tests the database checker against a sound database and against copies with one planted fault
 * each. The sound database is built once in initTestCase by driving the program's own windows:
 * purchases, a cancelled receipt, collections and payments, a statement cancellation and a
 * customer deletion. init gives every test a fresh copy, either by SQLite's backup API for a file
 * or by copyRows for a server database. Each test plants faults through plant(), then runs
 * DbCheck::run directly or through the command-line tool, and matches each finding's kind and a
 * fragment of its text.
 */
#include "Fixture.h"
#include "accounts/FormAylikOdemeler3.h"
#include "accounts/FormCariHesapEkstresi3.h"
#include "accounts/FormTahsilat3.h"
#include "data/DbCheck.h"
#include "data/PgBackend.h"
#include "data/Session.h"
#include "data/Settings.h"
#include "intake/FormUrunHazir.h"
#include "intake/IntakePanel.h"
#include "platform/Messages.h"
#include "platform/report/Report.h"
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>
#include <sqlite3.h>

using DbCheck::Finding;
using DbCheck::Kind;
// Needed so DbCheck::Kind can be a QTest data column and be read back with QFETCH in
// tamperedDatabase.
Q_DECLARE_METATYPE(DbCheck::Kind)

namespace {

// Hashes the whole file so a test can compare the same file before and after a check, byte for
// byte.
QByteArray fileHash(const QString& path)
{
    // A file that can't be opened hashes to the fixed text "(missing)", so a file that vanishes
    // between two hashes shows up as a difference.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("(missing)");
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// Builds the failure message: one line per finding, the kind as its integer value, a space, then
// the finding's text.
QString describe(const QVector<Finding>& found)
{
    QStringList l;
    for (const Finding& f : found) l << QString::number(int(f.kind)) + QLatin1Char(' ') + f.text;
    return l.join(QLatin1Char('\n'));
}

// Runs SQL (several statements) on a connection as it is, outside the views.
void rawExec(sqlite3* db, const QString& sql)
{
    // sqlite3_exec runs every statement in the string in turn and stops at the first error,
    // leaving a message that SQLite allocated.
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    // msg stays null when nothing failed, so it is turned into an empty string first; sqlite3_free
    // accepts the null pointer.
    const QString err = QString::fromUtf8(msg ? msg : "");
    sqlite3_free(msg);
    // On failure the message names the SQL that was run; QVERIFY2 returns from this void helper.
    QVERIFY2(rc == SQLITE_OK, qPrintable(err + QStringLiteral(" in ") + sql));
}

void rawExec(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    // SQLITE_OPEN_CREATE makes a new file if none is there; foreignFiles relies on this to write a
    // database of its own layout.
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    rawExec(db, sql);
    sqlite3_close_v2(db);
}

// On the test server each test's database gets the good database's rows, keys included, and
// the auto-numbers carry on after them.
void copyRows(Database* from, Database* to)
{
    // All deletes and inserts go in one transaction, committed only after the key counters are
    // set.
    Transaction t(to);
    for (const TableInfo& table : Schema::tables()) {
        // Each table is emptied first so only the good database's rows end up in the target.
        to->exec(QStringLiteral("DELETE FROM \"%1\"").arg(table.name));
        QStringList cols, marks;
        // Every column is listed by name, the key included, so copied rows keep the numbers the
        // tests look up, such as islemID 1 or Finans row 2.
        for (const ColumnInfo& c : table.columns) {
            cols << QLatin1Char('"') + c.name + QLatin1Char('"');
            marks << QStringLiteral("?");
        }
        Statement rd(from, QStringLiteral("SELECT %1 FROM \"%2\"").arg(cols.join(QLatin1Char(',')), table.name));
        const QString insert = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table.name, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        // Reads row by row from the source and inserts with bound values, one insert per row.
        while (rd.step()) {
            QVariantList values;
            for (int i = 0; i < cols.size(); ++i) values << rd.value(i);
            to->exec(insert, values);
        }
    }
    // Run through scalar because each statement returns a value.
    for (const QString& sql : PgSql::keyCounterStatements()) to->scalar(sql);
    t.commit();
}

} // namespace

// Test class for DbCheck; env is the current test's database, base is the sound database kept for
// the whole run, and the window helpers below act on env.
class TestDbCheck : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env, base;
    // Parent widget for the windows opened while building the sound database; destroying it also
    // destroys the intake panel.
    std::unique_ptr<QWidget> opener;
    IntakePanel* intake = nullptr;   // owned by the opener
    Session* s = nullptr;

    // Reads one number from the current database; a query that finds nothing gives 0.
    qint64 scalar(const QString& sql) { return env->db()->scalar(sql).toLongLong(); }

    // Plants a fault with statements as written for the database's engine.
    void plant(const QString& sql)
    {
        if (!TestEnv::onServer()) {
            rawExec(env->db()->handle(), sql);
            return;
        }
        // On the server the text is split at each ';' and every piece is run on its own, empty
        // pieces skipped.
        for (const QString& one : sql.split(QLatin1Char(';'), Qt::SkipEmptyParts)) env->db()->exec(one.trimmed());
    }

    // Saves a purchase through the intake panel as a user would: customer name, telephone, the two
    // fixed fields, the amount, then the save button.
    void purchase(const QString& name, const QString& tel, const QString& amount)
    {
        // Clearing first means any message the save shows, warning or error, fails the check
        // below.
        Messages::clearShown();
        intake->comboMusteriAdi->setText(name);
        intake->Edit5->setText(tel);
        intake->Edit6->setText(QStringLiteral("100"));
        intake->Edit26->setText(QStringLiteral("50"));
        intake->Edit1->setText(amount);
        intake->Button3->click();
        QVERIFY2(Messages::shownTexts().isEmpty(), qPrintable(Messages::shownTexts().join(QLatin1Char('|'))));
    }
    // Returns 0 when no customer has that name; deleteCustomer uses this to prove the row is gone.
    qint64 customerNo(const QString& name)
    {
        return env->db()->scalar(QStringLiteral("SELECT MusteriNo FROM Musteriler WHERE AdiSoyadi=?"), {name}).toLongLong();
    }
    // Records a collection (collection=true, BitBtn2 and FormTahsilat3) or a payment (BitBtn3 and
    // FormOdeme3) for the named customer from the finance window, paid in cash.
    void cash(bool collection, const QString& name, const QString& amount, const QString& discount = QString())
    {
        TformAylikOdemeler3* fin = openFinanceWindow(s, opener.get());
        // Moves the finance window's customer list to this customer, so the cash window opens for
        // that customer.
        QVERIFY(fin->dSetMusteriler->gotoKey(customerNo(name)));
        (collection ? fin->BitBtn2 : fin->BitBtn3)->click();
        TCashWindow* w = collection ? static_cast<TCashWindow*>(FormTahsilat3.data()) : static_cast<TCashWindow*>(FormOdeme3.data());
        QVERIFY(w);
        w->amountBox()->setText(amount);
        // Only a window that shows a discount box gets the discount; empty by default.
        if (w->discountBox()) w->discountBox()->setText(discount);
        w->TahsilatTipi->setCurrentIndex(0);   // "Nakit"
        Messages::clearShown();
        // Queued before the save so the print question is answered no without a dialog waiting.
        Messages::queueAnswer(false);   // no receipt print
        w->saveButton()->click();
        QCOMPARE(Messages::shownTexts().size(), 1);   // the print question only
        fin->close();
        // Processes the pending deletions so the windows closed here are destroyed before the next
        // helper opens new ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Cancels a live receipt by its number from the past-receipts window; the queued yes answers
    // the confirmation that F2Click asks.
    void cancelReceipt(qint64 no)
    {
        QPointer<TFormUrunHazir> w = openPastReceipts(s, opener.get());
        QVERIFY(w->dsetUretimHizmet->locate(QStringLiteral("HizmetNo"), {no}));
        Messages::queueAnswer(true);
        w->F2Click();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The statement's "Sil": the movement goes, its Finans row stays with a cancellation note.
    void cancelOnStatement(const QString& name, const QString& kind)
    {
        // Opens the customer's statement from the finance window through BitBtn6.
        TformAylikOdemeler3* fin = openFinanceWindow(s, opener.get());
        QVERIFY(fin->dSetMusteriler->gotoKey(customerNo(name)));
        fin->BitBtn6->click();
        TFormCariHesapEkstresi3* st = FormCariHesapEkstresi3;
        QVERIFY(st);
        Dataset& mv = *st->tableCariHareketleri;
        // Stops on the first movement of the given kind, leaving the dataset's cursor there so
        // S1Click acts on that row.
        for (mv.first(); !mv.eof(); mv.next())
            if (mv[QStringLiteral("HareketTipi")].asString() == kind) break;
        // Fails when the customer has no movement of that kind.
        QVERIFY(!mv.eof());
        Messages::queueAnswer(true);
        st->S1Click();
        st->close();
        fin->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A customer deleted from the finance window at a zero balance: its movements stay.
    void deleteCustomer(const QString& name)
    {
        // The queued yes confirms the deletion that BitBtn1Click asks for.
        TformAylikOdemeler3* fin = openFinanceWindow(s, opener.get());
        QVERIFY(fin->dSetMusteriler->gotoKey(customerNo(name)));
        Messages::queueAnswer(true);
        fin->BitBtn1Click();
        fin->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The customer row is gone: customerNo finds nothing and returns 0.
        QCOMPARE(customerNo(name), 0);
    }

    // A database made by the windows' own saves, with every kind of legitimate history:
    // purchases of new and known customers, a cancelled receipt, a collection with discount, a
    // payment, a collection cancelled on the statement (Finans row kept), a customer deleted at a
    // zero balance (its movements kept), a customer added without a balance.
    void buildGoodDatabase()
    {
        // The first purchase of a name creates the customer; a repeat uses the same customer and
        // telephone.
        purchase(QStringLiteral("AHMET YILMAZ"), QStringLiteral("05320000001"), QStringLiteral("1500"));        // 7000001
        // Amounts are typed with a decimal comma, as the panel reads them.
        purchase(QStringLiteral("AHMET YILMAZ"), QStringLiteral("05320000001"), QStringLiteral("250,5"));       // 7000002
        purchase(QStringLiteral("AYŞE KAYA"), QStringLiteral("05320000002"), QStringLiteral("1000"));           // 7000003
        purchase(QStringLiteral("AYŞE KAYA"), QStringLiteral("05320000002"), QStringLiteral("300,1234"));       // 7000004
        purchase(QStringLiteral("MEHMET ÖZ"), QStringLiteral("05320000003"), QStringLiteral("50"));             // 7000005
        // 7000004 is AYŞE KAYA's second purchase; its number then exists only among the cancelled
        // receipts.
        cancelReceipt(7000004);
        // A collection of 100 with a discount of 10; the tampered rows show its movement as Alacak
        // 110,00, the two together.
        cash(true, QStringLiteral("AHMET YILMAZ"), QStringLiteral("100"), QStringLiteral("10"));
        cash(false, QStringLiteral("AYŞE KAYA"), QStringLiteral("200"));
        cash(true, QStringLiteral("AYŞE KAYA"), QStringLiteral("75"));
        // Cancels AYŞE KAYA's collection of 75 on her statement, leaving one Tahsilat movement in
        // the database, AHMET YILMAZ's.
        cancelOnStatement(QStringLiteral("AYŞE KAYA"), QStringLiteral("Tahsilat"));
        cash(false, QStringLiteral("MEHMET ÖZ"), QStringLiteral("50"));
        // MEHMET ÖZ's balance is zero here: a purchase of 50 and a payment of 50.
        deleteCustomer(QStringLiteral("MEHMET ÖZ"));
        // Written directly, not through a window, so this customer has neither a balance nor any
        // movement.
        env->db()->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi) VALUES ('YENİ CARİ', '05320000009')"));
        // The smallest amount the panel takes, 0,0001, so the balances carry four decimal places.
        purchase(QStringLiteral("AHMET YILMAZ"), QStringLiteral("05320000001"), QStringLiteral("0,0001"));      // 7000006
        // the history really is there
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet")), 5);
        // Six purchases less the one cancelled leave five live receipts and one cancelled receipt.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet_iptal")), 1);
        // Four cash entries made four Finans rows; the statement cancellation kept its own.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Finans")), 4);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM cariHareketleri WHERE HareketTipi='Tahsilat'")), 1);
        // MEHMET ÖZ's purchase and payment movements stay after the customer is deleted, so two
        // movements name a customer number that no longer exists.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM cariHareketleri WHERE MusteriNo NOT IN (SELECT CAST(MusteriNo AS TEXT) FROM Musteriler)")), 2);
    }

    // Checks the current test's database; Full unless a test asks for Quick.
    QVector<Finding> check(DbCheck::Depth d = DbCheck::Depth::Full) { return DbCheck::run(env->dbPath(), d); }

private slots:
    // The good database is made once through the windows; every test starts from a copy.
    void initTestCase()
    {
        {
            // on the test server too the good database is made in a file, by the windows as a desk
            // makes it; each test gets its rows on a server database of its own
            const QByteArray server = qgetenv("VELDORAN_TEST_SERVER");
            // Unset while the sound database is made, so TestEnv gives a file; restored right
            // after for the per-test databases.
            qunsetenv("VELDORAN_TEST_SERVER");
            env = std::make_unique<TestEnv>();
            if (!server.isEmpty()) qputenv("VELDORAN_TEST_SERVER", server);
        }
        ReportOutput::setTestMode(true);
        ReportOutput::setPrintSink(QString());
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("4"));   // no receipt print
        TformAylikOdemeler3::screenWidthOverride = 1280;
        TFormCariHesapEkstresi3::screenWidthOverride = 1280;
        opener = std::make_unique<QWidget>();
        s = env->session();
        // The panel's parent is opener, so opener.reset() below destroys it; intake is cleared to
        // match.
        intake = new IntakePanel(s, opener.get());
        buildGoodDatabase();
        tahsilatAcik = odemeAcik = ekstreAcik = false;
        opener.reset();
        intake = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        s = nullptr;
        // The sound database stays open in base for every test to copy from, and is dropped in
        // cleanupTestCase.
        base = std::move(env);
    }
    void cleanupTestCase() { base.reset(); }
    void init()
    {
        // A fresh database for every test, so a fault planted by one test never reaches the next.
        env = std::make_unique<TestEnv>();
        if (TestEnv::onServer()) {
            copyRows(base->db(), env->db());
            return;
        }
        // SQLite's online backup from base into env; step with -1 copies every page at once and
        // must return SQLITE_DONE.
        sqlite3_backup* b = sqlite3_backup_init(env->db()->handle(), "main", base->db()->handle(), "main");
        QVERIFY(b);
        QCOMPARE(sqlite3_backup_step(b, -1), SQLITE_DONE);
        QCOMPARE(sqlite3_backup_finish(b), SQLITE_OK);
    }
    void cleanup() { env.reset(); }

    // Both depths must find nothing in the database the windows built, since each kind of history
    // in it is legitimate.
    void goodDatabaseHasNoFindings()
    {
        const QVector<Finding> full = check();
        QVERIFY2(full.isEmpty(), qPrintable(describe(full)));
        const QVector<Finding> quick = check(DbCheck::Depth::Quick);
        QVERIFY2(quick.isEmpty(), qPrintable(describe(quick)));
    }

    void tamperedDatabase_data()
    {
        // The SQL that plants the fault on a file database.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<DbCheck::Kind>("kind");
        // Money is stored in ten-thousandths: the rows set ToplamBorc to 50000 to show 5,00, and
        // match OdemeMiktari 2000000 to the 200,00 payment.
        QTest::addColumn<QString>("names");   // what the finding must name
        // on the server: the fault planted there when it differs ("" = the same statements),
        // "-" = a fault of the file's own storage that the server can't hold
        QTest::addColumn<QString>("serverSql");
        QTest::addColumn<QString>("serverNames");   // "" = the same

        // AHMET YILMAZ's four movements sum to -1.860,5001; raising ToplamBorc by one stored unit
        // gives -1.860,5000, a difference of 0,0001.
        QTest::newRow("balance off by one ten-thousandth")
            << "UPDATE Musteriler SET ToplamBorc = ToplamBorc + 1 WHERE AdiSoyadi='AHMET YILMAZ'" << Kind::Balance << "AHMET YILMAZ, 05320000001): bakiye (ToplamBorc) -1.860,5000, hareketlerinin toplamı -1.860,5001 (4 hareket); fark 0,0001."
            << QString() << QString();
        QTest::newRow("empty balance of a customer with movements")
            << "UPDATE Musteriler SET ToplamBorc = NULL WHERE AdiSoyadi='AYŞE KAYA'" << Kind::Balance << "AYŞE KAYA"
            << QString() << QString();
        // 50000 stored units show as 5,00 on a customer who has no movement at all.
        QTest::newRow("opening balance without a movement")
            << "UPDATE Musteriler SET ToplamBorc = 50000 WHERE AdiSoyadi='YENİ CARİ'" << Kind::Balance << "YENİ CARİ, 05320000009): bakiye (ToplamBorc) 5,00"
            << QString() << QString();
        QTest::newRow("purchase movement deleted")
            << "DELETE FROM cariHareketleri WHERE SatisNo='7000002'" << Kind::ReceiptMovement << "Fiş 7000002 (islemID 2, AHMET YILMAZ"
            << QString() << QString();
        // Copies the purchase movement of receipt 7000003, so the receipt has two.
        QTest::newRow("purchase movement twice")
            << "INSERT INTO cariHareketleri (Tarih, HareketTipi, Alacak, MusteriNo, SatisNo) SELECT Tarih, HareketTipi, Alacak, MusteriNo, SatisNo "
               "FROM cariHareketleri WHERE SatisNo='7000003'"
            << Kind::ReceiptMovement << "Fiş 7000003 (islemID 3, AYŞE KAYA, müşteri 2): 2 alım hareketi var"
            << QString() << QString();
        QTest::newRow("receipt amount changed")
            << "UPDATE uretim_hizmet SET Tutar = Tutar + 10000 WHERE HizmetNo=7000001" << Kind::ReceiptMovement << "Fiş 7000001 (islemID 1, AHMET YILMAZ, müşteri 1): tutarı 1.501,00"
            << QString() << QString();
        QTest::newRow("purchase movement of another customer")
            << "UPDATE cariHareketleri SET MusteriNo='2' WHERE SatisNo='7000001'" << Kind::ReceiptMovement << "Fiş 7000001"
            << QString() << QString();
        QTest::newRow("receipt deleted")
            << "DELETE FROM uretim_hizmet WHERE HizmetNo=7000002" << Kind::MovementReceipt << "SatisNo '7000002', müşteri no '1', AHMET YILMAZ, Alacak -250,50): fişi yok."
            << QString() << QString();
        // 7000004 was cancelled in buildGoodDatabase, so a purchase movement that names it points
        // at a receipt that exists only among the cancelled ones.
        QTest::newRow("movement of a cancelled receipt left behind")
            << "INSERT INTO cariHareketleri (HareketTipi, Alacak, MusteriNo, MusteriAdi, SatisNo) VALUES ('FINDIK ALIMI', 0, '2', 'AYŞE KAYA', '7000004')"
            << Kind::MovementReceipt << "SatisNo '7000004', müşteri no '2', AYŞE KAYA, Alacak 0,00): fişi yok (fiş iptal edilmiş"
            << QString() << QString();
        // A leading space makes the receipt number no longer read as a number, so the movement
        // matches no receipt.
        QTest::newRow("purchase movement with an unreadable receipt number")
            << "UPDATE cariHareketleri SET SatisNo=' 7000005' WHERE SatisNo='7000005'" << Kind::MovementReceipt << "SatisNo ' 7000005'"
            << QString() << QString();
        // The only cancelled receipt is AYŞE KAYA's, islemID 1; giving it number 7000001 makes it
        // collide with AHMET YILMAZ's live receipt.
        QTest::newRow("cancelled number live again")
            << "UPDATE uretim_hizmet_iptal SET HizmetNo=7000001" << Kind::DuplicateNumber
            << "Fiş numarası 7000001 hem geçerli fişlerde (islemID 1, AHMET YILMAZ) hem iptal edilen fişlerde (islemID 1, AYŞE KAYA) var."
            << QString() << QString();
        // The index on HizmetNo is dropped first so the duplicate number can be written at all.
        QTest::newRow("live number twice")
            << "DROP INDEX ux_uretim_hizmet_HizmetNo; UPDATE uretim_hizmet SET HizmetNo=7000001 WHERE HizmetNo=7000002" << Kind::DuplicateNumber << "Fiş numarası 7000001 geçerli fişlerde 2 kez kullanılmış (islemID 1, 2)"
            << QString() << QString();
        QTest::newRow("cancelled number twice")
            << "DROP INDEX ux_uretim_hizmet_iptal_HizmetNo; INSERT INTO uretim_hizmet_iptal (HizmetNo, MusteriAdi) VALUES (7000004, 'X')" << Kind::DuplicateNumber << "Fiş numarası 7000004 iptal edilen fişlerde 2 kez"
            << QString() << QString();
        // The Tahsilat movement's SatisNo holds its Finans row number: '1' here, and '2' for the
        // payment below.
        QTest::newRow("Finans row of a collection deleted")
            << "DELETE FROM Finans WHERE TahsilatMiktari IS NOT NULL AND MusteriNo=1" << Kind::FinanceLink << "Tahsilat hareketi 6 (SatisNo '1', müşteri no '1', AHMET YILMAZ, Alacak 110,00): Finans kaydı yok"
            << QString() << QString();
        QTest::newRow("Finans row of a payment deleted")
            << "DELETE FROM Finans WHERE OdemeMiktari = 2000000" << Kind::FinanceLink << "Ödeme hareketi 7 (SatisNo '2', müşteri no '2', AYŞE KAYA, Borc 200,00): Finans kaydı yok"
            << QString() << QString();
        // With the discount set to 0, the Finans row adds up to 100,00, while its movement carries
        // 110,00.
        QTest::newRow("collection discount lost from its Finans row")
            << "UPDATE Finans SET indirim = 0 WHERE MusteriNo=1" << Kind::FinanceLink << "Finans kaydı 1 ise 100,00 tahsilat + 0,00 indirim = 100,00"
            << QString() << QString();
        QTest::newRow("payment amount changed on its Finans row")
            << "UPDATE Finans SET OdemeMiktari = 2500000 WHERE OdemeMiktari = 2000000" << Kind::FinanceLink << "Finans kaydı 2 ise 250,00 ödeme"
            << QString() << QString();
        QTest::newRow("payment pointing at another customer's Finans row")
            << "UPDATE Finans SET MusteriNo = 1 WHERE OdemeMiktari = 2000000" << Kind::FinanceLink << "Finans kaydı 2 başka bir müşterinin (müşteri 1)"
            << QString() << QString();
        // A second Ödeme movement with SatisNo '2' links to the same Finans row as AYŞE KAYA's
        // payment.
        QTest::newRow("two movements on one Finans row")
            << "INSERT INTO cariHareketleri (HareketTipi, Borc, MusteriNo, SatisNo) VALUES ('Ödeme', 0, '3', '2')" << Kind::FinanceLink << "Finans kaydı 2 2 tahsilat/ödeme hareketine bağlı"
            << QString() << QString();
        // The dotless 'ı' makes HareketTipi a kind the checker does not know.
        QTest::newRow("movement of an unknown kind")
            << "UPDATE cariHareketleri SET HareketTipi='Tahsılat' WHERE HareketTipi='Tahsilat'" << Kind::Movement << "hareket tipi 'Tahsılat' tanınmıyor"
            << QString() << QString();
        QTest::newRow("movement without a customer number")
            << "UPDATE cariHareketleri SET MusteriNo='' WHERE SatisNo='7000003'" << Kind::Movement << "SatisNo '7000003', müşteri no '', AYŞE KAYA): müşteri numarası geçerli bir sayı değil"
            << QString() << QString();
        // ignore_check_constraints lets a real value into the column; on the server the "-" skips
        // the row.
        QTest::newRow("money stored as a binary number")
            << "PRAGMA ignore_check_constraints=1; UPDATE Musteriler SET ToplamBorc = 1.5 WHERE AdiSoyadi='YENİ CARİ'" << Kind::Integrity << "'Musteriler' tablosunun 'ToplamBorc' sütununda 1 satırın değeri programın sakladığı biçimde değil: MusteriNo 4 (real 1.5)."
            << "-" << QString();
        // On the server the check constraint is dropped by name instead, so the text date can be
        // stored there too.
        QTest::newRow("date stored as regional text")
            << "PRAGMA ignore_check_constraints=1; UPDATE uretim_hizmet SET VerilisTarihi = '12.12.2026 10:00' WHERE HizmetNo=7000003"
            << Kind::Integrity << "'uretim_hizmet' tablosunun 'VerilisTarihi' sütununda 1 satırın değeri programın sakladığı biçimde değil: islemID 3 (text '12.12.2026 10:00')."
            << "ALTER TABLE uretim_hizmet DROP CONSTRAINT uretim_hizmet_verilistarihi_check; "
               "UPDATE uretim_hizmet SET VerilisTarihi = '12.12.2026 10:00' WHERE HizmetNo=7000003" << QString();
        // writable_schema lets the stored CREATE INDEX text be rewritten to name Tutar, while the
        // index itself still holds MusteriNo entries.
        QTest::newRow("index no longer matches its table")
            << "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, '(\"MusteriNo\")', '(\"Tutar\")') "
               "WHERE name='ix_uretim_hizmet_MusteriNo'"
            << Kind::Integrity << "ix_uretim_hizmet_MusteriNo"
            << "-" << QString();
        QTest::newRow("table missing")
            << "DROP TABLE Finans" << Kind::Layout << "'Finans' tablosu yok."
            << QString() << QString();
        // On the server the layout version sits in the veldoran_bilgi table, so both the fault and
        // the expected text differ.
        QTest::newRow("no layout version")
            << "PRAGMA user_version=0" << Kind::Layout << "sürüm bilgisi (user_version) yok"
            << "DELETE FROM veldoran_bilgi" << "sürüm bilgisi (veldoran_bilgi) yok";
        QTest::newRow("newer layout version")
            << "PRAGMA user_version=99" << Kind::Layout << "sürüm 99"
            << "UPDATE veldoran_bilgi SET deger = '99' WHERE anahtar = 'surum'" << QString();
        // hex(zeroblob(150)) gives 300 '0' characters, turned into 300 'A's; the server row writes
        // the same with repeat('A', 300).
        QTest::newRow("name longer than its column")
            << "PRAGMA ignore_check_constraints=1; UPDATE Musteriler SET AdiSoyadi = replace(hex(zeroblob(150)), '0', 'A') WHERE AdiSoyadi='YENİ CARİ'"
            << Kind::Integrity << "'Musteriler' tablosunun 'AdiSoyadi' sütununda 1 satırın değeri programın sakladığı biçimde değil: MusteriNo 4 (text 'AAAA"
            << "ALTER TABLE Musteriler DROP CONSTRAINT musteriler_adisoyadi_check; UPDATE Musteriler SET AdiSoyadi = repeat('A', 300) WHERE AdiSoyadi='YENİ CARİ'"
            << QString();
    }
    void tamperedDatabase()
    {
        QFETCH(QString, sql);
        QFETCH(DbCheck::Kind, kind);
        QFETCH(QString, names);
        QFETCH(QString, serverSql);
        QFETCH(QString, serverNames);
        // On the server a row's own SQL and text replace the file's when given, and "-" skips the
        // row.
        if (TestEnv::onServer()) {
            if (serverSql == QLatin1String("-")) QSKIP("a fault of the file's own storage: the server's columns and indexes can't hold it");
            if (!serverSql.isEmpty()) sql = serverSql;
            if (!serverNames.isEmpty()) names = serverNames;
        }
        plant(sql);
        // Other findings may appear beside the expected one; only one matching finding is
        // required.
        const QVector<Finding> found = check();
        bool hit = false;
        for (const Finding& f : found) {
            // Each finding, expected or not, must have been checked and must fit on one line,
            // since the tool prints one finding per line.
            QVERIFY2(f.kind != Kind::NotChecked, qPrintable(f.text));
            QVERIFY2(!f.text.contains(QLatin1Char('\n')), qPrintable(f.text));
            if (f.kind == kind && f.text.contains(names)) hit = true;
        }
        QVERIFY2(hit, qPrintable(QStringLiteral("expected [%1] %2 in:\n%3").arg(int(kind)).arg(names, describe(found))));
    }

    // The quick check looks at the file's structure only, the ledger checks are the same.
    void quickCheckStillChecksTheLedger()
    {
        // The same payment Finans row deletion that the Full rows plant; the quick depth must
        // still report it, and only it.
        plant(QStringLiteral("DELETE FROM Finans WHERE OdemeMiktari = 2000000"));
        const QVector<Finding> found = check(DbCheck::Depth::Quick);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().kind, Kind::FinanceLink);
    }

    void foreignFiles()
    {
        if (TestEnv::onServer()) QSKIP("a file's own case: the server database is no file");
        const QString other = env->dir() + QStringLiteral("/baska.db");
        // A valid SQLite file with none of the program's tables must give one Layout finding, not
        // an error.
        rawExec(other, QStringLiteral("CREATE TABLE x (a)"));
        QVector<Finding> found = DbCheck::run(other);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().kind, Kind::Layout);
        QVERIFY(found.first().text.contains(QStringLiteral("programın tablolarından hiçbiri yok")));

        const QString text = env->dir() + QStringLiteral("/metin.mdb");
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 8192 bytes of 'x' are no SQLite file, so the check must throw a DbError, not return
        // findings.
        f.write(QByteArray(8192, 'x'));
        f.close();
        try {
            DbCheck::run(text);
            QFAIL("a file that is no database was read");
        } catch (const DbError& e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("Veritabanı okunamadı: ")), qPrintable(e.text()));
        }
        try {
            DbCheck::run(env->dir() + QStringLiteral("/yok.mdb"));
            QFAIL("a missing file was read");
        } catch (const DbError& e) {
            QVERIFY(e.text().startsWith(QStringLiteral("Veritabanı dosyası bulunamadı: ")));
        }
        // Checking a missing file must not create it.
        QVERIFY(!QFile::exists(env->dir() + QStringLiteral("/yok.mdb")));
    }

    // The program holds the file open with its last writes still in the log: the check reads
    // them, and neither the file nor the log changes by a byte.
    void readsPendingLogAndWritesNothing()
    {
        if (TestEnv::onServer()) QSKIP("a file's own case: the server database is no file");
        Database* db = env->db();
        // TRUNCATE empties the log first, and turning off automatic checkpoints keeps the
        // following delete in the log alone.
        db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db->exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        db->exec(QStringLiteral("DELETE FROM Finans WHERE OdemeMiktari = 2000000"));
        const QString wal = env->dbPath() + QStringLiteral("-wal");
        // The delete must really sit in the log for this test to mean anything.
        QVERIFY(QFileInfo(wal).size() > 0);
        const QByteArray mainBefore = fileHash(env->dbPath()), walBefore = fileHash(wal);

        QVector<Finding> found = check();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().kind, Kind::FinanceLink);
        QCOMPARE(fileHash(env->dbPath()), mainBefore);
        QCOMPARE(fileHash(wal), walBefore);

        // the change is in the log alone: the file without it is still sound
        const QString alone = env->dir() + QStringLiteral("/yalniz.mdb");
        QVERIFY(QFile::copy(env->dbPath(), alone));
        // The main file copied without its log has no finding, so the finding above could only
        // have come from the log.
        const QVector<Finding> before = DbCheck::run(alone);
        QVERIFY2(before.isEmpty(), qPrintable(describe(before)));

        // the same files left behind by a killed program (no clean close, no shared-memory file)
        const QString copy = env->dir() + QStringLiteral("/kopya.mdb");
        QVERIFY(QFile::copy(env->dbPath(), copy));
        // A main file and its log copied with no shared-memory file, as a killed program leaves
        // them.
        QVERIFY(QFile::copy(wal, copy + QStringLiteral("-wal")));
        const QByteArray copyMain = fileHash(copy), copyWal = fileHash(copy + QStringLiteral("-wal"));
        found = DbCheck::run(copy);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().kind, Kind::FinanceLink);
        QCOMPARE(fileHash(copy), copyMain);
        QCOMPARE(fileHash(copy + QStringLiteral("-wal")), copyWal);
        // The check must read the log without creating the shared-memory file SQLite normally
        // makes beside a database in log mode.
        QVERIFY(!QFile::exists(copy + QStringLiteral("-shm")));   // nothing new beside the file
    }

    // A closed database, copied into a folder of its own: after the check the folder holds the
    // file alone, unchanged (no log, no shared-memory file).
    void theCheckWritesNothingBesideTheFile()
    {
        if (TestEnv::onServer()) QSKIP("a file's own case: the server database is no file");
        // Moves everything into the main file so the copy alone is complete.
        env->db()->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("yedek.mdb"));
        QVERIFY(QFile::copy(env->dbPath(), copy));
        const QByteArray before = fileHash(copy);
        const QVector<Finding> found = DbCheck::run(copy);
        QVERIFY2(found.isEmpty(), qPrintable(describe(found)));
        // Hidden files are listed too, so a log or shared-memory file left behind would show up
        // here.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("yedek.mdb")});
        QCOMPARE(fileHash(copy), before);
    }

    // A backup on a write-protected medium: a sound file in a folder nobody may write is checked
    // like any other, with or without the log a killed program left beside it.
    void aFileInAFolderNobodyMayWriteIsChecked_data()
    {
        QTest::addColumn<bool>("withLog");
        QTest::newRow("file alone") << false;
        QTest::newRow("with a log left behind") << true;
    }
    void aFileInAFolderNobodyMayWriteIsChecked()
    {
        if (TestEnv::onServer()) QSKIP("a file's own case: the server database is no file");
        QFETCH(bool, withLog);
#ifdef Q_OS_WIN
        QSKIP("a write-protected folder under wine is written anyway when wine runs as root");
#else
        // Running as root would let the check write into the read-only folder, so the test would
        // prove nothing.
        if (::geteuid() == 0) QSKIP("the superuser writes into any folder: a write-protected folder can't be made here");
#endif
        Database* db = env->db();
        // The copy must hold every change before the optional log is made below.
        db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("yedek.mdb"));
        QVERIFY(QFile::copy(env->dbPath(), copy));
        if (withLog) {
            db->exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
            // This delete goes only into the log copied next; the main file copied above still has
            // the Finans row.
            db->exec(QStringLiteral("DELETE FROM Finans WHERE OdemeMiktari = 2000000"));
            QVERIFY(QFile::copy(env->dbPath() + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
        }
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
        // Files first, then the folder: once the folder is made read-only its files can no longer
        // be changed.
        for (const QString& f : QDir(folder.path()).entryList(QDir::Files)) QFile::setPermissions(folder.filePath(f), readOnly);
        // Read and execute only on the folder: its files can be opened, but nothing can be created
        // in it.
        QVERIFY(QFile::setPermissions(folder.path(), readOnly | QFile::ExeOwner | QFile::ExeUser));
        QVector<Finding> found;
        QString error;
        // Any AppError is caught as text so the folder's permissions are restored before any check
        // can return.
        try {
            found = DbCheck::run(copy);
        } catch (const AppError& e) {
            error = e.text();
        }
        // Write is given back to the owner before the QVERIFYs below, so QTemporaryDir can remove
        // the folder even when a check fails.
        QFile::setPermissions(folder.path(), readOnly | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeUser);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        if (withLog) {
            // The one finding comes from the delete that sits only in the copied log.
            QCOMPARE(found.size(), 1);   // what the log holds was read
            QCOMPARE(found.first().kind, Kind::FinanceLink);
        } else {
            QVERIFY2(found.isEmpty(), qPrintable(describe(found)));
        }
    }

    void commandLine()
    {
        // VELDORAN_DB_TOOL is a macro holding the tool's path.
        const QString tool = QStringLiteral(VELDORAN_DB_TOOL);
        QProcess p;
        p.start(tool, {QStringLiteral("check"), env->dbPath()});
        QVERIFY(p.waitForFinished(60000));
        // A sound database gives exit code 0 and prints only DbCheck::cleanText().
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed(), DbCheck::cleanText());

        // The raised balance flags AYŞE KAYA; deleting 7000001's movement leaves that receipt
        // without its movement and makes AHMET YILMAZ's balance disagree with his movements too.
        plant(QStringLiteral("UPDATE Musteriler SET ToplamBorc = ToplamBorc + 10000 WHERE AdiSoyadi='AYŞE KAYA'; "
                                              "DELETE FROM cariHareketleri WHERE SatisNo='7000001'"));
        const QVector<Finding> expected = check();
        QCOMPARE(expected.size(), 3);   // two balances, one receipt without its movement
        // The tool runs with --hizli, yet its lines must match the Full findings above text for
        // text and in order.
        p.start(tool, {QStringLiteral("check"), QStringLiteral("--hizli"), env->dbPath()});
        QVERIFY(p.waitForFinished(60000));
        // Exit code 1 means findings: each on its own line of standard output, with the count on
        // standard error.
        QCOMPARE(p.exitCode(), 1);
        QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList want;
        for (const Finding& f : expected) want << f.text;
        QCOMPARE(lines, want);
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("3 sorun bulundu")));

        p.start(tool, {QStringLiteral("check"), env->dir() + QStringLiteral("/yok.mdb")});
        QVERIFY(p.waitForFinished(60000));
        // A missing file gives exit code 2 with the error on standard error, not findings.
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("Veritabanı dosyası bulunamadı")));

        // No database argument gives exit code 2 and the usage text.
        p.start(tool, {QStringLiteral("check")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("kullanım: veldoran-db")));
    }
};

// QTEST_MAIN creates the application object before the tests open any window.
QTEST_MAIN(TestDbCheck)
#include "test_dbcheck.moc"
