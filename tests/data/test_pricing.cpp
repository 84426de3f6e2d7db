/*
 * Tests the pricing code. Pricing::compute turns a day price, weight and randıman into a breakdown
 * whose receipt lines add up to the net, and forAmount rebuilds a breakdown from a typed net. The
 * tests also cover the round trip through receipt lines, TcKimlik checking and storage, the price
 * book's history and refusals, the upgrade of an older database file, and the check tool's receipt
 * audit. The helpers m and u let every expected figure be written as decimal-comma text and
 * compared as integer units. Each slot that takes a TestEnv works on its own database.
 */
#include "Fixture.h"
#include "data/DbCheck.h"
#include "data/Ledger.h"
#include "data/Pricing.h"
#include "platform/Clock.h"
#include <QtTest>
#include <sqlite3.h>

namespace {
// Parses decimal-comma text such as "2,48" into Money.
Money m(const char* text) { return Money::parse(QString::fromUtf8(text)); }
// Money in integer ten-thousandths, so "2,48" becomes 24800 and whole breakdowns compare exactly
// with no floating point.
qint64 u(const char* text) { return m(text).units(); }

// Builds a day price for the computing tests; its from time stays unset because compute does not
// read it.
Pricing::DayPrice price(const char* p, const char* step, QVector<Pricing::Deduction> cuts)
{
    Pricing::DayPrice d;
    d.price = m(p);
    // Empty step text picks defaultStep: "124" gives 2,48 a point. Any other text, "0" included,
    // is parsed as the step itself.
    d.step = QString::fromUtf8(step).isEmpty() ? Pricing::defaultStep(d.price) : m(step);
    d.deductions = std::move(cuts);
    return d;
}
} // namespace

class TestPricing : public QObject {
    Q_OBJECT
private slots:
    // Worked examples, the published ones among them; every figure compared in ten-thousandths.
    void computes_data()
    {
        // Inputs stay text and pass through Money::parse in the test body, so each row exercises
        // the same parsing as typed input.
        QTest::addColumn<QString>("priceText");
        QTest::addColumn<QString>("stepText");
        QTest::addColumn<QStringList>("rates");
        QTest::addColumn<QString>("kg");
        QTest::addColumn<QString>("yield");
        QTest::addColumn<qint64>("unit");
        QTest::addColumn<qint64>("gross");
        // One expected amount per deduction, in the order the rates are given.
        QTest::addColumn<QList<qint64>>("cuts");
        QTest::addColumn<qint64>("net");
        // market report: 124,00 at 50 with 4 % deductions gives 119,04 at 50 and 121,42 at 51 per kg
        QTest::newRow("124 at 50, 4 %") << "124" << "" << QStringList{"4"} << "1" << "50" << u("124") << u("124")
                                         << QList<qint64>{u("4,96")} << u("119,04");
        // 51 is one point above 50, so the unit price is 124 + 2,48 = 126,48; 4 % of it is 5,0592,
        // rounded to 5,06, leaving 121,42.
        QTest::newRow("124 at 51, 4 %") << "124" << "" << QStringList{"4"} << "1" << "51" << u("126,48") << u("126,48")
                                         << QList<qint64>{u("5,06")} << u("121,42");
        // 345,00 at 50 with 6,90 a point and 2,01 %: about 338 net
        QTest::newRow("345 at 50, 2,01 %") << "345" << "6,90" << QStringList{"2,01"} << "1" << "50" << u("345") << u("345")
                                            << QList<qint64>{u("6,93")} << u("338,07");
        // Two points below 50 gives 345 - 2 x 6,90 = 331,2; 2,01 % of that is 6,65712, rounded to
        // 6,66, which leaves 324,54.
        QTest::newRow("345 at 48, 2,01 %") << "345" << "6,90" << QStringList{"2,01"} << "1" << "48" << u("331,2") << u("331,2")
                                            << QList<qint64>{u("6,66")} << u("324,54");
        // fractional randıman: 1,75 points x 6,90 = 12,075 a kg, kept to the ten-thousandth
        QTest::newRow("fractional randıman") << "345" << "6,90" << QStringList{"2", "0,01"} << "100" << "51,75" << u("357,075")
                                              << u("35707,5") << QList<qint64>{u("714,15"), u("3,57")} << u("34989,78");
        // a large weighing: 12.345,5 kg at 52,5 randıman, three deductions each rounded alone
        QTest::newRow("12.345,5 kg") << "124" << "" << QStringList{"2", "1", "0,2"} << "12.345,5" << "52,5" << u("130,2")
                                     << u("1607384,1") << QList<qint64>{u("32147,68"), u("16073,84"), u("3214,77")} << u("1555947,81");
        // the usual three names at 0 %: the net is the gross
        QTest::newRow("deductions at 0") << "124" << "" << QStringList{"0", "0", "0"} << "250" << "50,5" << u("125,24")
                                         << u("31310") << QList<qint64>{0, 0, 0} << u("31310");
        // half a kuruş rounds away from zero: 0,5 kg x 1,01 = 0,505
        QTest::newRow("half kuruş") << "1,01" << "0" << QStringList{} << "0,5" << "50" << u("1,01") << u("0,51")
                                    << QList<qint64>{} << u("0,51");
        // below the base the step lowers the price
        QTest::newRow("below 50") << "124" << "" << QStringList{"4"} << "10" << "45" << u("111,6") << u("1116")
                                  << QList<qint64>{u("44,64")} << u("1071,36");
    }
    void computes()
    {
        QFETCH(QString, priceText);
        QFETCH(QString, stepText);
        QFETCH(QStringList, rates);
        QFETCH(QString, kg);
        QFETCH(QString, yield);
        QVector<Pricing::Deduction> cuts;
        // Names run K1, K2 and so on, because the size is read before each append.
        for (const QString& r : rates) cuts << Pricing::Deduction{QStringLiteral("K%1").arg(cuts.size() + 1), Money::parse(r)};
        const Pricing::DayPrice p = price(priceText.toUtf8().constData(), stepText.toUtf8().constData(), cuts);
        // The computed breakdown is checked field by field: unit price, gross, each deduction,
        // then net.
        const Pricing::Breakdown b = Pricing::compute(p, Money::parse(kg), Money::parse(yield));
        QTEST(b.unitPrice.units(), "unit");
        QTEST(b.gross.units(), "gross");
        QList<qint64> got;
        for (Money c : b.deducted) got << c.units();
        QTEST(got, "cuts");
        QTEST(b.net.units(), "net");
        // A computed breakdown must never carry the typed-over flag.
        QVERIFY(!b.typed);
        // the lines add up to the net, as the check tool expects
        qint64 sum = 0;
        // Summing every receipt line's amount must give back the net exactly, with no kuruş lost
        // to rounding.
        for (const Ledger::ReceiptLine& l : Pricing::receiptLines(b)) sum += l.amount.units();
        QCOMPARE(sum, b.net.units());
    }

    void defaultStepIsPriceOverFifty()
    {
        QCOMPARE(Pricing::defaultStep(m("124")).units(), u("2,48"));
        QCOMPARE(Pricing::defaultStep(m("345")).units(), u("6,90"));
        // 100,01 / 50 = 2,0002, rounded to the kuruş, so the step is 2,00.
        QCOMPARE(Pricing::defaultStep(m("100,01")).units(), u("2"));   // 2,0002 to the kuruş
    }

    // An amount typed over the computed one: the breakdown follows the typed net exactly.
    void typedNet_data()
    {
        QTest::addColumn<QString>("rates");
        QTest::addColumn<QString>("kg");
        QTest::addColumn<QString>("net");
        // Each row is a rate list separated by ';', a weight and a typed net; the price is fixed
        // at 124 and the randıman at 52.
        QTest::newRow("4 %, round") << "4" << "100" << "12000";
        QTest::newRow("2,01 %, odd kuruş") << "2,01" << "37,5" << "12345,67";
        QTest::newRow("three rates") << "2;1;0,2" << "1234" << "150000";
        QTest::newRow("no deductions") << "" << "10" << "999,99";
        QTest::newRow("rates at 0") << "0;0" << "10" << "1000";
    }
    void typedNet()
    {
        QFETCH(QString, rates);
        QFETCH(QString, kg);
        QFETCH(QString, net);
        QVector<Pricing::Deduction> cuts;
        // SkipEmptyParts turns the empty rate text into no deductions at all rather than one
        // unnamed zero rate.
        for (const QString& r : rates.split(QLatin1Char(';'), Qt::SkipEmptyParts)) cuts << Pricing::Deduction{QStringLiteral("K"), Money::parse(r)};
        const Pricing::DayPrice p = price("124", "", cuts);
        const Pricing::Breakdown b = Pricing::forAmount(p, Money::parse(kg), m("52"), Money::parse(net));
        QVERIFY(b.typed);
        // The typed net must be kept to the unit, not recomputed from the price.
        QCOMPARE(b.net.units(), Money::parse(net).units());
        QCOMPARE((b.gross - b.totalDeducted()).units(), Money::parse(net).units());
        // each deduction is its rate of the gross, to the kuruş (a gross that leaves the net exactly exists here)
        for (int i = 0; i < cuts.size(); ++i) QCOMPARE(b.deducted[i].units(), Pricing::percentOf(b.gross, cuts[i].rate).units());
        // Even with a typed net, the derived unit price must stay positive.
        QVERIFY(b.unitPrice.units() > 0);
        // the computed amount typed back is not "typed over"
        const Pricing::Breakdown c = Pricing::compute(p, Money::parse(kg), m("52"));
        QVERIFY(!Pricing::forAmount(p, Money::parse(kg), m("52"), c.net).typed);
    }

    void linesRoundTrip()
    {
        // Two named deductions at 2 % and 1 %, so the round trip can check both names and rates.
        const Pricing::DayPrice p = price("124", "", {{QStringLiteral("Gelir Vergisi Stopajı"), m("2")}, {QStringLiteral("Bağ-Kur Kesintisi"), m("1")}});
        const Pricing::Breakdown b = Pricing::compute(p, m("1250,5"), m("53"));
        QVector<Ledger::ReceiptLine> lines = Pricing::receiptLines(b);
        // a weight line without an amount, as the sack and tare lines are stored, is left out
        Ledger::ReceiptLine tare{QStringLiteral("DARA"), m("12"), Money(), Money()};
        tare.hasAmount = false;
        // Inserted between the money lines, so fromLines must skip it wherever it sits, not only
        // at the end.
        lines.insert(1, tare);
        const std::optional<Pricing::Breakdown> back = Pricing::fromLines(lines);
        QVERIFY(back.has_value());
        QCOMPARE(back->gross.units(), b.gross.units());
        QCOMPARE(back->net.units(), b.net.units());
        QCOMPARE(back->unitPrice.units(), b.unitPrice.units());
        // Only the two deduction lines come back as deductions; the tare line adds none.
        QCOMPARE(back->deductions.size(), 2);
        QCOMPARE(back->deductions[1].name, QStringLiteral("Bağ-Kur Kesintisi"));
        QCOMPARE(back->deductions[1].rate.units(), u("1"));
        QCOMPARE(back->deducted[0].units(), b.deducted[0].units());
        // Lines with no amount at all give no breakdown.
        QVERIFY(!Pricing::fromLines({tare}).has_value());
    }

    void tcKimlik_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("says");
        // The valid rows pass both checks; the invalid rows each expect a message naming the
        // failed rule: length, digits only, no leading 0, or the check digits.
        QTest::newRow("valid") << "10000000146" << true << "";
        QTest::newRow("valid 2") << "12345678950" << true << "";
        QTest::newRow("wrong tenth digit") << "10000000156" << false << "kontrol haneleri";
        QTest::newRow("wrong last digit") << "10000000147" << false << "kontrol haneleri";
        QTest::newRow("10 digits") << "1000000014" << false << "11 haneli";
        QTest::newRow("12 digits") << "100000001460" << false << "11 haneli";
        QTest::newRow("letters") << "1000000014A" << false << "rakam";
        QTest::newRow("starts with 0") << "01234567890" << false << "0 ile başlayamaz";
    }
    void tcKimlik()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QFETCH(QString, says);
        const QString problem = TcKimlik::problem(number);
        // An empty problem text means the number is accepted.
        QCOMPARE(problem.isEmpty(), valid);
        // For a refused number the message must contain the phrase for the rule it broke; the
        // message is printed on failure.
        QVERIFY2(problem.contains(says), qPrintable(problem));
    }

    void tcKimlikStoredWithTheCustomer()
    {
        TestEnv env;
        Ledger ledger(env.db());
        // The fifth field is the TC Kimlik number, stored with the new customer.
        Ledger::Customer c{QStringLiteral("ALİ"), QStringLiteral("05321234567"), QString(), QString(), QStringLiteral("10000000146")};
        const qint64 no = ledger.addCustomer(c);
        QCOMPARE(TcKimlik::of(env.db(), no), QStringLiteral("10000000146"));
        // a wrong number is refused and nothing of the update is stored
        c.name = QStringLiteral("ALİ VELİ");
        c.tcKimlik = QStringLiteral("10000000147");
        // The bad number makes the whole update throw AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, ledger.updateCustomer(no, c));
        // The name changed in the same call is still the old one, so the update was stored either
        // whole or not at all.
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT AdiSoyadi FROM Musteriler WHERE MusteriNo=?"), {no}).toString(), QStringLiteral("ALİ"));
        QCOMPARE(TcKimlik::of(env.db(), no), QStringLiteral("10000000146"));
        // unset keeps it, empty removes it
        c.tcKimlik.reset();
        ledger.updateCustomer(no, c);
        QCOMPARE(TcKimlik::of(env.db(), no), QStringLiteral("10000000146"));
        // A set but empty value deletes the stored number.
        c.tcKimlik = QString();
        ledger.updateCustomer(no, c);
        QCOMPARE(TcKimlik::of(env.db(), no), QString());
    }

    // The history: each moment sees the price in force then, with its own deductions.
    void priceInForceByMoment()
    {
        TestEnv env;
        Pricing::PriceBook book(env.db());
        // A price book with no entries has no price in force at any moment.
        QVERIFY(!book.inForceAt(TestEnv::fixedNow()).has_value());
        Pricing::DayPrice a = price("124", "", Pricing::usualDeductions());
        a.from = QDateTime(QDate(2026, 12, 1), QTime(8, 0));
        Pricing::DayPrice b = price("130", "2,5", {{QStringLiteral("Gelir Vergisi Stopajı"), m("2")}});
        b.from = QDateTime(QDate(2026, 12, 12), QTime(9, 30));
        // Each price is saved with its own from time, in chronological order.
        book.save(a, QStringLiteral("YÖNETİCİ"), a.from);
        book.save(b, QStringLiteral("YÖNETİCİ"), b.from);
        // One second before the second price starts, the first is still in force.
        const auto early = book.inForceAt(QDateTime(QDate(2026, 12, 12), QTime(9, 29, 59)));
        QVERIFY(early);
        QCOMPARE(early->price.units(), u("124"));
        QCOMPARE(early->step.units(), u("2,48"));
        // The first price carries all three of the usual deductions, in their usual order.
        QCOMPARE(early->deductions.size(), 3);
        QCOMPARE(early->deductions[2].name, QStringLiteral("Borsa Tescil Ücreti"));
        // At exactly its from time the new price is in force, so the start moment is inclusive.
        const auto late = book.inForceAt(QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
        QCOMPARE(late->price.units(), u("130"));
        QCOMPARE(late->deductions.size(), 1);
        QCOMPARE(late->deductions[0].rate.units(), u("2"));
        QCOMPARE(book.history().size(), 2);
        // History lists the newest price first.
        QCOMPARE(book.history().first().id, late->id);
    }

    void priceRefusals_data()
    {
        QTest::addColumn<QString>("priceText");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero price") << "0" << "1" << "A" << "50 randıman fiyatı sıfırdan büyük olmalı.";
        // 100,5 is above the allowed 0 to 100 range, and the message quotes the deduction's name.
        QTest::newRow("rate over 100") << "100" << "100,5" << "A" << "\"A\" kesintisinin oranı %0 ile %100 arasında olmalı.";
        QTest::newRow("rate of a named deduction") << "100" << "150" << "Gelir Vergisi Stopajı"
                                                   << "\"Gelir Vergisi Stopajı\" kesintisinin oranı %0 ile %100 arasında olmalı.";
        // A name containing "%1" must appear in the message exactly as typed and must not be
        // filled in like a placeholder.
        QTest::newRow("a name with a percent sign") << "100" << "101" << "Borsa %1 payı"
                                                    << "\"Borsa %1 payı\" kesintisinin oranı %0 ile %100 arasında olmalı.";
        // A single rate of 100 passes the range check, but deductions must total less than 100 %.
        QTest::newRow("rates reach 100") << "100" << "100" << "A" << "Kesintilerin toplamı %100'den küçük olmalı.";
        // A name of only a space counts as no name.
        QTest::newRow("no name") << "100" << "1" << " " << "Her kesintinin bir adı olmalı.";
    }
    void priceRefusals()
    {
        QFETCH(QString, priceText);
        QFETCH(QString, rate);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TestEnv env;
        Pricing::DayPrice p;
        p.price = Money::parse(priceText);
        // A zero step, so only the price, the rates and the names decide the refusal.
        p.step = Money();
        p.from = TestEnv::fixedNow();
        p.deductions = {{name, Money::parse(rate)}};
        QString shown;
        try {
            // If save does not throw, shown stays empty and the comparison below fails.
            Pricing::PriceBook(env.db()).save(p, QString(), p.from);
        } catch (const AppError& e) {
            shown = e.text();
        }
        QCOMPARE(shown, message);
        // A refused save must leave both the price table and its deductions table empty.
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT count(*) FROM GunlukFiyat")).toLongLong(), qint64(0));
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT count(*) FROM GunlukFiyatKesinti")).toLongLong(), qint64(0));
    }

    // A file of the previous layout gets the new tables when opened, and keeps its rows.
    void olderFileUpgradedOnOpen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("v4.db"));
        {
            auto db = Database::createAndOpen(path);
            Ledger(db.get()).addCustomer({QStringLiteral("ESKİ"), QStringLiteral("05320000000"), QString(), QString()});
        }
        {
            sqlite3* raw = nullptr;
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
            // Drops the three newer tables and sets user_version to 4, so the file looks like the
            // older layout.
            for (const char* sql : {"DROP TABLE GunlukFiyat", "DROP TABLE GunlukFiyatKesinti", "DROP TABLE MusteriKimlik",
                                    "PRAGMA user_version = 4"})
                QCOMPARE(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        }
        // the check tool does not call the missing new tables a fault of an older file
        for (const DbCheck::Finding& f : DbCheck::run(path)) QVERIFY2(f.kind != DbCheck::Kind::Layout, qPrintable(f.text));
        {
            auto db = Database::open(path);
            // Opening upgrades the file to the current schema version.
            QCOMPARE(db->scalar(QStringLiteral("PRAGMA user_version")).toLongLong(), qint64(Schema::version()));
            // The customer added before the downgrade survives the upgrade, and the new price
            // table starts empty.
            QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong(), qint64(1));
            QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM GunlukFiyat")).toLongLong(), qint64(0));
            // Customer 1, the one added before, can now store a TC Kimlik number in the recreated
            // table.
            Ledger(db.get()).updateCustomer(1, {QStringLiteral("ESKİ"), QStringLiteral("05320000000"), QString(), QString(), QStringLiteral("10000000146")});
            QCOMPARE(TcKimlik::of(db.get(), 1), QStringLiteral("10000000146"));
        }
        // After the upgrade the check tool finds nothing at all.
        QVERIFY(DbCheck::run(path).isEmpty());
    }

    // The check tool: a receipt whose money lines do not add up to its amount is named; weight
    // lines without an amount and receipts without lines are fine.
    void checkToolComparesLinesAndReceipt()
    {
        TestEnv env;
        Ledger ledger(env.db());
        const Pricing::DayPrice p = price("124", "", {{QStringLiteral("Gelir Vergisi Stopajı"), m("4")}});
        // 100 kg at 51 with one 4 % deduction, so the receipt has a single deduction line.
        const Pricing::Breakdown b = Pricing::compute(p, m("100"), m("51"));
        Ledger::Purchase pur;
        pur.name = QStringLiteral("ALİ");
        pur.phone = QStringLiteral("05321234567");
        pur.amount = b.net;
        pur.quantity = b.quantity;
        pur.yield = b.yield;
        pur.at = TestEnv::fixedNow();
        pur.lines = Pricing::receiptLines(b);
        // A weight-only line with no amount, which the check must not add into the sum.
        Ledger::ReceiptLine sack{QStringLiteral("ÇUVAL"), m("3"), Money(), Money()};
        sack.hasAmount = false;
        pur.lines << sack;
        const qint64 priced = ledger.savePurchase(pur).receiptNo;
        // A copy with no lines and a different amount; a receipt without lines must raise no
        // finding.
        Ledger::Purchase plain = pur;
        plain.lines.clear();
        plain.amount = m("500");
        ledger.savePurchase(plain);
        // Any finding on the untouched database fails the test with its text.
        for (const DbCheck::Finding& f : DbCheck::run(env.dbPath())) QFAIL(qPrintable(f.text));
        // The stored line amounts for the priced receipt must sum to the net.
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT sum(tutar) FROM uretim_hizmette_islemler WHERE HizmetNo=?"), {priced}).toLongLong(),
                 b.net.units());
        // a deduction line changed behind the program's back
        env.db()->exec(QStringLiteral("UPDATE uretim_hizmette_islemler SET tutar = tutar - 100 WHERE HizmetNo=? AND IslemAdi<>'FINDIK' AND tutar IS NOT NULL"),
                       {priced});
        // Taking 100 units (0,01) off the amount lines other than the FINDIK line must produce
        // exactly one finding.
        const QVector<DbCheck::Finding> found = DbCheck::run(env.dbPath());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].kind, DbCheck::Kind::ReceiptLines);
        // The finding names the receipt number and a difference of 0,01.
        QVERIFY2(found[0].text.contains(QString::number(priced)) && found[0].text.contains(QStringLiteral("fark 0,01")), qPrintable(found[0].text));
        // cancelled, the receipt keeps its lines and the check follows it there
        const qint64 key = env.db()->scalar(QStringLiteral("SELECT islemID FROM uretim_hizmet WHERE HizmetNo=?"), {priced}).toLongLong();
        // Cancelled one minute after the fixed test time.
        ledger.cancelReceipt(key, TestEnv::fixedNow().addSecs(60));
        const QVector<DbCheck::Finding> after = DbCheck::run(env.dbPath());
        QCOMPARE(after.size(), 1);
        // The cancelled receipt is still checked, and the finding says it is cancelled.
        QVERIFY2(after[0].text.contains(QStringLiteral("iptal")), qPrintable(after[0].text));
    }
};

// Generates main, which runs every private slot, with each _data slot feeding the slot of the same
// name.
QTEST_MAIN(TestPricing)
#include "test_pricing.moc"
