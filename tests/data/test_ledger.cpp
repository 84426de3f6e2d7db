/*
 * Exercises the Ledger postings against a fresh test database, checking receipts, movements, cash
 * rows and customer balances after each posting. The `purchase` and `cash` helpers build postings
 * whose money fields are whole liras scaled by `kTl` units. `offBalances` recomputes every
 * customer's balance from their movements so a test can compare it with the stored total. Most
 * tests take a `Rows::dump` before a posting and compare it afterwards to prove that a refused or
 * failed posting stored nothing. Extra connections opened with `Database::open` on the same file
 * play other desks, so the tests can check conflict refusals and random interleaving.
 */
#include "Fixture.h"
#include "Rows.h"
#include "data/DbCheck.h"
#include "data/Ledger.h"
#include "data/Settings.h"
#include "platform/Clock.h"
#include <QRandomGenerator>
#include <QtTest>

// The postings themselves, with several desks (connections) on one file.
class TestLedger : public QObject {
    Q_OBJECT
    static constexpr qint64 kTl = 10000;

    // Builds a purchase of `liras` whole liras, so 1000 gives 1000 * 10000 = 10,000,000 units;
    // quantity and yield are fixed at 100 and 50 liras' worth of units, and the moment is the
    // current clock.
    static Ledger::Purchase purchase(const QString& name, const QString& phone, qint64 liras)
    {
        Ledger::Purchase p;
        p.name = name;
        p.phone = phone;
        p.amount = Money::fromUnits(liras * kTl);
        p.quantity = Money::fromUnits(100 * kTl);
        p.yield = Money::fromUnits(50 * kTl);
        p.at = Clock::now();
        return p;
    }
    // Builds a cash posting for a customer number with a fixed customer name and the "Nakit" type;
    // the discount defaults to zero and is scaled by `kTl` like the amount.
    static Ledger::CashPosting cash(Ledger::Cash kind, qint64 customer, qint64 liras, qint64 discountLiras = 0)
    {
        Ledger::CashPosting c;
        c.kind = kind;
        c.customerNo = customer;
        c.customerName = QStringLiteral("X");
        c.type = QStringLiteral("Nakit");
        c.amount = Money::fromUnits(liras * kTl);
        c.discount = Money::fromUnits(discountLiras * kTl);
        c.at = Clock::now();
        return c;
    }
    // Customers whose balance differs from the effect of their movements.
    static QStringList offBalances(Database* db)
    {
        // Collects one line per mismatching customer, so an empty list means every balance agrees
        // with its movements.
        QStringList off;
        // A purchase movement adds its Alacak, a collection subtracts its Alacak, and every other
        // movement adds its Borc. Movements are matched on the customer number in text form, and a
        // customer with no movements is expected to have a total of zero.
        Statement st(db, QStringLiteral(
            "SELECT m.MusteriNo, ifnull(m.ToplamBorc,0), ifnull((SELECT sum(CASE HareketTipi WHEN 'FINDIK ALIMI' THEN ifnull(Alacak,0) "
            "WHEN 'Tahsilat' THEN -ifnull(Alacak,0) ELSE ifnull(Borc,0) END) FROM cariHareketleri c WHERE c.MusteriNo = CAST(m.MusteriNo AS TEXT)),0) "
            "FROM Musteriler m"));
        // Each mismatch reads as "customer: stored != computed" so a failing step shows the
        // numbers.
        while (st.step())
            if (st.integer(1) != st.integer(2)) off << QStringLiteral("%1: %2 != %3").arg(st.integer(0)).arg(st.integer(1)).arg(st.integer(2));
        return off;
    }

private slots:
    // The stored form of a moment, both ways, as the general date formatter and parser give it.
    void momentsStoredAndReadBack_data()
    {
        // Each row gives a text and whether it names a real moment; the test compares the parser's
        // result with the general Qt parser on the first 19 characters.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a save") << "2026-12-12 10:00:00" << true;
        QTest::newRow("last second of a year") << "2026-12-31 23:59:59" << true;
        QTest::newRow("leap day") << "2028-02-29 07:08:09" << true;
        QTest::newRow("early year") << "0999-01-01 00:00:00" << true;
        QTest::newRow("no leap day") << "2027-02-29 07:08:09" << false;
        QTest::newRow("hour 24") << "2026-12-12 24:00:00" << false;
        QTest::newRow("date only") << "2026-12-12" << false;
        QTest::newRow("letters") << "2026-1a-12 10:00:00" << false;
        QTest::newRow("empty") << "" << false;
        // Only the first 19 characters count, so the fraction is dropped and the moment equals
        // 10:00:00 exactly.
        QTest::newRow("fractions of a second") << "2026-12-12 10:00:00.250" << true;
        // A 'T' between date and time is read as if it were the space of the stored form.
        QTest::newRow("ISO separator") << "2026-12-12T10:00:00" << true;
    }
    void momentsStoredAndReadBack()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        const QDateTime at = StoredMoment::parse(text);
        QCOMPARE(at.isValid(), valid);
        // The stored form the text should reduce to: "2026-12-12T10:00:00" and "2026-12-12
        // 10:00:00.250" both become "2026-12-12 10:00:00".
        const QString plain = text.left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
        // Invalid texts must also give the same result as the general parser, not merely some
        // invalid value.
        QCOMPARE(at, QDateTime::fromString(plain, format));
        // Writing a moment back must match the general formatter for valid and invalid moments
        // alike.
        QCOMPARE(StoredMoment::text(at), at.toString(format));
        // For valid input the round trip gives the plain 19-character form, without fraction or
        // 'T'.
        if (valid) QCOMPARE(StoredMoment::text(at), plain);
    }

    void purchaseStoresReceiptMovementAndBalance()
    {
        // Each test opens its own environment, so receipt numbering starts again from the first
        // number.
        TestEnv env;
        Ledger l(env.db());
        const auto a = l.savePurchase(purchase(QStringLiteral("AHMET YILMAZ"), QStringLiteral("05320000001"), 1000));
        // The first purchase under this name and phone creates the customer.
        QVERIFY(a.newCustomer);
        // On a fresh file the first receipt gets number 7000001, and the next one gets 7000002.
        QCOMPARE(a.receiptNo, qint64(7000001));
        // the same name in other letter cases is the same customer; the views of this connection
        // learn of the save
        const quint64 seen = env.db()->generation();
        // The lower-case spelling with a dotless ı folds to the same upper-case name, so no second
        // customer is created.
        const auto b = l.savePurchase(purchase(QStringLiteral("ahmet yılmaz"), QStringLiteral("05320000001"), 250));
        QVERIFY(env.db()->generation() > seen);
        // The receipt row carries the customer number that the posting reports.
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT MusteriNo FROM uretim_hizmet WHERE HizmetNo=7000002")).toLongLong(), b.customerNo);
        QVERIFY(!b.newCustomer);
        QCOMPARE(b.customerNo, a.customerNo);
        QCOMPARE(b.receiptNo, qint64(7000002));
        // Purchases make the balance negative: 1000 + 250 liras gives -1250 * 10000 units.
        QCOMPARE(b.balance.units(), -1250 * kTl);
        Rows rows(env.db());
        QCOMPARE(rows.balance(a.customerNo), -1250 * kTl);
        // The movement row of the second receipt stores the running balance after that receipt.
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT Bakiye FROM cariHareketleri WHERE SatisNo='7000002'")).toLongLong(), -1250 * kTl);
        QVERIFY(offBalances(env.db()).isEmpty());
        // The file-level check must find nothing after ordinary purchases.
        QVERIFY(DbCheck::run(env.dbPath()).isEmpty());

        // lines go in under the receipt's number and moment; a cancel leaves them with the number
        auto p = purchase(QStringLiteral("AHMET YILMAZ"), QStringLiteral("05320000001"), 96);
        // The lines must add up to the receipt amount: FINDIK 2 × 50 = 100 liras, plus a STOPAJ of
        // -4, gives the 96 liras of the purchase. Default Money leaves quantity and price empty on
        // the deduction line.
        p.lines = {{QStringLiteral("FINDIK"), Money::fromUnits(2 * kTl), Money::fromUnits(50 * kTl), Money::fromUnits(100 * kTl)},
                   {QStringLiteral("STOPAJ"), Money(), Money(), Money::fromUnits(-4 * kTl)}};
        const auto c = l.savePurchase(p);
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmette_islemler WHERE HizmetNo=?"), {c.receiptNo}).toInt(), 2);
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT sum(tutar) FROM uretim_hizmette_islemler WHERE HizmetNo=?"), {c.receiptNo}).toLongLong(), 96 * kTl);
        // The price column keeps the line's price in units: 50 liras gives 500,000.
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT fiyat FROM uretim_hizmette_islemler WHERE IslemAdi='FINDIK'")).toLongLong(), 50 * kTl);
        // Cancelling takes the receipt's internal key (islemID), not its printed receipt number.
        const qint64 key = env.db()->scalar(QStringLiteral("SELECT islemID FROM uretim_hizmet WHERE HizmetNo=?"), {c.receiptNo}).toLongLong();
        l.cancelReceipt(key, Clock::now());
        // The lines stay after the cancel, still under the receipt number.
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmette_islemler WHERE HizmetNo=?"), {c.receiptNo}).toInt(), 2);
        // The cancel takes the 96 liras back out, so the balance returns to -1250 liras.
        QCOMPARE(rows.balance(a.customerNo), -1250 * kTl);
    }

    // A failure at any write of a posting leaves the file exactly as it was.
    void failureAtAnyStepStoresNothing_data()
    {
        // Each row names a posting kind and the start of the SQL write that is made to fail.
        QTest::addColumn<QString>("posting");
        QTest::addColumn<QString>("failingSql");
        QTest::newRow("purchase: receipt") << "purchase" << "INSERT INTO \"uretim_hizmet\"";
        QTest::newRow("purchase: movement") << "purchase" << "INSERT INTO \"cariHareketleri\"";
        QTest::newRow("purchase: lines") << "purchase" << "INSERT INTO \"uretim_hizmette_islemler\"";
        QTest::newRow("cancel: balance") << "cancel" << "UPDATE \"Musteriler\"";
        QTest::newRow("cancel: receipt") << "cancel" << "DELETE FROM \"uretim_hizmet\"";
        QTest::newRow("collection: movement") << "collection" << "INSERT INTO \"cariHareketleri\"";
        QTest::newRow("delete cash: Finans") << "deletecash" << "DELETE FROM \"Finans\"";
        QTest::newRow("statement cancel: movement") << "stmtcancel" << "DELETE FROM \"cariHareketleri\"";
        QTest::newRow("rename: cancelled receipts") << "rename" << "UPDATE \"uretim_hizmet_iptal\"";
    }
    void failureAtAnyStepStoresNothing()
    {
        QFETCH(QString, posting);
        QFETCH(QString, failingSql);
        TestEnv env;
        Ledger l(env.db());
        // Sets up a purchase and a collection with a 5-lira discount, so every posting kind below
        // has rows to act on.
        const auto p = l.savePurchase(purchase(QStringLiteral("AHMET YILMAZ"), QStringLiteral("05320000001"), 1000));
        const auto c = l.postCash(cash(Ledger::Cash::Collection, p.customerNo, 100, 5));
        // The collection's movement number, used by the delete-cash and statement-cancel rows.
        const qint64 mv = env.db()->scalar(QStringLiteral("SELECT no FROM cariHareketleri WHERE HareketTipi='Tahsilat'")).toLongLong();
        Rows rows(env.db());
        const QStringList before = rows.dump();
        // From here on, the write whose SQL starts with the given text fails inside the posting.
        Database::setFailingWrite(failingSql);
        auto run = [&] {
            if (posting == QLatin1String("purchase")) {
                auto withLines = purchase(QStringLiteral("AHMET YILMAZ"), QStringLiteral("05320000001"), 7);
                // Gross 100 × 1 = 100 liras less a 93-lira deduction equals the 7-lira purchase
                // amount, so the lines match the receipt.
                withLines.lines = {{QStringLiteral("BRÜT"), Money::fromUnits(100 * kTl), Money::fromUnits(kTl), Money::fromUnits(100 * kTl)},
                                   {QStringLiteral("KESİNTİ"), Money(), Money(), Money::fromUnits(-93 * kTl)}};
                l.savePurchase(withLines);
            }
            else if (posting == QLatin1String("cancel")) l.cancelReceipt(1, Clock::now());
            else if (posting == QLatin1String("collection")) l.postCash(cash(Ledger::Cash::Collection, p.customerNo, 1));
            else if (posting == QLatin1String("deletecash")) l.deleteCash(Ledger::Cash::Collection, c.finansNo, mv);
            else if (posting == QLatin1String("stmtcancel")) l.cancelMovement(mv, Clock::now());
            else l.updateCustomer(p.customerNo, {QStringLiteral("YENİ AD"), QStringLiteral("05320000009"), QString(), QString()});
        };
        // Each posting must surface the failure as a DbError rather than stopping quietly.
        QVERIFY_THROWS_EXCEPTION(DbError, run());
        // The failing write is process-wide state, so it is cleared before reading back and before
        // the next data row.
        Database::setFailingWrite(QString());
        // Every table must be row-for-row as it was before the failed posting.
        QCOMPARE(rows.dump(), before);
    }

    // What another desk already did is refused with its own words, and nothing is stored.
    void conflictsAreRefused()
    {
        TestEnv env;
        // A second connection on the same file stands for another desk.
        auto otherDb = Database::open(env.dbPath());
        Ledger here(env.db()), there(otherDb.get());
        const auto p = here.savePurchase(purchase(QStringLiteral("AHMET YILMAZ"), QStringLiteral("05320000001"), 1000));
        const qint64 key = env.db()->scalar(QStringLiteral("SELECT islemID FROM uretim_hizmet")).toLongLong();
        const auto c = here.postCash(cash(Ledger::Cash::Payment, p.customerNo, 300));
        // The payment's movement number, which the other desk then removes along with its cash
        // row.
        const qint64 mv = env.db()->scalar(QStringLiteral("SELECT no FROM cariHareketleri WHERE HareketTipi='Ödeme'")).toLongLong();

        // The other desk cancels the receipt and deletes the payment first, so this desk's view is
        // stale.
        there.cancelReceipt(key, Clock::now());
        there.deleteCash(Ledger::Cash::Payment, c.finansNo, mv);
        Rows rows(env.db());
        const QStringList after = rows.dump();
        // A second cancel of the same receipt must be refused with a message that names the other
        // desk.
        try {
            here.cancelReceipt(key, Clock::now());
            QFAIL("cancelled twice");
        } catch (const LedgerConflict& e) {
            QVERIFY(e.text().contains(QStringLiteral("başka bir masada")));
        }
        // Every further action on the cancelled receipt or the deleted payment is refused as a
        // conflict, not run.
        QVERIFY_THROWS_EXCEPTION(LedgerConflict, here.markReceiptPaid(key));
        QVERIFY_THROWS_EXCEPTION(LedgerConflict, here.editCash(Ledger::Cash::Payment, c.finansNo, mv, QStringLiteral("Nakit"),
                                                               Money::fromUnits(kTl), QString(), Clock::now()));
        QVERIFY_THROWS_EXCEPTION(LedgerConflict, here.deleteCash(Ledger::Cash::Payment, c.finansNo, mv));
        QVERIFY_THROWS_EXCEPTION(LedgerConflict, here.cancelMovement(mv, Clock::now()));
        // The refused actions left every table as the other desk had left it.
        QCOMPARE(rows.dump(), after);
        // a customer whose balance another desk moved is not deleted
        there.postCash(cash(Ledger::Cash::Payment, p.customerNo, 5));
        QVERIFY_THROWS_EXCEPTION(LedgerConflict, here.deleteCustomer(p.customerNo));
        QCOMPARE(rows.count(QStringLiteral("Musteriler")), 1);
        // Only the 5-lira payment just posted is left, so these are its cash row and movement.
        const qint64 f = env.db()->scalar(QStringLiteral("SELECT FinansNo FROM Finans")).toLongLong();
        const qint64 m = env.db()->scalar(QStringLiteral("SELECT no FROM cariHareketleri")).toLongLong();
        there.deleteCash(Ledger::Cash::Payment, f, m);
        // With no cash left, the other desk can delete the customer.
        there.deleteCustomer(p.customerNo);
        const QStringList gone = rows.dump();
        // Actions on the deleted customer, and deleting an expense that does not exist, are
        // refused as conflicts.
        QVERIFY_THROWS_EXCEPTION(LedgerConflict, here.postCash(cash(Ledger::Cash::Collection, p.customerNo, 1)));
        QVERIFY_THROWS_EXCEPTION(LedgerConflict, here.setBlacklisted(p.customerNo, true));
        QVERIFY_THROWS_EXCEPTION(LedgerConflict, here.updateCustomer(p.customerNo, {QStringLiteral("B"), QStringLiteral("05320000002"), QString(), QString()}));
        QVERIFY_THROWS_EXCEPTION(LedgerConflict, here.deleteExpense(999));
        QCOMPARE(rows.dump(), gone);
        QCOMPARE(rows.count(QStringLiteral("Musteriler")), 0);
        // The cancelled copy of the receipt stays after its customer is deleted.
        QCOMPARE(rows.count(QStringLiteral("uretim_hizmet_iptal")), 1);
    }

    // A cancelled copy is unique by receipt number, even when written past the service.
    void cancelledCopyIsUnique()
    {
        TestEnv env;
        // Written straight through the connection, not through Ledger, to show that the schema
        // itself enforces uniqueness.
        env.db()->exec(QStringLiteral("INSERT INTO uretim_hizmet_iptal (HizmetNo) VALUES (7000001)"));
        // A second copy with the same receipt number is rejected by the database.
        QVERIFY_THROWS_EXCEPTION(DbError, env.db()->exec(QStringLiteral("INSERT INTO uretim_hizmet_iptal (HizmetNo) VALUES (7000001)")));
    }

    // A text longer than its column is refused by the posting before it writes, naming the column
    // and both lengths, on either engine; nothing is stored.
    void tooLongTextsNamedBeforeAnythingIsStored_data()
    {
        QTest::addColumn<QString>("posting");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("message");
        // The row name doubles as the posting key. The expected message names the column, its
        // limit and the given length, so a 300-character name in AdiSoyadi reports 50 and 300.
        auto row = [](const char* posting, int length, const char* column, int limit) {
            QTest::newRow(posting) << QString::fromLatin1(posting) << length
                                   << QStringLiteral("'%1' alanına en fazla %2 karakter girilebilir; girilen %3 karakter.")
                                          .arg(QLatin1String(column)).arg(limit).arg(length);
        };
        row("purchase name", 300, "AdiSoyadi", 50);
        // A name just one over the limit is refused even when the phone already belongs to an
        // existing customer.
        row("purchase name of a known phone", 51, "AdiSoyadi", 50);
        row("purchase phone", 31, "TelefonNumarasi", 30);
        row("purchase note", 300, "SiparisNotu", 255);
        row("customer added", 51, "AdiSoyadi", 50);
        row("customer changed", 256, "Aciklama", 255);
        row("customer address", 400, "FaturaAdresi", 255);
        row("collection name", 256, "MusteriAdi", 255);
        row("collection edited type", 256, "islemTipi", 255);
        row("expense name", 256, "GiderAdi", 255);
        row("expense note", 300, "GiderAciklamasi", 255);
        row("import", 80, "AdiSoyadi", 50);
    }
    void tooLongTextsNamedBeforeAnythingIsStored()
    {
        QFETCH(QString, posting);
        QFETCH(int, length);
        QFETCH(QString, message);
        TestEnv env;
        Ledger l(env.db());
        Rows rows(env.db());
        // A customer made directly with a zero balance, whose name and phone the postings below
        // reuse or collide with.
        const qint64 c = rows.customer(QStringLiteral("ALİ"), QStringLiteral("05320000001"), 0);
        // One collection gives a cash row and a movement for the edited-type case.
        l.postCash(cash(Ledger::Cash::Collection, c, 5));
        const qint64 finans = env.db()->scalar(QStringLiteral("SELECT FinansNo FROM Finans")).toLongLong();
        const qint64 movement = env.db()->scalar(QStringLiteral("SELECT no FROM cariHareketleri")).toLongLong();
        // The text of the row's length, made of 'X'.
        const QString longText(length, QLatin1Char('X'));
        const QStringList before = rows.dump();
        QString shown;
        try {
            if (posting == QLatin1String("purchase name")) {
                l.savePurchase(purchase(longText, QStringLiteral("05320000009"), 10));
            } else if (posting == QLatin1String("purchase name of a known phone")) {
                l.savePurchase(purchase(longText, QStringLiteral("05320000001"), 10));
            } else if (posting == QLatin1String("purchase phone")) {
                // The phone is "05" followed by ones up to the given length, so 31 gives one
                // character over the limit of 30.
                l.savePurchase(purchase(QStringLiteral("VELİ"), QStringLiteral("05") + QString(length - 2, QLatin1Char('1')), 10));
            } else if (posting == QLatin1String("purchase note")) {
                auto p = purchase(QStringLiteral("ALİ"), QStringLiteral("05320000001"), 10);
                p.note = longText;
                l.savePurchase(p);
            } else if (posting == QLatin1String("customer added")) {
                l.addCustomer({longText, QStringLiteral("05320000002"), QString(), QString(), std::nullopt});
            } else if (posting == QLatin1String("customer changed")) {
                l.updateCustomer(c, {QStringLiteral("ALİ"), QStringLiteral("05320000001"), QString(), longText, std::nullopt});
            } else if (posting == QLatin1String("customer address")) {
                l.updateCustomer(c, {QStringLiteral("ALİ"), QStringLiteral("05320000001"), longText, QString(), std::nullopt});
            } else if (posting == QLatin1String("collection name")) {
                auto p = cash(Ledger::Cash::Collection, c, 5);
                p.customerName = longText;
                l.postCash(p);
            } else if (posting == QLatin1String("collection edited type")) {
                l.editCash(Ledger::Cash::Collection, finans, movement, longText, Money::fromUnits(7 * kTl), QString(), Clock::now());
            } else if (posting == QLatin1String("expense name")) {
                l.addExpense(longText, QStringLiteral("yakıt"), Money::fromUnits(kTl), Clock::now());
            } else if (posting == QLatin1String("expense note")) {
                l.addExpense(QStringLiteral("YAKIT"), longText, Money::fromUnits(kTl), Clock::now());
            } else if (posting == QLatin1String("import")) {
                l.importCustomers({{longText, QStringLiteral("05320000003")}});
            } else {
                QFAIL("unknown posting");
            }
        } catch (const DbError& e) {
            shown = e.text();
        }
        QCOMPARE(shown, message);
        // The refusal comes before any write, so no table changed.
        QCOMPARE(rows.dump(), before);
    }

    // A balance that would leave the money range, and a note that would not fit its column once
    // the discount and a later cancel are written in front of it, are refused before anything is stored.
    void outOfRangeAndLongNotesRefused()
    {
        TestEnv env;
        Ledger l(env.db());
        Rows rows(env.db());
        // The customer starts one lira below the largest money value.
        const qint64 c = rows.customer(QStringLiteral("A"), QStringLiteral("05320000001"), Money::kMaxUnits - kTl);
        const QStringList before = rows.dump();
        // A 2-lira payment would carry the balance past the money range, so it is refused as a
        // ConvertError.
        QVERIFY_THROWS_EXCEPTION(ConvertError, l.postCash(cash(Ledger::Cash::Payment, c, 2)));
        // A huge discount with a note one character over the limit is refused before writing.
        auto p = cash(Ledger::Cash::Collection, c, 1, 99999999);
        p.note = QString(Ledger::noteLimit() + 1, QLatin1Char('n'));
        QVERIFY_THROWS_EXCEPTION(AppError, l.postCash(p));
        QCOMPARE(rows.dump(), before);
        // the longest note takes the longest discount and a cancel, and the cancel keeps it whole
        p.note = QString(Ledger::noteLimit(), QLatin1Char('n'));
        p.amount = Money::fromUnits(kTl);
        p.discount = Money::fromUnits(Money::kMaxUnits - 2 * kTl);
        l.postCash(p);
        const qint64 mv = env.db()->scalar(QStringLiteral("SELECT no FROM cariHareketleri")).toLongLong();
        // Cancelling writes its own words in front of the note, which must still be kept whole at
        // the end.
        l.cancelMovement(mv, Clock::now());
        QVERIFY(env.db()->scalar(QStringLiteral("SELECT Aciklama FROM Finans")).toString().endsWith(p.note));
        // and fills the 255 characters of the column exactly, no more, which the column itself holds
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT length(Aciklama) FROM Finans")).toInt(), 255);
        // The column itself rejects 256 characters and accepts 255.
        QVERIFY_THROWS_EXCEPTION(DbError, env.db()->exec(QStringLiteral("UPDATE Finans SET Aciklama=?"), {QString(256, QLatin1Char('n'))}));
        env.db()->exec(QStringLiteral("UPDATE Finans SET Aciklama=?"), {QString(255, QLatin1Char('n'))});
    }

    // Three desks interleave random postings on one file; after every step every balance equals
    // its movements, no receipt is cancelled twice, and the check finds nothing at the end.
    void threeDesksKeepTheBooks()
    {
        TestEnv env;
        // Three desks: the environment's own connection plus two more opened on the same file.
        std::vector<std::unique_ptr<Database>> conns;
        conns.push_back(Database::open(env.dbPath()));
        conns.push_back(Database::open(env.dbPath()));
        std::vector<std::unique_ptr<Ledger>> desks;
        desks.push_back(std::make_unique<Ledger>(env.db()));
        for (auto& c : conns) desks.push_back(std::make_unique<Ledger>(c.get()));
        // A fixed seed makes the sequence of postings the same on every run.
        QRandomGenerator r(20261213u);
        int conflicts = 0, done = 0;
        for (int step = 0; step < 400; ++step) {
            Ledger& d = *desks[r.bounded(3)];
            Database* db = d.database();
            // Four producers, each with a phone ending in its own digit, so desks keep hitting the
            // same customers.
            const int who = r.bounded(4);
            const QString name = QStringLiteral("ÜRETİCİ %1").arg(who);
            const QString phone = QStringLiteral("0532000000%1").arg(who);
            // Zero means no customer has this phone yet; cash postings are skipped until a
            // purchase creates one.
            const qint64 cust = db->scalar(QStringLiteral("SELECT MusteriNo FROM Musteriler WHERE TelefonNumarasi=?"), {phone}).toLongLong();
            // what a desk's window may still show: a row another desk may have removed since
            auto anyRow = [&](const QString& sql) { return db->scalar(sql + QStringLiteral(" ORDER BY random() LIMIT 1")).toLongLong(); };
            try {
                // Eight equally likely choices, two of them purchases, so purchases come twice as
                // often as each other kind.
                switch (r.bounded(8)) {
                case 0: case 1: d.savePurchase(purchase(name, phone, 1 + r.bounded(5000))); break;
                case 2: if (cust) d.postCash(cash(Ledger::Cash::Collection, cust, 1 + r.bounded(900), r.bounded(3))); break;
                case 3: if (cust) d.postCash(cash(Ledger::Cash::Payment, cust, 1 + r.bounded(900))); break;
                case 4: { const qint64 k = anyRow(QStringLiteral("SELECT islemID FROM uretim_hizmet")); if (k) d.cancelReceipt(k, Clock::now()); break; }
                case 5: {
                    const qint64 mv = anyRow(QStringLiteral("SELECT no FROM cariHareketleri WHERE HareketTipi='Tahsilat'"));
                    // The collection movement's SatisNo serves as its cash row number for the
                    // edit.
                    const qint64 f = db->scalar(QStringLiteral("SELECT SatisNo FROM cariHareketleri WHERE no=?"), {mv}).toLongLong();
                    if (mv) d.editCash(Ledger::Cash::Collection, f, mv, QStringLiteral("Çek"), Money::fromUnits((1 + r.bounded(900)) * kTl), QString(), Clock::now());
                    break;
                }
                case 6: {
                    const qint64 mv = anyRow(QStringLiteral("SELECT no FROM cariHareketleri WHERE HareketTipi='Ödeme'"));
                    const qint64 f = db->scalar(QStringLiteral("SELECT SatisNo FROM cariHareketleri WHERE no=?"), {mv}).toLongLong();
                    if (mv) d.deleteCash(Ledger::Cash::Payment, f, mv);
                    break;
                }
                case 7: { const qint64 mv = anyRow(QStringLiteral("SELECT no FROM cariHareketleri WHERE HareketTipi IN ('Tahsilat','Ödeme')")); if (mv) d.cancelMovement(mv, Clock::now()); break; }
                }
                ++done;
            } catch (const LedgerConflict&) {
                ++conflicts;
            }
            // Checked on the main connection after every step, whether or not the step succeeded
            // or conflicted.
            const QStringList off = offBalances(env.db());
            QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(off.join(QStringLiteral(", ")))));
        }
        // At least 300 of the 400 steps must succeed, so the run cannot pass on conflicts alone.
        QVERIFY(done > 300);
        // Any duplicated receipt number among the cancelled copies would make this difference
        // positive.
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT count(*) - count(DISTINCT HizmetNo) FROM uretim_hizmet_iptal")).toInt(), 0);
        // Settings are flushed before the file-level check reads the database.
        Settings::flush();
        const auto findings = DbCheck::run(env.dbPath());
        QStringList texts;
        for (const auto& f : findings) texts << f.text;
        // On failure, every finding is printed on its own line.
        QVERIFY2(findings.isEmpty(), qPrintable(texts.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestLedger)
#include "test_ledger.moc"
