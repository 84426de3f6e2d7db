/*
 * Exercises Money, an amount held as qint64 ten-thousandths ("12,5" is 125000 units), from Turkish
 * regional text to the stored value and back. It covers parsing and refusals, two-decimal and
 * exact texts, checked arithmetic, writing through Dataset fields, totals from Dataset and
 * MemoryRows, report sums and DataGrid texts. The helpers write and read the raw integer column
 * directly, bypassing field conversion, and turn a thrown ConvertError into its text so refusals
 * compare as strings. Each database test builds its own TestEnv.
 */
#include "Fixture.h"
#include "MemoryRows.h"
#include "data/Dataset.h"
#include "platform/DataGrid.h"
#include "platform/Errors.h"
#include "platform/Money.h"
#include "platform/report/ReportEngine.h"
#include <QtTest>
#include <limits>

// Money from the typed text to the stored value and back, compared as exact ten-thousandths.
namespace {

// Tail of the too-large message when a box name is given; without one the wording reads "bir
// tutar" instead, as tooLargeWithoutABox shows.
const QString kTooLarge = QStringLiteral("çok büyük: en fazla 99.999.999.999,99 olabilir.");

// Stored ten-thousandths of a regional text, written straight to the database.
void addCustomer(Database* db, const QString& name, qint64 units)
{
    // The units go in as a bare integer, so 1250000 is stored as 125,00 with no parsing on the
    // way.
    db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, ToplamBorc) VALUES (?, ?)"), {name, units});
}

qint64 storedBalance(Database* db, const QString& name)
{
    // Reads the raw integer, so comparisons are on exact units and never on a formatted text.
    return db->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler WHERE AdiSoyadi = ?"), {name}).toLongLong();
}

// An empty result means the call succeeded; an exception other than ConvertError propagates and
// fails the test.
QString raised(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ConvertError& e) {
        return e.text();
    }
    return QString();
}

// One master band over "T" printing V, a summary with the sum and the count of V.
ReportLayout sumLayout(ValueFormat format, bool runningInRows = false)
{
    ReportLayout l;
    l.name = "toplam";
    ReportBand d;
    d.type = BandType::MasterData;
    d.dataset = "T";
    d.height = 5;
    // With runningInRows each row prints the running sum instead of its own value, which lets
    // summaryAsksTheSourceOnce tell row sums from summary totals.
    d.items << textCell("V", 0, 0, 50, 5, runningInRows ? "{sum(T.V)}" : "{T.V}");
    d.items.last().format = format;
    ReportBand s;
    s.type = BandType::Summary;
    s.height = 5;
    // "Fark" subtracts a regional literal, so expression arithmetic is checked too: a sum of 0,3
    // prints 0,29.
    s.items << textCell("Toplam", 0, 0, 50, 5, "{sum(T.V)}") << textCell("Adet", 50, 0, 20, 5, "{count(T.V)}")
            << textCell("Fark", 70, 0, 50, 5, "{sum(T.V) - 0,01}");
    // Only the sum and the difference get the format; the count keeps the default and prints "2",
    // not "2,00".
    s.items[0].format = format;
    s.items[2].format = format;
    l.bands << d << s;
    return l;
}

// Rows in memory that answer totals themselves and count how often they were asked.
class CountingRows : public MemoryRows {
public:
    using MemoryRows::MemoryRows;
    // Tests reset this between two prepare calls.
    int totalsAsked = 0;
    QVariant total(Total fn, const QString& field) override
    {
        ++totalsAsked;
        // Answers with the base RowSource walk, so the result is the same as for a source without
        // its own totals.
        return RowSource::total(fn, field);
    }
};

} // namespace

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("units");
        // Empty for accepted rows; the refusal text quotes the input as typed, blanks included.
        QTest::addColumn<QString>("message");   // the error text when refused, with the box "TUTAR"
        const QString notNumber = QStringLiteral("geçerli bir sayı değil.");
        QTest::newRow("comma") << "12,5" << true << qint64(125000) << "";
        QTest::newRow("whole") << "1250" << true << qint64(12500000) << "";
        QTest::newRow("negative") << "-3" << true << qint64(-30000) << "";
        QTest::newRow("plus sign") << "+7,25" << true << qint64(72500) << "";
        QTest::newRow("blanks around") << "  12,5 " << true << qint64(125000) << "";
        QTest::newRow("no whole part") << ",5" << true << qint64(5000) << "";
        QTest::newRow("four decimals") << "0,0001" << true << qint64(1) << "";
        // The fifth decimal rounds half away from zero: 1,00005 is 10000,5 units and becomes
        // 10001.
        QTest::newRow("fifth decimal rounds up") << "1,00005" << true << qint64(10001) << "";
        QTest::newRow("fifth decimal below half") << "1,00004999" << true << qint64(10000) << "";
        QTest::newRow("negative half away from zero") << "-1,00005" << true << qint64(-10001) << "";
        QTest::newRow("negative tiny half") << "-0,00005" << true << qint64(-1) << "";
        // 0,99995 is 9999,5 units; rounding carries into the whole part, giving 10000.
        QTest::newRow("carry into the whole") << "0,99995" << true << qint64(10000) << "";
        // An integer has no negative zero, so "-0,00" is plain 0.
        QTest::newRow("minus zero") << "-0,00" << true << qint64(0) << "";
        QTest::newRow("largest") << "99999999999,99" << true << Money::kMaxUnits << "";
        QTest::newRow("most negative") << "-99999999999,99" << true << -Money::kMaxUnits << "";
        // Leading zeros do not count towards the size limit.
        QTest::newRow("leading zeros") << "000000000099999999999,99" << true << Money::kMaxUnits << "";
        // 99999999999,995 is 999999999999950 units, 50 above kMaxUnits, so the third decimal alone
        // pushes it out of range.
        QTest::newRow("just over by rounding") << "99999999999,995" << false << qint64(0)
                                               << "TUTAR alanındaki '99999999999,995' " + kTooLarge;
        QTest::newRow("twelve digits") << "100000000000" << false << qint64(0)
                                       << "TUTAR alanındaki '100000000000' " + kTooLarge;
        // A number too long for any amount is still reported as too large, not as malformed.
        QTest::newRow("a quadrillion") << "1000000000000000" << false << qint64(0)
                                       << "TUTAR alanındaki '1000000000000000' " + kTooLarge;
        QTest::newRow("a negative quadrillion") << "-1000000000000000" << false << qint64(0)
                                                << "TUTAR alanındaki '-1000000000000000' " + kTooLarge;
        // the grouping the program shows in its own money texts reads back
        QTest::newRow("grouped with decimals") << "1.234,5" << true << qint64(12345000) << "";
        // A dot separates groups of exactly three digits in the whole part; "87.500" is
        // eighty-seven thousand five hundred, never 87,5.
        QTest::newRow("grouped whole") << "87.500" << true << qint64(875000000) << "";
        QTest::newRow("grouped millions") << "1.254.580,25" << true << qint64(12545802500) << "";
        QTest::newRow("grouped negative") << "-1.254.580,25" << true << qint64(-12545802500) << "";
        QTest::newRow("grouped largest") << "99.999.999.999,99" << true << Money::kMaxUnits << "";
        QTest::newRow("grouped too large") << "100.000.000.000" << false << qint64(0)
                                           << "TUTAR alanındaki '100.000.000.000' " + kTooLarge;
        // Each refusal breaks the grouping rule: a group after a dot of other than three digits, a
        // first group longer than three, a dot at either end or a dot after the comma.
        QTest::newRow("short group") << "1.23" << false << qint64(0) << "TUTAR alanındaki '1.23' " + notNumber;
        QTest::newRow("long group") << "1.2345" << false << qint64(0) << "TUTAR alanındaki '1.2345' " + notNumber;
        QTest::newRow("long first group") << "1234.567" << false << qint64(0) << "TUTAR alanındaki '1234.567' " + notNumber;
        QTest::newRow("short group before comma") << "1.23,5" << false << qint64(0) << "TUTAR alanındaki '1.23,5' " + notNumber;
        QTest::newRow("dot first") << ".500" << false << qint64(0) << "TUTAR alanındaki '.500' " + notNumber;
        QTest::newRow("dot last") << "1.234." << false << qint64(0) << "TUTAR alanındaki '1.234.' " + notNumber;
        QTest::newRow("dot in decimals") << "1,234.5" << false << qint64(0) << "TUTAR alanındaki '1,234.5' " + notNumber;
        // Because a dot is only a group separator, an English-style decimal point is never read as
        // one.
        QTest::newRow("decimal point refused") << "12.5" << false << qint64(0) << "TUTAR alanındaki '12.5' " + notNumber;
        QTest::newRow("two commas") << "1,2,3" << false << qint64(0) << "TUTAR alanındaki '1,2,3' " + notNumber;
        QTest::newRow("two commas side by side") << "12,,5" << false << qint64(0) << "TUTAR alanındaki '12,,5' " + notNumber;
        // An empty or blank text gets its own message, which quotes nothing.
        QTest::newRow("empty") << "" << false << qint64(0) << "TUTAR alanı boş olamaz.";
        QTest::newRow("blank") << "   " << false << qint64(0) << "TUTAR alanı boş olamaz.";
        QTest::newRow("sign alone") << "-" << false << qint64(0) << "TUTAR alanındaki '-' " + notNumber;
        QTest::newRow("comma alone") << "," << false << qint64(0) << "TUTAR alanındaki ',' " + notNumber;
        QTest::newRow("letters") << "12a" << false << qint64(0) << "TUTAR alanındaki '12a' " + notNumber;
        QTest::newRow("blank inside") << "1 000" << false << qint64(0) << "TUTAR alanındaki '1 000' " + notNumber;
        // Digits of other scripts are refused though they are digits.
        QTest::newRow("other digits") << QString::fromUtf8("١٢") << false << qint64(0)
                                      << QString::fromUtf8("TUTAR alanındaki '١٢' ") + notNumber;
        // The shape of the text decides first: this long number with a letter is malformed, not
        // too large.
        QTest::newRow("a long number that is not one") << "1000000000000000x" << false << qint64(0)
                                                      << "TUTAR alanındaki '1000000000000000x' " + notNumber;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, units);
        QFETCH(QString, message);
        // Preset to a known value so a refused tryParse can be seen to leave its output alone.
        Money m = Money::fromUnits(123);
        QCOMPARE(Money::tryParse(text, &m), ok);
        if (ok) {
            QCOMPARE(m.units(), units);
            // Parse with a box name must agree with tryParse on every accepted text.
            QCOMPARE(Money::parse(text, QStringLiteral("TUTAR")).units(), units);
        } else {
            QCOMPARE(m.units(), qint64(123));   // left alone
            QCOMPARE(raised([&] { Money::parse(text, QStringLiteral("TUTAR")); }), message);
        }
    }

    void tooLargeWithoutABox()
    {
        QCOMPARE(raised([] { Money::parse(QStringLiteral("1000000000000000")); }),
                 QStringLiteral("'1000000000000000' çok büyük: bir tutar en fazla 99.999.999.999,99 olabilir."));
        // fromWhole counts whole currency units and checks the range too; kMaxWhole + 1 is quoted
        // as 100000000000.
        QCOMPARE(raised([] { Money::fromWhole(Money::kMaxWhole + 1); }),
                 QStringLiteral("'100000000000' çok büyük: bir tutar en fazla 99.999.999.999,99 olabilir."));
        // The negative end of the range is accepted.
        QCOMPARE(Money::fromWhole(-Money::kMaxWhole).units(), -Money::kMaxWhole * Money::kScale);
    }

    void texts_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        // text() rounds to two decimals and groups by dots; plainText() is the exact value without
        // grouping or trailing zeros, so 12345000 units is "1.234,50" and "1234,5".
        QTest::newRow("zero") << qint64(0) << "0,00" << "0";
        QTest::newRow("grouped") << qint64(12345000) << "1.234,50" << "1234,5";
        QTest::newRow("millions") << qint64(-12345678910) << "-1.234.567,89" << "-1234567,891";
        // -49 units is -0,0049; rounded to two places it is zero, and zero carries no sign.
        QTest::newRow("negative rounding to zero") << qint64(-49) << "0,00" << "-0,0049";
        // -50 units is exactly half a cent below zero and rounds away from zero to -0,01.
        QTest::newRow("negative half a cent") << qint64(-50) << "-0,01" << "-0,005";
        // 26750 units is exactly 2,675, so the half rounds up to 2,68.
        QTest::newRow("half up 2,675") << qint64(26750) << "2,68" << "2,675";
        QTest::newRow("half away from zero") << qint64(-523450) << "-52,35" << "-52,345";
        QTest::newRow("below half") << qint64(1249) << "0,12" << "0,1249";
        QTest::newRow("largest") << Money::kMaxUnits << "99.999.999.999,99" << "99999999999,99";
        QTest::newRow("most negative") << -Money::kMaxUnits << "-99.999.999.999,99" << "-99999999999,99";
        // Above kMaxUnits yet still printable: rounding carries into a twelfth digit. inRange is
        // false here, so the read-back below is skipped.
        QTest::newRow("all four places") << qint64(999999999999999) << "100.000.000.000,00" << "99999999999,9999";
        // 999,995 rounds to 1000, which gains a group dot.
        QTest::newRow("rounding carries into a new group") << qint64(9999950) << "1.000,00" << "999,995";
        QTest::newRow("three digits, no dot") << qint64(-9990000) << "-999,00" << "-999";
        // The smallest qint64 prints in both forms without overflowing.
        QTest::newRow("the type's own end") << std::numeric_limits<qint64>::min() << "-922.337.203.685.477,58"
                                            << "-922337203685477,5808";
    }
    void texts()
    {
        QFETCH(qint64, units);
        QFETCH(QString, text);
        QFETCH(QString, plain);
        const Money m = Money::fromUnits(units);
        QCOMPARE(m.text(), text);
        QCOMPARE(m.plainText(), plain);
        // A Money in a QVariant converts to its plain text, not the grouped one.
        QCOMPARE(QVariant::fromValue(m).toString(), plain);   // a value read as text anywhere
        // Only in-range values read back, since parse refuses the rest.
        if (m.inRange()) QCOMPARE(Money::parse(plain).units(), units);   // the plain text reads back
    }

    void fixedTexts_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // fixedText(0) rounds to whole units half away from zero: -25000 is -2,5 and gives -3.
        QTest::newRow("whole, rounded half away") << qint64(-25000) << 0 << "-3";
        QTest::newRow("whole, below half") << qint64(4999) << 0 << "0";
        QTest::newRow("negative rounding to zero") << qint64(-4999) << 0 << "0";
        QTest::newRow("one place") << qint64(12345678) << 1 << "1234,6";
        // 1,0005 at three places rounds up to 1,001; the zeros before the last digit stay.
        QTest::newRow("three places keep zeros") << qint64(10005) << 3 << "1,001";
        QTest::newRow("four places, never grouped") << qint64(-12345678901) << 4 << "-1234567,8901";
        // More than four decimals asks for precision that is not stored, so it is held at four.
        QTest::newRow("more than four is four") << qint64(7) << 9 << "0,0007";
    }
    void fixedTexts()
    {
        QFETCH(qint64, units);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(Money::fromUnits(units).fixedText(decimals), text);
    }

    void arithmeticIsCheckedNeverWrapped()
    {
        // Three additions of 1000 units give exactly 3000, and subtracting a parsed 0,3 leaves
        // exactly zero.
        Money tenth = Money::parse(QStringLiteral("0,1"));
        Money sum;
        for (int i = 0; i < 3; ++i) sum += tenth;
        QCOMPARE(sum.units(), qint64(3000));
        QCOMPARE((sum - Money::parse(QStringLiteral("0,3"))).units(), qint64(0));
        // big is half the qint64 maximum. Adding one, or taking two from -big, already raises,
        // though neither would wrap the type, while big - 1 passes.
        const Money big = Money::fromUnits(std::numeric_limits<qint64>::max() / 2);
        QVERIFY(raised([&] { (void)(big - Money::fromUnits(1)); }).isEmpty());
        QVERIFY(!raised([&] { (void)(big + Money::fromUnits(1)); }).isEmpty());
        QVERIFY(!raised([&] { (void)(-big - Money::fromUnits(2)); }).isEmpty());
        // The positive of the smallest qint64 does not exist, so negating it raises.
        QVERIFY(!raised([] { (void)(-Money::fromUnits(std::numeric_limits<qint64>::min())); }).isEmpty());
        // checkedRange returns the value unchanged up to kMaxUnits and raises one unit beyond.
        QCOMPARE(Money::fromUnits(Money::kMaxUnits).checkedRange().units(), Money::kMaxUnits);
        QVERIFY(!raised([] { Money::fromUnits(Money::kMaxUnits + 1).checkedRange(); }).isEmpty());
        // rounded() gives whole units half away from zero: 15000 is 1,5 and gives 2, 14999 gives
        // 1, and the negatives mirror them.
        QCOMPARE(Money::fromUnits(15000).rounded(), qint64(2));
        QCOMPARE(Money::fromUnits(14999).rounded(), qint64(1));
        QCOMPARE(Money::fromUnits(-15000).rounded(), qint64(-2));
        QCOMPARE(Money::fromUnits(-14999).rounded(), qint64(-1));
    }

    // Every way a value reaches a money column refuses one that is out of range, and stores nothing.
    void fieldRefusesOutOfRange_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        const QString tail = QStringLiteral(" çok büyük: bir tutar en fazla 99.999.999.999,99 olabilir.");
        QTest::newRow("typed text") << QVariant(QStringLiteral("1000000000000000")) << "'1000000000000000'" + tail;
        // A Money out of range is quoted in its exact plain text, four decimals included.
        QTest::newRow("money") << QVariant::fromValue(Money::fromUnits(Money::kMaxUnits + 1)) << "'99999999999,9901'" + tail;
        QTest::newRow("negative money") << QVariant::fromValue(Money::fromUnits(-Money::kMaxUnits - 1))
                                        << "'-99999999999,9901'" + tail;
        QTest::newRow("integer") << QVariant(qint64(1000000000000000)) << "'1000000000000000'" + tail;
        // The largest unsigned value is quoted as it is, not read as a negative signed number.
        QTest::newRow("unsigned") << QVariant(quint64(18446744073709551615ULL)) << "'18446744073709551615'" + tail;
        // a binary number is refused whatever its size: money never passes through a double
        const QString noDouble = QStringLiteral(" bir tutar olarak kabul edilemez: tutarlar tam değerle (Money) ya da metin olarak verilmelidir.");
        // Doubles are refused at any size; the quote shows the double's full digits with a comma,
        // which is why 0,1 appears as 0,10000000000000001.
        QTest::newRow("double") << QVariant(1e15) << "'1000000000000000'" + noDouble;
        QTest::newRow("double past the type") << QVariant(-1e300) << "'-1,0000000000000001e+300'" + noDouble;
        QTest::newRow("ordinary double") << QVariant(0.1) << "'0,10000000000000001'" + noDouble;
    }
    void fieldRefusesOutOfRange()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        TestEnv env;
        // Seeded at 125,00 so an unchanged value after the refusal can be seen.
        addCustomer(env.db(), QStringLiteral("ALİ"), 1250000);
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        d.edit();
        QCOMPARE(raised([&] { d[QStringLiteral("ToplamBorc")].setValue(value); }), message);
        // Posting after the refusal must write nothing new; the check below reads the raw column.
        d.post();
        QCOMPARE(storedBalance(env.db(), QStringLiteral("ALİ")), qint64(1250000));
    }

    void fieldTakesTheLargestValue()
    {
        TestEnv env;
        addCustomer(env.db(), QStringLiteral("ALİ"), 0);
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        d.edit();
        // Text set through the field takes the same parse as Money::parse, and the largest value
        // passes.
        d[QStringLiteral("ToplamBorc")].setAsString(QStringLiteral("99999999999,99"));
        d.post();
        QCOMPARE(storedBalance(env.db(), QStringLiteral("ALİ")), Money::kMaxUnits);
        d.edit();
        d[QStringLiteral("ToplamBorc")].setAsMoney(Money::fromUnits(-Money::kMaxUnits));
        d.post();
        QCOMPARE(d[QStringLiteral("ToplamBorc")].asMoney().units(), -Money::kMaxUnits);
        // asString is the plain text of the stored units.
        QCOMPARE(d[QStringLiteral("ToplamBorc")].asString(), QStringLiteral("-99999999999,99"));
        // asInteger rounds half away from zero: -99999999999,99 becomes -100000000000, which is
        // -kMaxWhole - 1.
        QCOMPARE(d[QStringLiteral("ToplamBorc")].asInteger(), -Money::kMaxWhole - 1);
        QVERIFY(d[QStringLiteral("ToplamBorc")].asBoolean());
        d.edit();
        // A qint64 given to setValue counts whole currency units, so kMaxWhole is stored as
        // kMaxWhole times kScale.
        d[QStringLiteral("ToplamBorc")].setValue(qint64(Money::kMaxWhole));
        d.post();
        QCOMPARE(storedBalance(env.db(), QStringLiteral("ALİ")), Money::kMaxWhole * Money::kScale);
    }

    // The balance and the receipt are posted from one parsed value: 1,00005 is 1,0001 in both.
    void postingsShareOneExactValue()
    {
        TestEnv env;
        addCustomer(env.db(), QStringLiteral("ALİ"), 0);
        Dataset m(env.db(), QStringLiteral("Musteriler"));
        Dataset r(env.db(), QStringLiteral("uretim_hizmet"));
        Dataset c(env.db(), QStringLiteral("cariHareketleri"));
        m.open(); r.open(); c.open();
        // Rounding happens once here: 1,00005 becomes 10001 units, and every posting below reuses
        // that same value.
        const Money tutar = Money::parse(QStringLiteral("1,00005"), QStringLiteral("TUTAR"));
        {
            // The three postings are written in one transaction, committed before it leaves scope.
            Transaction t(env.db());
            m.edit();
            // The balance drops by the parsed value: 0 - 10001 gives -10001.
            m[QStringLiteral("ToplamBorc")].setAsMoney(m[QStringLiteral("ToplamBorc")].asMoney() - tutar);
            m.post();
            r.append();
            r[QStringLiteral("Tutar")].setAsMoney(tutar);
            r.post();
            c.append();
            c[QStringLiteral("Alacak")].setAsMoney(-tutar);
            // The balance is read back from the posted customer row, so the movement records the
            // value just stored.
            c[QStringLiteral("Bakiye")].setAsMoney(m[QStringLiteral("ToplamBorc")].asMoney());
            c.post();
            t.commit();
        }
        QCOMPARE(storedBalance(env.db(), QStringLiteral("ALİ")), qint64(-10001));
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT Tutar FROM uretim_hizmet")).toLongLong(), qint64(10001));
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT Alacak FROM cariHareketleri")).toLongLong(), qint64(-10001));
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT Bakiye FROM cariHareketleri")).toLongLong(), qint64(-10001));
    }

    // Money values come out of the views as Money, never as a double.
    void viewsGiveMoney()
    {
        TestEnv env;
        // 26750 units is 2,675, a value whose rounding shows any loss of exactness.
        addCustomer(env.db(), QStringLiteral("ALİ"), 26750);
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        const QVariant v = d.valueAt(0, QStringLiteral("ToplamBorc"));
        QCOMPARE(v.typeId(), qMetaTypeId<Money>());
        QCOMPARE(v.value<Money>().units(), qint64(26750));
        QCOMPARE(d[QStringLiteral("ToplamBorc")].value().value<Money>().units(), qint64(26750));
        QCOMPARE(d.lookup(QStringLiteral("AdiSoyadi"), QStringLiteral("ali"), QStringLiteral("ToplamBorc")).value<Money>().units(),
                 qint64(26750));
        // a filter literal is read exactly too
        d.setFilter(QStringLiteral("[ToplamBorc] = 2.675"));
        // Filtering is switched on once; the later setFilter calls take effect while it stays on.
        d.setFiltered(true);
        QCOMPARE(d.recordCount(), 1);
        // A decimal-point literal and a quoted regional one both match exactly, while 2.6749
        // matches nothing: the comparison is on units.
        d.setFilter(QStringLiteral("[ToplamBorc] = '2,675'"));
        QCOMPARE(d.recordCount(), 1);
        d.setFilter(QStringLiteral("[ToplamBorc] = 2.6749"));
        QCOMPARE(d.recordCount(), 0);
    }

    // Totals in SQL: 0,1 + 0,2 is 0,3 and many cents add up to the cent.
    void datasetTotalsAreExact()
    {
        TestEnv env;
        addCustomer(env.db(), QStringLiteral("A"), 1000);
        addCustomer(env.db(), QStringLiteral("B"), 2000);
        addCustomer(env.db(), QStringLiteral("C"), Money::kMaxUnits);
        addCustomer(env.db(), QStringLiteral("D"), -Money::kMaxUnits);
        // This row's ToplamBorc is left empty; A and B sum to 3000 and C and D cancel out.
        env.db()->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi) VALUES ('BOŞ')"));
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        RowSource& rows = d;
        QCOMPARE(rows.total(RowSource::Total::Sum, QStringLiteral("ToplamBorc")).value<Money>().units(), qint64(3000));
        QCOMPARE(rows.total(RowSource::Total::Count, QStringLiteral("ToplamBorc")).toLongLong(), qint64(4));
        // Count counts values that are present: four balances, but five names because the empty
        // balance still has one.
        QCOMPARE(rows.total(RowSource::Total::Count, QStringLiteral("AdiSoyadi")).toLongLong(), qint64(5));
        // the default walk over the same rows gives the same answer
        QCOMPARE(rows.RowSource::total(RowSource::Total::Sum, QStringLiteral("ToplamBorc")).value<Money>().units(), qint64(3000));
        // The qualified call skips Dataset's own total and walks the rows through the base class,
        // which must give the same result.
        QCOMPARE(rows.RowSource::total(RowSource::Total::Count, QStringLiteral("ToplamBorc")).toLongLong(), qint64(4));
        // a text column is read row by row: its number texts add exactly
        d.edit();
        // The first two rows get the texts 0,1 and 0,2; next moves to the second row between the
        // two edits.
        d[QStringLiteral("Aciklama")].setAsString(QStringLiteral("0,1"));
        d.post();
        d.next();
        d.edit();
        d[QStringLiteral("Aciklama")].setAsString(QStringLiteral("0,2"));
        d.post();
        // Number texts in a text column are parsed and summed exactly: 1000 + 2000 units.
        QCOMPARE(rows.total(RowSource::Total::Sum, QStringLiteral("Aciklama")).value<Money>().units(), qint64(3000));
    }

    void memoryTotals()
    {
        MemoryRows rows({"V"});
        rows.add({QVariant::fromValue(Money::parse(QStringLiteral("0,1")))});
        rows.add({QStringLiteral("0,2")});
        rows.add({qint64(3)});
        // A missing value is skipped in both sum and count.
        rows.add({QVariant()});
        // A word is skipped by the sum but counted, so the count is 4: 0,1 + 0,2 + 3 is 33000
        // units.
        rows.add({QStringLiteral("İNDİRİM")});
        QCOMPARE(rows.total(RowSource::Total::Sum, "V").value<Money>().units(), qint64(33000));
        QCOMPARE(rows.total(RowSource::Total::Count, "V").toLongLong(), qint64(4));
        // One double among the values makes the sum a double, 3.8.
        rows.add({0.5});   // a double is not money: the sum becomes a double
        const QVariant s = rows.total(RowSource::Total::Sum, "V");
        QCOMPARE(s.typeId(), int(QMetaType::Double));
        QCOMPARE(s.toDouble(), 3.8);
    }

    // What a double gets wrong, the report prints exactly.
    void reportSumsAreExact_data()
    {
        QTest::addColumn<QStringList>("values");   // regional texts stored as money
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("lessACent");
        // General prints the exact plain text ("0,3"); Money prints two grouped decimals ("0,30").
        const int general = int(ValueFormat::General), money = int(ValueFormat::Money);
        QTest::newRow("tenth and fifth") << QStringList{"0,1", "0,2"} << general << "0,3" << "2" << "0,29";
        QTest::newRow("tenth and fifth as money") << QStringList{"0,1", "0,2"} << money << "0,30" << "2" << "0,29";
        // The difference 0,01 - 0,01 prints as "0" in the general format.
        QTest::newRow("largest less almost as much")
            << QStringList{"99999999999,99", "-99999999999,98"} << general << "0,01" << "2" << "0";
        QTest::newRow("largest") << QStringList{"99999999999,99"} << money << "99.999.999.999,99" << "1"
                                 << "99.999.999.999,98";
        // Two thousand cents add to exactly 20, and taking a cent leaves 19,99.
        QTest::newRow("many cents") << QStringList(2000, "0,01") << general << "20" << "2000" << "19,99";
        // A sum may exceed the largest single amount: fifty times the maximum still prints
        // exactly.
        QTest::newRow("many largest values") << QStringList(50, "99999999999,99") << money << "4.999.999.999.999,50"
                                             << "50" << "4.999.999.999.999,49";
    }
    void reportSumsAreExact()
    {
        QFETCH(QStringList, values);
        QFETCH(int, format);
        QFETCH(QString, sum);
        QFETCH(QString, count);
        QFETCH(QString, lessACent);
        TestEnv env;
        {
            Transaction t(env.db());
            // Values go in as raw units through SQL, so only the report's own arithmetic is
            // tested.
            for (const QString& v : values)
                env.db()->exec(QStringLiteral("INSERT INTO MasrafGiderler (Miktar) VALUES (?)"), {Money::parse(v).units()});
            t.commit();
        }
        Dataset d(env.db(), QStringLiteral("MasrafGiderler"));
        d.open();
        ReportLayout l = sumLayout(ValueFormat(format));
        // The layout is written for a column V; renaming it points every item at Miktar.
        for (auto& b : l.bands)
            for (auto& it : b.items) it.text.replace(QStringLiteral("T.V"), QStringLiteral("T.Miktar"));
        ReportEngine::Datasets sets;
        sets.insert("t", &d);
        // A fixed time keeps the prepared report the same on every run.
        const PreparedReport r = ReportEngine::prepare(l, sets, TestEnv::fixedNow());
        QCOMPARE(r.textsOf("Toplam").first().text, sum);
        QCOMPARE(r.textsOf("Adet").first().text, count);
        QCOMPARE(r.textsOf("Fark").first().text, lessACent);
        QCOMPARE(r.textsOf("V").size(), values.size());
        // The first row prints in the band's format, grouped for Money and plain for General.
        QCOMPARE(r.textsOf("V").first().text, format == int(ValueFormat::Money) ? Money::parse(values.first()).text()
                                                                                : Money::parse(values.first()).plainText());
    }

    // A summary asks its source once; a sum shown in the rows is kept row by row.
    void summaryAsksTheSourceOnce()
    {
        CountingRows rows({"V"});
        for (int i = 0; i < 30; ++i) rows.add({QStringLiteral("0,1")});
        ReportEngine::Datasets sets;
        sets.insert("t", &rows);
        PreparedReport r = ReportEngine::prepare(sumLayout(ValueFormat::Money), sets, TestEnv::fixedNow());
        // The summary asks the source once for the sum and once for the count, not once per row.
        QCOMPARE(rows.totalsAsked, 2);   // the sum and the count
        QCOMPARE(r.textsOf("Toplam").first().text, QStringLiteral("3,00"));
        QCOMPARE(r.textsOf("Adet").first().text, QStringLiteral("30"));

        rows.totalsAsked = 0;
        // With the sum running in the rows it is built row by row, so only the count is asked for.
        r = ReportEngine::prepare(sumLayout(ValueFormat::Money, true), sets, TestEnv::fixedNow());
        QCOMPARE(rows.totalsAsked, 1);   // the count only; the sum runs with the rows
        QCOMPARE(r.textsOf("V").first().text, QStringLiteral("0,10"));
        // The tenth row has added ten times 0,1, which is exactly 1,00.
        QCOMPARE(r.textsOf("V")[9].text, QStringLiteral("1,00"));
        QCOMPARE(r.textsOf("V").last().text, QStringLiteral("3,00"));
        QCOMPARE(r.textsOf("Toplam").first().text, QStringLiteral("3,00"));
    }

    void gridShowsExactTexts_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("plain");
        QTest::newRow("largest") << Money::kMaxUnits << "99.999.999.999,99" << "99999999999,99";
        QTest::newRow("most negative") << -Money::kMaxUnits << "-99.999.999.999,99" << "-99999999999,99";
        QTest::newRow("half up") << qint64(26750) << "2,68" << "2,675";
        QTest::newRow("minus a trifle") << qint64(-49) << "0,00" << "-0,0049";
        QTest::newRow("ten-thousandth") << qint64(1) << "0,00" << "0,0001";
        // 99999999999,9899 rounds to ,99 at two places; it does not carry into a new whole unit.
        QTest::newRow("largest with four places") << qint64(999999999999899) << "99.999.999.999,99" << "99999999999,9899";
    }
    void gridShowsExactTexts()
    {
        QFETCH(qint64, units);
        QFETCH(QString, money);
        QFETCH(QString, plain);
        TestEnv env;
        addCustomer(env.db(), QStringLiteral("ALİ"), units);
        Dataset d(env.db(), QStringLiteral("Musteriler"));
        d.open();
        DataGrid g;
        GridColumn asMoney;
        asMoney.field = QStringLiteral("ToplamBorc");
        asMoney.format = GridColumn::Format::Money;
        GridColumn asIs;
        asIs.field = QStringLiteral("ToplamBorc");
        // Both columns show the same field; only the first has the Money format.
        g.setSource(&d, {asMoney, asIs});
        QCOMPARE(g.displayText(0, 0), money);
        QCOMPARE(g.displayText(0, 1), plain);
        // The field's text is the same as the unformatted grid column.
        QCOMPARE(d[QStringLiteral("ToplamBorc")].asString(), plain);
    }

    void gridMoneyFormatOfOtherValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // A number text is parsed and shown as money; a word passes through unchanged.
        QTest::newRow("number text") << QVariant(QStringLiteral("1250,5")) << "1.250,50";
        QTest::newRow("word") << QVariant(QStringLiteral("YOK")) << "YOK";
        // An integer counts as whole units and is shown as 7,00.
        QTest::newRow("integer") << QVariant(qint64(7)) << "7,00";
        // A double is still shown, rounded to two decimals and grouped.
        QTest::newRow("ratio") << QVariant(1234567.891) << "1.234.567,89";
        QTest::newRow("empty") << QVariant() << "";
    }
    void gridMoneyFormatOfOtherValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(DataGridModel::formatValue(value, GridColumn::Format::Money), text);
    }
};

QTEST_MAIN(TestMoney)
#include "test_money.moc"
