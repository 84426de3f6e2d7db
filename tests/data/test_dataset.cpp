/*
 * Exercises Dataset, the table or query view over a Database. The tests cover
 * append/edit/post/remove, a filter language with bracketed field names, quoted values, #date#
 * literals and Turkish case folding, LIKE patterns with character classes, Turkish sort order,
 * money kept as exact integer units of Money::kScale, conversion and length checks, and rollbacks.
 * They also check that views catch up with writes made through other views or connections. The
 * anonymous-namespace helpers seed rows: addCustomer goes through a Dataset, addReceipt uses
 * direct SQL, and count walks a view with first/eof/next. A typical test opens a view, sets a
 * filter or sort, then checks recordCount against a walk.
 */
#include "Fixture.h"
#include "data/Dataset.h"
#include "platform/Regional.h"
#include <QtTest>
#include <cmath>
#include <sqlite3.h>

namespace {
// Inserts one Musteriler row through a Dataset's append/post path, so its field conversions apply.
// ToplamBorc is set only for a valid balance and BabaAdi only when non-empty; otherwise they stay
// null. Returns the MusteriNo the post assigned.
qint64 addCustomer(Database* db, const QString& name, const QString& tel, const QVariant& balance = QVariant(), const QString& baba = QString())
{
    Dataset d(db, QStringLiteral("Musteriler"));
    d.open();
    d.append();
    d[QStringLiteral("AdiSoyadi")].setAsString(name);
    d[QStringLiteral("TelefonNumarasi")].setAsString(tel);
    if (balance.isValid()) d[QStringLiteral("ToplamBorc")].setValue(balance);
    if (!baba.isEmpty()) d[QStringLiteral("BabaAdi")].setAsString(baba);
    d.post();
    return d[QStringLiteral("MusteriNo")].asInteger();
}

// kg, yield and amount in whole units
void addReceipt(Database* db, qint64 no, const QDateTime& when, qint64 kg, qint64 yield, qint64 amount, int paid = 0)
{
    // Each amount is multiplied by Money::kScale before storing, so amount 1 is stored as kScale
    // units; paid goes into ParaAlindi unscaled and Hazir is always 0.
    db->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo, MusteriAdi, VerilisTarihi, FindikMiktari, RANDIMAN, Tutar, ParaAlindi, Hazir) "
                            "VALUES (?, 'X', ?, ?, ?, ?, ?, 0)"),
             {no, when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), kg * Money::kScale, yield * Money::kScale,
              amount * Money::kScale, paid});
}

// Counts rows by navigating rather than by recordCount(), so tests can check that both agree; it
// leaves the cursor at eof.
int count(Dataset& d)
{
    int n = 0;
    for (d.first(); !d.eof(); d.next()) ++n;
    return n;
}
}

class TestDataset : public QObject {
    Q_OBJECT
private slots:
    // Posts a second customer, filters by its number passed through quoted(), and expects exactly
    // that row. It then removes the row and, with the filter still on, posts another. The new key
    // must be no + 1, so the removed number is not handed out again.
    void newAutoNumberFoundByQuotedFilter()
    {
        TestEnv env;
        addCustomer(env.db(), QStringLiteral("A"), QStringLiteral("05320000001"));
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        d.append();
        d[QStringLiteral("AdiSoyadi")].setAsString(QStringLiteral("YENİ"));
        d.post();
        const qint64 no = d[QStringLiteral("MusteriNo")].asInteger();
        QVERIFY(no > 1);
        d.setFilter(QStringLiteral("[MusteriNo]=") + quoted(no));
        d.setFiltered(true);
        QCOMPARE(d.recordCount(), 1);
        QCOMPARE(d[QStringLiteral("AdiSoyadi")].asString(), QStringLiteral("YENİ"));
        // a deleted number is never handed out again
        d.remove();
        d.append();
        d[QStringLiteral("AdiSoyadi")].setAsString(QStringLiteral("SONRAKİ"));
        d.post();
        QCOMPARE(d[QStringLiteral("MusteriNo")].asInteger(), no + 1);
    }

    void filterForms_data()
    {
        // Expected counts over the three rows added in filterForms: customer 7 twice (FINDIK with
        // Borc 0, NAKİT with 12,5) and customer 8 once (NAKİT with 12,5). Money matches 12,5
        // quoted with a comma and 12.5 bare with a point, 2 rows each. Lower-case nakit matches
        // NAKİT because i folds to İ, while dotless NAKIT matches none. BelgeNo is never set, so
        // ='' matches all 3 nulls.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("expected");
        QTest::newRow("quoted customer number on text column") << "[MusteriNo]='7'" << 2;
        QTest::newRow("quoted number on integer-like text") << "[SatisNo]='7000001'" << 1;
        QTest::newRow("three conditions with money") << "([MusteriNo]='7') and ([islemTipi]='NAKİT') and ([Borc]='12,5')" << 1;
        QTest::newRow("money compare bare number") << "[Borc]=12.5" << 2;
        QTest::newRow("or and parentheses") << "([SatisNo]='7000001') or ([SatisNo]='9')" << 2;
        QTest::newRow("case-insensitive field names") << "[musterino]='7' AND [HAREKETTIPI]='tahsilat'" << 1;
        QTest::newRow("turkish case rule: i is İ") << "[islemTipi]='nakit'" << 2;
        QTest::newRow("turkish case rule: I is not İ") << "[islemTipi]='NAKIT'" << 0;
        // The upper short date is compared as that day's midnight, which still includes the row
        // stored at exactly 00:00:00, giving 2.
        QTest::newRow("date range quoted short dates") << "([Tarih]>='11.12.2026') and ([Tarih]<='12.12.2026')" << 2;
        QTest::newRow("not equal") << "[MusteriNo]<>'7'" << 1;
        QTest::newRow("empty text equals null") << "[BelgeNo]=''" << 3;
    }
    void filterForms()
    {
        QFETCH(QString, filter);
        QFETCH(int, expected);
        TestEnv env;
        auto add = [&](const QString& musteri, const QString& satis, const QString& tip, const QString& hareket, const QString& borc, const QString& tarih) {
            // Borc is stored as Money units parsed from text with a decimal comma; the other
            // values go in as the given strings.
            env.db()->exec(QStringLiteral("INSERT INTO cariHareketleri (MusteriNo, SatisNo, islemTipi, HareketTipi, Borc, Tarih) VALUES (?,?,?,?,?,?)"),
                           {musteri, satis, tip, hareket, Money::parse(borc).units(), tarih});
        };
        add("7", "7000001", "FINDIK", "FINDIK ALIMI", "0", "2026-12-12 00:00:00");
        add("7", "9", "NAKİT", "Tahsilat", "12,5", "2026-12-11 00:00:00");
        add("8", "10", "NAKİT", "Ödeme", "12,5", "2026-12-10 00:00:00");
        Dataset d(env.db(), QStringLiteral("cariHareketleri"));
        d.open();
        d.setFilter(filter);
        d.setFiltered(true);
        // The filtered count is checked both by recordCount and by a full walk; clearing the
        // filter must bring back all 3 rows.
        QCOMPARE(d.recordCount(), expected);
        QCOMPARE(count(d), expected);
        d.setFiltered(false);
        QCOMPARE(d.recordCount(), 3);
    }

    void badFilterIsAnErrorNotACrash_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("unknown field") << "[Yok]='1'";
        QTest::newRow("open quote") << "[MusteriNo]='1";
        QTest::newRow("open bracket") << "[MusteriNo='1'";
        QTest::newRow("dangling and") << "[MusteriNo]='1' and";
        QTest::newRow("bad date") << "[Tarih]>='32.13.2026'";
        QTest::newRow("bad money") << "[Borc]='abc'";
        QTest::newRow("injection attempt") << "[MusteriNo]='1'; DROP TABLE Musteriler";
        QTest::newRow("unbalanced parens") << "(([MusteriNo]='1')";
    }
    // Each malformed filter must make setFilter itself throw DbError, not fail later on use.
    // Afterwards Musteriler must still exist, checked in the catalogue of whichever engine runs:
    // information_schema with the lower-case name on the server, sqlite_master otherwise.
    void badFilterIsAnErrorNotACrash()
    {
        QFETCH(QString, filter);
        TestEnv env;
        Dataset d(env.db(), QStringLiteral("cariHareketleri"));
        d.open();
        QVERIFY_THROWS_EXCEPTION(DbError, d.setFilter(filter));
        const QString tableThere = env.db()->isServer()
            ? QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_name='musteriler'")
            : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='Musteriler'");
        QVERIFY(env.db()->scalar(tableThere).toInt() == 1);
    }

    void dayRangeIsInclusive()
    {
        // Four receipts straddle one day: the last second of the day before, midnight, the day's
        // last second, and the next midnight. The #date time# bounds must include both ends, so
        // only receipts 2 and 3 remain, in key order. Regional::dateText gives the date in the
        // form the filter reads.
        TestEnv env;
        const QDate day(2026, 12, 12);
        addReceipt(env.db(), 1, QDateTime(day.addDays(-1), QTime(23, 59, 59)), 1, 1, 1);
        addReceipt(env.db(), 2, QDateTime(day, QTime(0, 0, 0)), 1, 1, 1);
        addReceipt(env.db(), 3, QDateTime(day, QTime(23, 59, 59)), 1, 1, 1);
        addReceipt(env.db(), 4, QDateTime(day.addDays(1), QTime(0, 0, 0)), 1, 1, 1);
        Dataset d(env.db(), QStringLiteral("uretim_hizmet"));
        d.open();
        const QString t = Regional::dateText(day);
        d.setFilter(QStringLiteral("([VerilisTarihi]>= #") + t + QStringLiteral(" 00:00:00#) and ") +
                    QStringLiteral("([VerilisTarihi]<= #") + t + QStringLiteral(" 23:59:59#)"));
        d.setFiltered(true);
        QList<qint64> got;
        for (d.first(); !d.eof(); d.next()) got << d[QStringLiteral("HizmetNo")].asInteger();
        QCOMPARE(got, (QList<qint64>{2, 3}));
    }

    void apostropheSearchedAndFiltered()
    {
        // A name with an apostrophe goes through quoted() both into a LIKE query and into a
        // filter. locate respects the active filter. With the filter off it matches several fields
        // given as a ;-separated list, and every field must agree. The last call finds ONEIL from
        // oneıl, because dotless ı folds to I.
        TestEnv env;
        addCustomer(env.db(), QStringLiteral("O'NEIL"), QStringLiteral("05321112233"));
        addCustomer(env.db(), QStringLiteral("ONEIL"), QStringLiteral("05321112234"));
        std::unique_ptr<Dataset> q(Dataset::query(env.db(), QStringLiteral("select * from Musteriler WHERE AdiSoyadi LIKE ") +
                                                              quoted(QStringLiteral("%O'NEIL%")) + QStringLiteral(" ORDER BY AdiSoyadi")));
        q->open();
        QCOMPARE(q->recordCount(), 1);
        QCOMPARE(q->fieldByName(QStringLiteral("AdiSoyadi")).asString(), QStringLiteral("O'NEIL"));
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        d.setFilter(QStringLiteral("[AdiSoyadi]=") + quoted(QStringLiteral("O'NEIL")));
        d.setFiltered(true);
        QCOMPARE(d.recordCount(), 1);
        QVERIFY(!d.locate(QStringLiteral("AdiSoyadi"), {QStringLiteral("ONEIL")}));   // outside the filter
        d.setFiltered(false);
        QVERIFY(d.locate(QStringLiteral("AdiSoyadi;TelefonNumarasi"), {QStringLiteral("O'NEIL"), QStringLiteral("05321112233")}));
        QVERIFY(!d.locate(QStringLiteral("AdiSoyadi;TelefonNumarasi"), {QStringLiteral("O'NEIL"), QStringLiteral("05321112234")}));
        QVERIFY(d.locate(QStringLiteral("AdiSoyadi;TelefonNumarasi"), {QStringLiteral("oneıl"), QStringLiteral("05321112234")}));
    }

    void likeClassesAndTurkishCase_data()
    {
        // Stored names are ALİ, IŞIK AHMET, İSTANBUL and ÖZGÜR. şık matches IŞIK because ı folds
        // to I, and ist matches only İSTANBUL because i folds to İ. [..] is a class, [!..] a
        // negated class, a pattern without wildcards is a case-insensitive equality, and \% is a
        // literal percent that no name contains.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("contains, lower-case typed") << "%şık%" << QStringList{"IŞIK AHMET"};
        QTest::newRow("dotted i differs from dotless") << "%ist%" << QStringList{"İSTANBUL"};
        QTest::newRow("underscore one char") << "AL_" << QStringList{"ALİ"};
        QTest::newRow("class") << "[AI]%" << QStringList{"ALİ", "IŞIK AHMET"};
        QTest::newRow("class with turkish letters") << "[IİÖ]%" << QStringList{"IŞIK AHMET", "İSTANBUL", "ÖZGÜR"};
        QTest::newRow("negated class") << "[!AI]%" << QStringList{"İSTANBUL", "ÖZGÜR"};
        QTest::newRow("range") << "[A-C]%" << QStringList{"ALİ"};
        QTest::newRow("no wildcard means equality") << "ali" << QStringList{"ALİ"};
        QTest::newRow("percent sign typed") << "%\\%%" << QStringList{};
    }
    void likeClassesAndTurkishCase()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, expected);
        TestEnv env;
        for (const char* n : {"ALİ", "IŞIK AHMET", "İSTANBUL", "ÖZGÜR"})
            addCustomer(env.db(), QString::fromUtf8(n), QStringLiteral("05320000000"));
        // The row's pattern goes through quoted() into a LIKE query ordered by name; the result
        // list is compared in that order, so the expected lists are already sorted.
        std::unique_ptr<Dataset> q(Dataset::query(env.db(), QStringLiteral("select * from Musteriler WHERE AdiSoyadi LIKE ") +
                                                              quoted(pattern) + QStringLiteral(" ORDER BY AdiSoyadi")));
        q->open();
        QStringList got;
        for (q->first(); !q->eof(); q->next()) got << q->fieldByName(QStringLiteral("AdiSoyadi")).asString();
        QCOMPARE(got, expected);
    }

    void turkishAlphabeticalOrder()
    {
        TestEnv env;
        for (const char* n : {"ZEKİ", "ÇETİN", "CEM", "İLKER", "IRMAK", "ÖMER", "OSMAN", "ŞÜKRÜ", "SELİM", "ümit", "UĞUR"})
            addCustomer(env.db(), QString::fromUtf8(n), QStringLiteral("05320000000"));
        std::unique_ptr<Dataset> q(Dataset::query(env.db(), QStringLiteral("select * from Musteriler ORDER BY AdiSoyadi ASC")));
        q->open();
        QStringList got;
        for (q->first(); !q->eof(); q->next()) got << q->fieldByName(QStringLiteral("AdiSoyadi")).asString();
        QCOMPARE(got, (QStringList{"CEM", "ÇETİN", "IRMAK", "İLKER", "OSMAN", "ÖMER", "SELİM", "ŞÜKRÜ", "UĞUR", "ümit", "ZEKİ"}));
    }

    void queryCommandForms()
    {
        TestEnv env;
        addCustomer(env.db(), QStringLiteral("AHMET"), QStringLiteral("05321234567"));
        addCustomer(env.db(), QStringLiteral("MEHMET"), QStringLiteral("05329999999"));
        // the exact-telephone search joins the closing quote and ORDER without a blank
        std::unique_ptr<Dataset> q(Dataset::query(env.db(), QStringLiteral("select * from Musteriler WHERE TelefonNumarasi LIKE ") +
                                                              quoted(QStringLiteral("05321234567")) + QStringLiteral("ORDER BY AdiSoyadi")));
        q->open();
        QCOMPARE(q->recordCount(), 1);
        // Two blanks after LIKE must still parse; reopening with a new command text replaces the
        // earlier result.
        q->setCommandText(QStringLiteral("select * from Musteriler WHERE AdiSoyadi LIKE  ") + quoted(QStringLiteral("%MET%")) + QStringLiteral(" ORDER BY AdiSoyadi"));
        q->open();
        QCOMPARE(q->recordCount(), 2);
        q->setCommandText(QStringLiteral("select * from Musteriler ORDER BY MusteriNo DESC"));
        q->open();
        QCOMPARE(q->fieldByName(QStringLiteral("AdiSoyadi")).asString(), QStringLiteral("MEHMET"));
        // an ORDER BY inside the searched text is text, not a clause
        q->setCommandText(QStringLiteral("select * from Musteriler WHERE AdiSoyadi LIKE ") + quoted(QStringLiteral("%ORDER BY x%")) + QStringLiteral(" ORDER BY AdiSoyadi"));
        q->open();
        QCOMPARE(q->recordCount(), 0);
        // a column list limits the fields; rows remain editable through the base table's key
        q->setCommandText(QStringLiteral("select AdiSoyadi, ToplamBorc from Musteriler ORDER BY AdiSoyadi"));
        q->open();
        QVERIFY(!q->hasField(QStringLiteral("TelefonNumarasi")));
        q->edit();
        q->fieldByName(QStringLiteral("ToplamBorc")).setAsMoney(Money::fromWhole(-5));
        q->post();
        // fromWhole(-5) is stored as -5 × kScale; the expected -50000 follows from kScale being
        // 10000, as the other tests' 100 → 1000000 also shows.
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler WHERE AdiSoyadi='AHMET'")).toLongLong(), qint64(-50000));
    }

    void emptyMoneyReadsZero()
    {
        // A customer posted without a balance: the field is null, reads 0 units as money and an
        // empty string as text, and the null MusteriGrupNo reads 0 as an integer.
        TestEnv env;
        addCustomer(env.db(), QStringLiteral("BOŞ"), QStringLiteral("05320000000"));
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        QVERIFY(d[QStringLiteral("ToplamBorc")].isNull());
        QCOMPARE(d[QStringLiteral("ToplamBorc")].asMoney().units(), qint64(0));
        QCOMPARE(d[QStringLiteral("ToplamBorc")].asString(), QString());
        QCOMPARE(d[QStringLiteral("MusteriGrupNo")].asInteger(), qint64(0));
    }

    void moneyIsExact()
    {
        // Adds 0,1 ten times through edit/post. Exact integer units reach 10000 (1 × kScale),
        // where repeated binary double sums of 0.1 miss 1.0. asString shows it as 1 with no
        // decimals, and 1250,5 parses with the decimal comma into 12505000 units, which sum()
        // reports for the only row. 12.5 with a point must throw ConvertError; cancel then drops
        // the edit.
        TestEnv env;
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        d.append();
        d[QStringLiteral("ToplamBorc")].setAsMoney(Money::parse(QStringLiteral("0,1")));
        d.post();
        for (int i = 0; i < 9; ++i) {
            d.edit();
            d[QStringLiteral("ToplamBorc")].setAsMoney(d[QStringLiteral("ToplamBorc")].asMoney() + Money::parse(QStringLiteral("0,1")));
            d.post();
        }
        QCOMPARE(d[QStringLiteral("ToplamBorc")].asMoney().units(), qint64(10000));
        QCOMPARE(d[QStringLiteral("ToplamBorc")].value().value<Money>().units(), qint64(10000));
        QCOMPARE(d[QStringLiteral("ToplamBorc")].asString(), QStringLiteral("1"));
        d.edit();
        d[QStringLiteral("ToplamBorc")].setAsString(QStringLiteral("1250,5"));
        d.post();
        QCOMPARE(d.sum(QStringLiteral("ToplamBorc")).units(), qint64(12505000));
        d.edit();
        QVERIFY_THROWS_EXCEPTION(ConvertError, d[QStringLiteral("ToplamBorc")].setAsString(QStringLiteral("12.5")));
        d.cancel();
    }

    // a binary number goes into an integer column only when it is a whole number
    void integerColumnTakesNoFraction_data()
    {
        // The just-below row is 0.001 short of a whole number and NaN has no integer value; both
        // must throw ConvertError, while 7000001.0 must read back as 7000001.
        QTest::addColumn<double>("given");
        QTest::addColumn<bool>("taken");
        QTest::newRow("whole") << 7000001.0 << true;
        QTest::newRow("half") << 2.5 << false;
        QTest::newRow("just below") << 6999999.999 << false;
        QTest::newRow("not a number") << std::nan("") << false;
    }
    void integerColumnTakesNoFraction()
    {
        QFETCH(double, given);
        QFETCH(bool, taken);
        TestEnv env;
        // append only gives a row to set HizmetNo on; cancel drops it, so nothing is stored in
        // either case.
        Dataset d(env.db(), QStringLiteral("uretim_hizmet"));
        d.open();
        d.append();
        if (taken) {
            d[QStringLiteral("HizmetNo")].setValue(given);
            QCOMPARE(d[QStringLiteral("HizmetNo")].asInteger(), qint64(given));
        } else {
            QVERIFY_THROWS_EXCEPTION(ConvertError, d[QStringLiteral("HizmetNo")].setValue(given));
        }
        d.cancel();
    }

    void tooLongTextRejectedNothingStored()
    {
        // AdiSoyadi holds at most 50 characters. 51 must be refused by post with a message
        // mentioning 50, storing nothing, and direct SQL is refused as well. Fifty copies of Ş,
        // two bytes each in UTF-8, must fit, so the limit counts characters, not bytes.
        TestEnv env;
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        d.append();
        d[QStringLiteral("AdiSoyadi")].setAsString(QString(51, QLatin1Char('A')));
        try {
            d.post();
            QFAIL("a 51-character name was stored");
        } catch (const DbError& e) {
            QVERIFY(e.text().contains(QStringLiteral("50")));
        }
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toInt(), 0);
        // the engine refuses it too, whoever writes
        QVERIFY_THROWS_EXCEPTION(DbError, env.db()->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi) VALUES (?)"), {QString(51, QLatin1Char('B'))}));
        // exactly 50 Turkish letters fit
        d.cancel();
        d.append();
        d[QStringLiteral("AdiSoyadi")].setAsString(QString(50, QChar(u'Ş')));
        d.post();
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toInt(), 1);
    }

    void failingMultiRowWriteLeavesNothing()
    {
        // The next INSERT into cariHareketleri is set to fail. Three views then write inside one
        // Transaction: the balance drops from 100 to 50, a receipt is added and a ledger row is
        // added. The ledger insert throws and the Transaction is destroyed uncommitted. All three
        // tables must then be as before: 1000000 units (100), no receipts, no ledger rows.
        TestEnv env;
        addCustomer(env.db(), QStringLiteral("ALİ"), QStringLiteral("05320000000"), QStringLiteral("100"));
        Dataset m(env.db(), QStringLiteral("Musteriler"));
        Dataset r(env.db(), QStringLiteral("uretim_hizmet"));
        Dataset c(env.db(), QStringLiteral("cariHareketleri"));
        m.open(); r.open(); c.open();
        Database::setFailingWrite(QStringLiteral("INSERT INTO \"cariHareketleri\""));
        try {
            Transaction t(env.db());
            m.edit();
            m[QStringLiteral("ToplamBorc")].setAsMoney(m[QStringLiteral("ToplamBorc")].asMoney() - Money::fromWhole(50));
            m.post();
            r.append();
            r[QStringLiteral("HizmetNo")].setAsInteger(7000001);
            r.post();
            c.append();
            c[QStringLiteral("SatisNo")].setAsString(QStringLiteral("7000001"));
            c.post();
            t.commit();
            QFAIL("the injected failure did not happen");
        } catch (const DbError&) {
        }
        // The injected failure is cleared before the checks, so no later statement in this process
        // hits it.
        Database::setFailingWrite(QString());
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler")).toLongLong(), qint64(1000000));
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet")).toInt(), 0);
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT count(*) FROM cariHareketleri")).toInt(), 0);
        // views read the stored values again
        m.refresh();
        // After refresh the view must show 100 again, not the 50 it posted inside the rolled-back
        // transaction.
        QCOMPARE(m[QStringLiteral("ToplamBorc")].asMoney().units(), qint64(1000000));
    }

    // A query view that does not select the key still knows its rows by it: a rollback on the
    // connection (any failed write elsewhere) leaves it on its row, and it can be moved by key.
    void queryViewWithoutTheKeyKeepsItsRowAcrossARollback()
    {
        TestEnv env;
        // The query lists only name and telephone, yet the view is keyed by MusteriNo. next moves
        // it to B. The Transaction below commits nothing, so its scope end rolls back; the view
        // must still be on B with B's name, and gotoKey(a) must then move it to A.
        const qint64 a = addCustomer(env.db(), QStringLiteral("A"), QStringLiteral("05320000001"));
        const qint64 b = addCustomer(env.db(), QStringLiteral("B"), QStringLiteral("05320000002"));
        std::unique_ptr<Dataset> d(Dataset::query(env.db(), QStringLiteral("select AdiSoyadi, TelefonNumarasi from Musteriler ORDER BY AdiSoyadi")));
        d->open();
        d->next();
        QCOMPARE(d->currentKey(), b);
        { Transaction t(env.db()); }   // rolled back
        QCOMPARE(d->currentKey(), b);
        QCOMPARE(d->fieldByName(QStringLiteral("AdiSoyadi")).asString(), QStringLiteral("B"));
        QVERIFY(d->gotoKey(a));
        QCOMPARE(d->fieldByName(QStringLiteral("AdiSoyadi")).asString(), QStringLiteral("A"));
    }

    void rowsAreCurrentAcrossViews()
    {
        // a and b are two views of the same single customer. b must read 40 (400000 units) when it
        // starts editing, and posting only Aciklama must leave 40 stored rather than the 100 b
        // read at open.
        TestEnv env;
        addCustomer(env.db(), QStringLiteral("ALİ"), QStringLiteral("05320000000"), QStringLiteral("100"));
        Dataset a(env.db(), QStringLiteral("Musteriler"));
        Dataset b(env.db(), QStringLiteral("Musteriler"));
        a.open(); b.open();
        QCOMPARE(b[QStringLiteral("ToplamBorc")].asMoney().units(), qint64(1000000));
        a.edit();
        a[QStringLiteral("ToplamBorc")].setAsMoney(Money::fromWhole(40));
        a.post();
        // b edits another column: it must not write back the stale balance
        b.edit();
        QCOMPARE(b[QStringLiteral("ToplamBorc")].asMoney().units(), qint64(400000));
        b[QStringLiteral("Aciklama")].setAsString(QStringLiteral("NOT"));
        b.post();
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler")).toLongLong(), qint64(400000));
    }

    // A posting moved one customer's balance: the view keeps its rows and cursor when the balance
    // decides nothing about them, and puts the row in its new place when it decides the order.
    void rowValuesStoredKeepsOrMovesTheRow_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("reordered");
        QTest::newRow("ordered by name") << QStringLiteral("[AdiSoyadi] ASC") << false;
        QTest::newRow("ordered by balance") << QStringLiteral("[ToplamBorc] ASC") << true;
    }
    void rowValuesStoredKeepsOrMovesTheRow()
    {
        QFETCH(QString, sort);
        QFETCH(bool, reordered);
        // 300 customers get names MÜŞTERİ 000 to 299 and balances equal to their index, so record
        // 151 (1-based) is index 150 under either sort. The balance is set to -5 outside the view
        // and rowValuesStored is told the key and column. Sorted by name, the row stays at 151 and
        // only rowChanged fires, with 0-based row 150. Sorted by balance, -5 is the smallest, so
        // the rows are reset and the cursor follows the key to record 1.
        TestEnv env;
        for (int i = 0; i < 300; ++i)
            addCustomer(env.db(), QStringLiteral("MÜŞTERİ %1").arg(i, 3, 10, QLatin1Char('0')), QString::number(i), QString::number(i));
        Dataset v(env.db(), QStringLiteral("Musteriler"));
        v.setSort(sort);
        v.open();
        v.setRecNo(151);
        const qint64 key = v.currentKey();
        int resets = 0, changed = -1;
        connect(&v, &RowSource::rowsReset, [&] { ++resets; });
        connect(&v, &RowSource::rowChanged, [&](int row) { changed = row; });
        // the ledger's write, not through the view
        env.db()->exec(QStringLiteral("UPDATE Musteriler SET ToplamBorc=? WHERE MusteriNo=?"), {qint64(-5) * Money::kScale, key});
        v.rowValuesStored(key, {QStringLiteral("ToplamBorc")});
        QCOMPARE(v.currentKey(), key);
        QCOMPARE(v[QStringLiteral("ToplamBorc")].asMoney().units(), -5 * Money::kScale);
        if (reordered) {
            QVERIFY(resets > 0);
            QCOMPARE(v.recNo(), 1);   // the smallest balance now
        } else {
            QCOMPARE(resets, 0);
            QCOMPARE(changed, 150);
            QCOMPARE(v.recNo(), 151);
        }
        // the rows around it are whole and in order
        int n = 0;
        QString last;
        for (v.first(); !v.eof(); v.next(), ++n) {
            const QString name = v[QStringLiteral("AdiSoyadi")].asString();
            if (!reordered) QVERIFY(last < name);
            last = name;
        }
        QCOMPARE(n, 300);
    }

    // Values a view has read are read again once another connection has committed: at once when
    // it is a connection of this program, within moments when it is another program's.
    void valuesChangedElsewhereAreReadAgain()
    {
        // The first update goes through a second Database on the same file, and the view must show
        // 70 at once. The second goes through a raw SQLite handle that this program's connections
        // know nothing of. QTRY polls for up to 100 ms for 40, the 400000 units written.
        TestEnv env;
        if (TestEnv::onServer()) QSKIP("the server tells its changes by notices");
        const qint64 key = addCustomer(env.db(), QStringLiteral("ALİ"), QStringLiteral("1"), QStringLiteral("100"));
        Dataset v(env.db(), QStringLiteral("Musteriler"));
        v.open();
        QCOMPARE(v[QStringLiteral("ToplamBorc")].asMoney().units(), 100 * Money::kScale);
        auto same = Database::open(env.dbPath());
        same->exec(QStringLiteral("UPDATE Musteriler SET ToplamBorc=? WHERE MusteriNo=?"), {qint64(70) * Money::kScale, key});
        QCOMPARE(v[QStringLiteral("ToplamBorc")].asMoney().units(), 70 * Money::kScale);
        // another program: a connection of the engine's own, unknown to this program
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(env.dbPath()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const QByteArray update = "UPDATE Musteriler SET ToplamBorc=400000 WHERE MusteriNo=" + QByteArray::number(key);
        QCOMPARE(sqlite3_exec(other, update.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        QTRY_COMPARE_WITH_TIMEOUT(v[QStringLiteral("ToplamBorc")].asMoney().units(), 40 * Money::kScale, 100);
    }

    void snapshotKeepsItsRows()
    {
        // A view keeps the rows it read at open: B, added afterwards, is counted only after
        // refresh().
        TestEnv env;
        addCustomer(env.db(), QStringLiteral("A"), QStringLiteral("1"));
        Dataset a(env.db(), QStringLiteral("Musteriler"));
        a.open();
        addCustomer(env.db(), QStringLiteral("B"), QStringLiteral("2"));
        QCOMPARE(a.recordCount(), 1);
        a.refresh();
        QCOMPARE(a.recordCount(), 2);
    }

    // A refresh put off until the view is used: whatever the view is used for first sees the
    // rows stored since, as after refresh(); nothing is read before that.
    void refreshWhenUsedCatchesUpAtFirstUse_data()
    {
        // Each row number selects one case of the switch below, one way of first using the view.
        QTest::addColumn<int>("use");
        QTest::newRow("recordCount") << 0;
        QTest::newRow("eof") << 1;
        QTest::newRow("isEmpty") << 2;
        QTest::newRow("current key") << 3;
        QTest::newRow("field of the current row") << 4;
        QTest::newRow("aggregate") << 5;
        QTest::newRow("valueAt") << 6;
        QTest::newRow("locate") << 7;
        QTest::newRow("currentRow") << 8;
        QTest::newRow("walk") << 9;
    }
    void refreshWhenUsedCatchesUpAtFirstUse()
    {
        // refreshWhenUsed must read nothing, measured by Statement::executions staying the same.
        // The first use, whichever of the ten kinds, must then see B and run statements. That
        // catch-up happens once, so C, added later, leaves the count at 1.
        QFETCH(int, use);
        TestEnv env;
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        QVERIFY(d.eof());
        const qint64 b = addCustomer(env.db(), QStringLiteral("B"), QStringLiteral("2"));
        const quint64 before = Statement::executions();
        d.refreshWhenUsed();
        QCOMPARE(Statement::executions(), before);   // put off: nothing read yet
        switch (use) {
        case 0: QCOMPARE(d.recordCount(), 1); break;
        case 1: QVERIFY(!d.eof()); break;
        case 2: QVERIFY(!d.isEmpty()); break;
        case 3: QCOMPARE(d.currentKey(), b); break;
        case 4: QCOMPARE(d[QStringLiteral("AdiSoyadi")].asString(), QStringLiteral("B")); break;
        case 5: QCOMPARE(d.aggregate(Dataset::Agg::Count).toLongLong(), qint64(1)); break;
        case 6: QCOMPARE(d.valueAt(0, QStringLiteral("AdiSoyadi")).toString(), QStringLiteral("B")); break;
        case 7: QVERIFY(d.locate(QStringLiteral("AdiSoyadi"), {QStringLiteral("B")})); break;
        case 8: QCOMPARE(d.currentRow(), 0); break;
        case 9: QCOMPARE(count(d), 1); break;
        }
        QVERIFY(Statement::executions() > before);
        // caught up once: the view is a snapshot again
        addCustomer(env.db(), QStringLiteral("C"), QStringLiteral("3"));
        QCOMPARE(d.recordCount(), 1);
    }

    // Views that can't wait: one a listener watches (a grid repaints from rowsReset), a closed
    // one (its users ask isOpen first) and one with a row being added are refreshed at once.
    void refreshWhenUsedAtOnceWhereItCannotWait()
    {
        // None of the three views may defer: watched has a rowsReset listener, closed was never
        // opened, and adding is in the middle of an append. refreshWhenUsed must refresh each at
        // once: a reset is emitted, closed becomes open, and the pending append is abandoned back
        // to Browse. Each then counts A and B only.
        TestEnv env;
        addCustomer(env.db(), QStringLiteral("A"), QStringLiteral("1"));
        Dataset watched(env.db(), QStringLiteral("Musteriler"));
        watched.open();
        int resets = 0;
        connect(&watched, &RowSource::rowsReset, this, [&] { ++resets; });
        Dataset closed(env.db(), QStringLiteral("Musteriler"));
        Dataset adding(env.db(), QStringLiteral("Musteriler"));
        adding.open();
        adding.append();
        addCustomer(env.db(), QStringLiteral("B"), QStringLiteral("2"));
        watched.refreshWhenUsed();
        QVERIFY(resets > 0);
        closed.refreshWhenUsed();
        QVERIFY(closed.isOpen());
        adding.refreshWhenUsed();
        QCOMPARE(adding.state(), Dataset::State::Browse);
        for (Dataset* d : {&watched, &closed, &adding}) QCOMPARE(d->recordCount(), 2);
    }

    void walkSortLocateDeleteOnLargeTable()
    {
        // 5000 receipts are inserted in one transaction, one minute apart, with FindikMiktari i ×
        // 10000. Default order is by key, so last() is 7005000 at record 5000. Sorted by date
        // descending, 7002500 is record 2501 (5000 − 2500 + 1). Removing it lands on the next row,
        // 7002499, and the sum is 1 + … + 5000 minus 2500, in kScale units.
        TestEnv env;
        env.db()->begin();
        for (int i = 1; i <= 5000; ++i)
            env.db()->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo, VerilisTarihi, FindikMiktari) VALUES (?, ?, ?)"),
                           {7000000 + i, QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), qint64(i) * 10000});
        env.db()->commit();
        Dataset d(env.db(), QStringLiteral("uretim_hizmet"));
        d.open();
        QCOMPARE(d.recordCount(), 5000);
        d.last();
        QCOMPARE(d[QStringLiteral("HizmetNo")].asInteger(), qint64(7005000));
        QCOMPARE(d.recNo(), 5000);
        d.prior();
        QCOMPARE(d[QStringLiteral("HizmetNo")].asInteger(), qint64(7004999));
        int n = 0;
        qint64 prev = 0;
        bool ordered = true;
        for (d.first(); !d.eof(); d.next()) {
            const qint64 v = d[QStringLiteral("HizmetNo")].asInteger();
            ordered = ordered && v > prev;
            prev = v;
            ++n;
        }
        QCOMPARE(n, 5000);
        QVERIFY(ordered);
        d.setSort(QStringLiteral("[VerilisTarihi] DESC"));
        // Changing the sort keeps the cursor at the first row of the new order, the latest
        // receipt.
        QCOMPARE(d[QStringLiteral("HizmetNo")].asInteger(), qint64(7005000));
        QVERIFY(d.locate(QStringLiteral("HizmetNo"), {7002500}));
        QCOMPARE(d.recNo(), 2501);
        d.remove();
        QCOMPARE(d[QStringLiteral("HizmetNo")].asInteger(), qint64(7002499));
        QCOMPARE(d.recordCount(), 4999);
        QVERIFY(!d.locate(QStringLiteral("HizmetNo"), {7002500}));
        QCOMPARE(d.aggregate(Dataset::Agg::Count).toLongLong(), qint64(4999));
        QCOMPARE(d.sum(QStringLiteral("FindikMiktari")).units(), (qint64(5000) * 5001 / 2 - 2500) * Money::kScale);

        // whole walks in a sorted order and over a narrowed set span several fetches
        auto walk = [&](qint64 first, int step) {
            int count = 0;
            qint64 expect = first;
            bool inOrder = true;
            for (d.first(); !d.eof(); d.next()) {
                if (expect == 7002500) expect += step;
                inOrder = inOrder && d[QStringLiteral("HizmetNo")].asInteger() == expect;
                expect += step;
                ++count;
            }
            return inOrder ? count : -1;
        };
        QCOMPARE(walk(7005000, -1), 4999);
        // Clearing the sort returns to key order. The filter keeps 7001001 to 7005000 without the
        // removed number: 4000 − 1 = 3999 rows.
        d.setSort(QString());
        d.setFilter(QStringLiteral("HizmetNo > 7001000"));
        d.setFiltered(true);
        QCOMPARE(d.recordCount(), 3999);
        QCOMPARE(walk(7001001, 1), 3999);
    }

    void appendedRowStaysInView()
    {
        // An empty view is both bof and eof. The two appended rows must stay in view without a
        // refresh, in key order, and locate and the Sum aggregate (7000001 + 7000002 = 14000003)
        // must see them.
        TestEnv env;
        Dataset d(env.db(), QStringLiteral("uretim_hizmet"));
        d.open();
        QVERIFY(d.eof() && d.bof());
        d.append();
        d[QStringLiteral("HizmetNo")].setAsInteger(7000001);
        d.post();
        d.append();
        d[QStringLiteral("HizmetNo")].setAsInteger(7000002);
        d.post();
        QCOMPARE(d.recordCount(), 2);
        d.last();
        QCOMPARE(d[QStringLiteral("HizmetNo")].asInteger(), qint64(7000002));
        QVERIFY(d.locate(QStringLiteral("HizmetNo"), {7000001}));
        QCOMPARE(d.aggregate(Dataset::Agg::Sum, QStringLiteral("HizmetNo")).toLongLong(), qint64(14000003));
    }

    void lookupAndDelete()
    {
        // lookup finds B by a case-insensitive name and returns its ToplamBorc (7,5 → 75000
        // units), or null when nothing matches, without moving the cursor. Removing B lands on the
        // following row, C. Removing C, the last row, falls back to A, and removing A leaves an
        // empty view at eof.
        TestEnv env;
        addCustomer(env.db(), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("5"));
        addCustomer(env.db(), QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("7,5"));
        addCustomer(env.db(), QStringLiteral("C"), QStringLiteral("3"));
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        QCOMPARE(d.lookup(QStringLiteral("AdiSoyadi"), QStringLiteral("b"), QStringLiteral("ToplamBorc")).value<Money>().units(), qint64(75000));
        QVERIFY(d.lookup(QStringLiteral("AdiSoyadi"), QStringLiteral("Z"), QStringLiteral("ToplamBorc")).isNull());
        QCOMPARE(d.recNo(), 1);   // lookup does not move
        d.next();
        d.remove();
        QCOMPARE(d[QStringLiteral("AdiSoyadi")].asString(), QStringLiteral("C"));
        d.remove();
        QCOMPARE(d[QStringLiteral("AdiSoyadi")].asString(), QStringLiteral("A"));
        d.remove();
        QVERIFY(d.eof());
        QCOMPARE(d.recordCount(), 0);
    }

    void editRequiresEditState()
    {
        // Setting a field while the view is only browsing throws DbError, and so does asking for a
        // field the table lacks.
        TestEnv env;
        addCustomer(env.db(), QStringLiteral("A"), QStringLiteral("1"));
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        QVERIFY_THROWS_EXCEPTION(DbError, d[QStringLiteral("AdiSoyadi")].setAsString(QStringLiteral("B")));
        QVERIFY_THROWS_EXCEPTION(DbError, d.fieldByName(QStringLiteral("Yok")));
    }
};

// Runs every slot of TestDataset without creating an application object.
QTEST_APPLESS_MAIN(TestDataset)
#include "test_dataset.moc"
