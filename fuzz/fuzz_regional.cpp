// Money, the regional number texts and dates: no text the operator types may crash, overflow
// or read back as another amount or another moment.
#include "FuzzSupport.h"
#include "platform/Errors.h"
#include "platform/Money.h"
#include "platform/Regional.h"
#include <cmath>

namespace {

QString withoutGrouping(QString s) { return s.remove(QLatin1Char('.')); }

void checkMoney(const QString& in)
{
    Money m;
    const bool ok = Money::tryParse(in, &m);
    // parse and tryParse agree; parse raises only ConvertError
    bool parsed = false;
    try {
        const Money p = Money::parse(in, QStringLiteral("Tutar"));
        parsed = true;
        FUZZ_CHECK(p.units() == m.units(), in);
    } catch (const ConvertError&) {
    }
    FUZZ_CHECK(parsed == ok, in);
    if (!ok) return;

    FUZZ_CHECK(m.inRange(), in);
    // every text of the amount reads back as what it says
    Money back;
    const QString plain = m.plainText();
    FUZZ_CHECK(Money::tryParse(plain, &back) && back.units() == m.units(), in + QStringLiteral(" -> ") + plain);
    const QString four = m.fixedText(4);
    FUZZ_CHECK(Money::tryParse(four, &back) && back.units() == m.units(), in + QStringLiteral(" -> ") + four);
    // the grouped text is the amount rounded to two places, half away from zero
    const QString shown = m.text();
    FUZZ_CHECK(Money::tryParse(shown, &back), in + QStringLiteral(" -> ") + shown);   // grouped, as shown
    Money plainBack;
    FUZZ_CHECK(Money::tryParse(withoutGrouping(shown), &plainBack) && plainBack.units() == back.units(), in + QStringLiteral(" -> ") + shown);
    const qint64 cents = m.units() / 100, rest = m.units() % 100;
    const qint64 expect = (cents + (rest >= 50 ? 1 : rest <= -50 ? -1 : 0)) * 100;
    FUZZ_CHECK(back.units() == expect, in + QStringLiteral(" -> ") + shown);
    FUZZ_CHECK(shown != QLatin1String("-0,00"), in);
    // whole units: the rounded value may pass the bound (99.999.999.999,99 shows 100000000000)
    bool whole = false;
    FUZZ_CHECK(m.fixedText(0).toLongLong(&whole) == m.rounded() && whole, in + QStringLiteral(" -> ") + m.fixedText(0));

    // arithmetic within the stored range never overflows
    const Money sum = m + m;
    FUZZ_CHECK(sum.units() == 2 * m.units(), in);
    FUZZ_CHECK((sum - m).units() == m.units(), in);
    FUZZ_CHECK((-m).units() == -m.units(), in);
    // the same text as a plain number (which has no grouping) agrees to within the double's precision
    double d = 0;
    FUZZ_CHECK(Regional::tryNumber(withoutGrouping(in), &d), in);
    FUZZ_CHECK(std::fabs(d - m.toDouble()) <= 1e-4 + std::fabs(d) * 1e-12, in);
}

void checkNumber(const QString& in)
{
    double d = 0;
    const bool ok = Regional::tryNumber(in, &d);
    bool converted = false;
    try { FUZZ_CHECK(Regional::toNumber(in) == d, in); converted = true; } catch (const ConvertError&) {}
    FUZZ_CHECK(converted == ok, in);
    if (ok) {
        FUZZ_CHECK(std::isfinite(d), in);
        for (int dec = 0; dec <= 4; ++dec) {
            const QString f = Regional::fixed(d, dec);
            const QString g = Regional::grouped(d, dec);
            FUZZ_CHECK(withoutGrouping(g) == f, in + QStringLiteral(" -> ") + g);
            double back = 0;
            FUZZ_CHECK(Regional::tryNumber(f, &back), in + QStringLiteral(" -> ") + f);
            // the value is taken to ten-thousandths before it is rounded (so 2,675 reads 2,68):
            // off by at most half a place plus half a ten-thousandth
            if (std::fabs(d) < 1e13)
                FUZZ_CHECK(std::fabs(back - d) <= 0.5 * std::pow(10.0, -dec) + 0.5e-4 + 1e-9 * std::fabs(d),
                           in + QStringLiteral(" -> ") + f);
        }
        const QString p = Regional::plain(d);
        double back = 0;
        FUZZ_CHECK(Regional::tryNumber(p, &back), in + QStringLiteral(" -> ") + p);
    }
    try { (void)Regional::toInteger(in); } catch (const ConvertError&) {}
}

void checkDate(const QString& in)
{
    QDateTime dt;
    const bool ok = Regional::tryDateTime(in, &dt);
    bool converted = false;
    try { FUZZ_CHECK(Regional::toDateTime(in) == dt, in); converted = true; } catch (const ConvertError&) {}
    FUZZ_CHECK(converted == ok, in);
    if (!ok) return;
    FUZZ_CHECK(dt.isValid(), in);
    // what the program writes reads back as the same moment
    const QString shown = Regional::dateTimeText(dt);
    QDateTime back;
    FUZZ_CHECK(Regional::tryDateTime(shown, &back) && back == dt, in + QStringLiteral(" -> ") + shown);
    const QString day = Regional::dateText(dt.date());
    FUZZ_CHECK(Regional::tryDateTime(day, &back) && back.date() == dt.date(), in + QStringLiteral(" -> ") + day);
    (void)Regional::timeText(dt.time());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString in = fuzz::text(data, size);
    checkMoney(in);
    checkNumber(in);
    checkDate(in);
    return 0;
}
