/*
 * Tests the receipt totals helpers: the count, total quantity and quantity-weighted yield from
 * FisToplamlari over a dataset and from GunFisToplamlari over a day range queried directly, plus
 * the paid and unpaid sums from FisTutarToplamlari. Receipts are inserted into uretim_hizmet as
 * stored ten-thousandths parsed from regional texts by Money. The outputs are checked through
 * MiktarMetni, RandimanMetni and TutarMetni.
 */
#include "Fixture.h"
#include "data/Dataset.h"
#include "platform/Money.h"
#include "intake/FisToplamlari.h"
#include <QtTest>

namespace {
// Stored ten-thousandths of a regional text ("12,5"); an invalid QVariant stays empty.
QVariant units(const QVariant& text)
{
    return text.isValid() ? QVariant(Money::parse(text.toString()).units()) : QVariant();
}

// The time is written in the sortable yyyy-MM-dd HH:mm:ss form that the day-range condition
// compares against, and paid sets ParaAlindi.
void addReceipt(Database* db, const QDateTime& when, const QVariant& kg, const QVariant& yield, const QString& amount, int paid)
{
    db->exec(QStringLiteral("INSERT INTO uretim_hizmet (VerilisTarihi, FindikMiktari, RANDIMAN, Tutar, ParaAlindi) VALUES (?,?,?,?,?)"),
             {when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), units(kg), units(yield), units(amount), paid});
}
}

class TestFisToplamlari : public QObject {
    Q_OBJECT
private slots:
    // Each row lists the quantities and yields of the receipts in one case, together with the
    // expected quantity and yield texts.
    void texts_data()
    {
        QTest::addColumn<QVariantList>("kgs");
        QTest::addColumn<QVariantList>("yields");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("yield");
        // The quantity text switches from kg to tons at 1000 kg.
        QTest::newRow("exactly a ton") << QVariantList{"1000"} << QVariantList{"50"} << "1,00 ton" << "50,00 %";
        QTest::newRow("just under a ton") << QVariantList{"999,99"} << QVariantList{"50"} << "999,99 kg" << "50,00 %";
        // 999,999 kg rounds to 1000,00 but stays in kg, so the unit is chosen from the unrounded
        // total.
        QTest::newRow("rounds up but stays kg") << QVariantList{"999,999"} << QVariantList{"50"} << "1000,00 kg" << "50,00 %";
        // The yield is weighted by quantity: (100·50 + 300·60) / 400 = 57,50.
        QTest::newRow("weighted by quantity") << QVariantList{"100", "300"} << QVariantList{"50", "60"} << "400,00 kg" << "57,50 %";
        QTest::newRow("weighted 40") << QVariantList{"100", "300"} << QVariantList{"50", "40"} << "400,00 kg" << "42,50 %";
        // A zero total quantity gives a yield of 0 instead of dividing by zero.
        QTest::newRow("zero quantities") << QVariantList{"0", "0"} << QVariantList{"50", "70"} << "0,00 kg" << "0,00 %";
        QTest::newRow("zero quantity does not move yield") << QVariantList{"200", "0"} << QVariantList{"55", "99"} << "200,00 kg" << "55,00 %";
        // An empty quantity or yield counts as 0 but the receipt is still counted.
        QTest::newRow("empty values count 0") << QVariantList{QVariant(), "10"} << QVariantList{QVariant(), "50"} << "10,00 kg" << "50,00 %";
        // 12345,678 kg is 12,345678 ton, which rounds to 12,35.
        QTest::newRow("tons rounded") << QVariantList{"12345,678"} << QVariantList{"51,2"} << "12,35 ton" << "51,20 %";
        // 1,234496 ton: rounding to four places first would give 1,2345 and then 1,24
        QTest::newRow("tons rounded once") << QVariantList{"1234,496"} << QVariantList{"50"} << "1,23 ton" << "50,00 %";
        // 1235 kg is 1,235 ton, and the half rounds up to 1,24.
        QTest::newRow("tons half up") << QVariantList{"1235"} << QVariantList{"50"} << "1,24 ton" << "50,00 %";
        // A hundred rows of 0,01 kg sum to exactly 1,00 because the totals are kept in integer
        // units.
        QTest::newRow("many small rows exact") << QVariantList(100, "0,01") << QVariantList(100, "50") << "1,00 kg" << "50,00 %";
        QTest::newRow("nothing") << QVariantList{} << QVariantList{} << "0,00 kg" << "0,00 %";
    }
    void texts()
    {
        QFETCH(QVariantList, kgs);
        QFETCH(QVariantList, yields);
        QFETCH(QString, quantity);
        QFETCH(QString, yield);
        TestEnv env;
        // Every receipt gets the fixture's current time, so all of them fall on that one day.
        for (int i = 0; i < kgs.size(); ++i)
            addReceipt(env.db(), TestEnv::fixedNow(), kgs[i], yields[i], QStringLiteral("10"), 0);
        Dataset d(env.db(), QStringLiteral("uretim_hizmet"));
        d.open();
        // The count must equal the number of inserted rows, empty ones included.
        const FisToplamlariSonuc r = FisToplamlari(d);
        QCOMPARE(r.adet, kgs.size());
        QCOMPARE(MiktarMetni(r.toplamMiktar), quantity);
        QCOMPARE(RandimanMetni(r.genelRandiman), yield);
        // the day's totals asked of the database directly are the same figures
        const FisToplamlariSonuc day = GunFisToplamlari(env.db(), TestEnv::fixedNow().date(), TestEnv::fixedNow().date());
        // The count, the raw units and the yield text from the direct day query all equal those
        // from the dataset.
        QCOMPARE(day.adet, r.adet);
        QCOMPARE(day.toplamMiktar.units(), r.toplamMiktar.units());
        QCOMPARE(RandimanMetni(day.genelRandiman), yield);
    }

    // The four receipts sit at both ends of one day and at the edges of the days before and after
    // it, and the two inside the day differ in paid state.
    void amountsAndDayRange()
    {
        TestEnv env;
        const QDate today(2026, 12, 12);
        addReceipt(env.db(), QDateTime(today, QTime(0, 0, 0)), "100", "50", "1000", 0);
        addReceipt(env.db(), QDateTime(today, QTime(23, 59, 59)), "300", "60", "234,5", 1);
        addReceipt(env.db(), QDateTime(today.addDays(-1), QTime(23, 59, 59)), "500", "10", "7", 0);
        addReceipt(env.db(), QDateTime(today.addDays(1), QTime(0, 0, 0)), "500", "10", "7", 1);
        Dataset d(env.db(), QStringLiteral("uretim_hizmet"));
        d.open();
        // The day condition keeps both the 00:00:00 and the 23:59:59 receipt and drops the
        // neighbouring days.
        d.setFilter(GunAraligiKosulu(today, today));
        d.setFiltered(true);
        const FisToplamlariSonuc r = FisToplamlari(d);
        QCOMPARE(r.adet, 2);
        QCOMPARE(MiktarMetni(r.toplamMiktar) + QStringLiteral(" / ") + RandimanMetni(r.genelRandiman), QStringLiteral("400,00 kg / 57,50 %"));
        // The unpaid receipt's 1000 goes to odenmeyen and the paid one's 234,5 to odenen.
        const TutarToplamlari t = FisTutarToplamlari(d);
        QCOMPARE(TutarMetni(t.odenmeyen), QStringLiteral("1.000,00"));
        QCOMPARE(TutarMetni(t.odenen), QStringLiteral("234,50"));
        // Changing the condition on the already filtered dataset takes effect for the next sums,
        // and an empty day gives 0,00.
        d.setFilter(GunAraligiKosulu(today.addDays(5), today.addDays(5)));
        QCOMPARE(TutarMetni(FisTutarToplamlari(d).odenen), QStringLiteral("0,00"));
        // the day box's totals: both ends of the day in, the days around it out, one day after
        // another (the condition is kept between calls)
        struct Day { QDate from, to; int count; QString text; };
        // Over the three days the totals are 100+300+500+500 = 1400 kg, shown as 1,40 ton. The
        // yield is (5000+18000+5000+5000)/1400 ≈ 23,57.
        const Day days[] = {{today, today, 2, QStringLiteral("400,00 kg / 57,50 %")},
                            {today.addDays(-1), today.addDays(-1), 1, QStringLiteral("500,00 kg / 10,00 %")},
                            {today, today, 2, QStringLiteral("400,00 kg / 57,50 %")},
                            {today.addDays(-1), today.addDays(1), 4, QStringLiteral("1,40 ton / 23,57 %")},
                            {today.addDays(5), today.addDays(5), 0, QStringLiteral("0,00 kg / 0,00 %")}};
        // Calling GunFisToplamlari one range after another checks that the result of one call does
        // not carry over into the next.
        for (const Day& day : days) {
            const FisToplamlariSonuc g = GunFisToplamlari(env.db(), day.from, day.to);
            QCOMPARE(g.adet, day.count);
            QCOMPARE(MiktarMetni(g.toplamMiktar) + QStringLiteral(" / ") + RandimanMetni(g.genelRandiman), day.text);
        }
    }
};

QTEST_GUILESS_MAIN(TestFisToplamlari)
#include "test_fistoplamlari.moc"
