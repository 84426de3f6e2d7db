#include "platform/Money.h"
#include "platform/Errors.h"
#include <limits>

namespace {

const QString kBound = QStringLiteral("99.999.999.999,99");

[[noreturn]] void arithmeticOverflow()
{
    throw ConvertError(QStringLiteral("Tutar hesaplanamayacak kadar büyük."));
}

// Arithmetic keeps half of the type's range, so that a negation or one more step never wraps.
qint64 checked(qint64 v)
{
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 2;
    if (v > limit || v < -limit) arithmeticOverflow();
    return v;
}

enum class Parsed { Ok, Invalid, OutOfRange };

// Sign, digits and at most one decimal comma. The whole part may carry the grouping dots the
// program itself shows ("87.500", "1.254.580,25"), but only as whole groups of three: "12.5" is
// refused, it could be a decimal point.
Parsed parseUnits(const QString& text, qint64* units)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return Parsed::Invalid;
    int i = 0;
    bool neg = false;
    if (t.at(0) == u'-' || t.at(0) == u'+') { neg = t.at(0) == u'-'; ++i; }
    QString a, b;
    bool comma = false;
    int dots = 0;
    int groupDigits = 0;   // digits since the last dot
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u',') {
            if (comma) return Parsed::Invalid;
            if (dots > 0 && groupDigits != 3) return Parsed::Invalid;
            comma = true;
        } else if (c == u'.') {
            if (comma) return Parsed::Invalid;
            if (dots == 0 ? (a.isEmpty() || a.size() > 3) : groupDigits != 3) return Parsed::Invalid;
            ++dots;
            groupDigits = 0;
        } else if (c >= u'0' && c <= u'9') {
            (comma ? b : a).append(c);
            if (!comma) ++groupDigits;
        } else {
            return Parsed::Invalid;
        }
    }
    if (dots > 0 && !comma && groupDigits != 3) return Parsed::Invalid;
    if (a.isEmpty() && b.isEmpty()) return Parsed::Invalid;
    while (a.size() > 1 && a.startsWith(u'0')) a.remove(0, 1);
    if (a.size() > 11) return Parsed::OutOfRange;   // more than 99.999.999.999
    const QString frac = b.left(5).leftJustified(5, QLatin1Char('0'));
    qint64 v = (a.isEmpty() ? 0 : a.toLongLong()) * Money::kScale + frac.left(4).toLongLong();
    if (frac.at(4) >= u'5') ++v;   // half away from zero: the sign is applied after
    if (v > Money::kMaxUnits) return Parsed::OutOfRange;
    *units = neg ? -v : v;
    return Parsed::Ok;
}

} // namespace

Money Money::fromWhole(qint64 whole)
{
    if (whole > kMaxWhole || whole < -kMaxWhole)
        throw ConvertError(QStringLiteral("'%1' çok büyük: bir tutar en fazla %2 olabilir.").arg(whole).arg(kBound));
    return fromUnits(whole * kScale);
}

Money Money::checkedRange() const
{
    if (!inRange())
        throw ConvertError(QStringLiteral("'%1' çok büyük: bir tutar en fazla %2 olabilir.").arg(plainText(), kBound));
    return *this;
}

bool Money::tryParse(const QString& text, Money* out)
{
    qint64 v = 0;
    if (parseUnits(text, &v) != Parsed::Ok) return false;
    if (out) *out = fromUnits(v);
    return true;
}

Money Money::parse(const QString& text, const QString& boxCaption)
{
    qint64 v = 0;
    switch (parseUnits(text, &v)) {
    case Parsed::Ok:
        return fromUnits(v);
    case Parsed::OutOfRange:
        if (boxCaption.isEmpty())
            throw ConvertError(QStringLiteral("'%1' çok büyük: bir tutar en fazla %2 olabilir.").arg(text.trimmed(), kBound));
        throw ConvertError(QStringLiteral("%1 alanındaki '%2' çok büyük: en fazla %3 olabilir.").arg(boxCaption, text.trimmed(), kBound));
    case Parsed::Invalid:
        break;
    }
    // an empty box is named as such: "'' is not a number" tells the operator nothing
    if (text.trimmed().isEmpty())
        throw ConvertError(boxCaption.isEmpty() ? QStringLiteral("Tutar boş olamaz.")
                                                : QStringLiteral("%1 alanı boş olamaz.").arg(boxCaption));
    if (boxCaption.isEmpty())
        throw ConvertError(QStringLiteral("'%1' geçerli bir sayı değil.").arg(text));
    throw ConvertError(QStringLiteral("%1 alanındaki '%2' geçerli bir sayı değil.").arg(boxCaption, text));
}

namespace {
// The digits written from the right into a small buffer and made a text in one allocation: a
// long report writes a million amounts.
QString writtenOut(qint64 units, int decimals, bool grouped)
{
    decimals = qBound(0, decimals, 4);
    qint64 step = 1;
    for (int i = decimals; i < 4; ++i) step *= 10;
    const bool neg = units < 0;
    // magnitude in unsigned arithmetic: the most negative value has no positive twin
    quint64 mag = neg ? quint64(0) - quint64(units) : quint64(units);
    mag = (mag + quint64(step / 2)) / quint64(step);   // half away from zero
    const bool nonzero = mag != 0;
    char16_t buf[48];
    int at = 48;
    for (int i = 0; i < decimals; ++i) {
        buf[--at] = char16_t(u'0' + mag % 10);
        mag /= 10;
    }
    if (decimals > 0) buf[--at] = u',';
    int digits = 0;
    do {
        if (grouped && digits > 0 && digits % 3 == 0) buf[--at] = u'.';
        buf[--at] = char16_t(u'0' + mag % 10);
        mag /= 10;
        ++digits;
    } while (mag != 0);
    // a rounded zero has no sign: "-0,00" reads wrongly at a desk
    if (neg && nonzero) buf[--at] = u'-';
    return QString(reinterpret_cast<const QChar*>(buf + at), 48 - at);
}
} // namespace

QString Money::fixedText(int decimals) const { return writtenOut(m_units, decimals, false); }

QString Money::text() const { return writtenOut(m_units, 2, true); }

QString Money::plainText() const
{
    QString s = fixedText(4);
    while (s.endsWith(u'0') && s.contains(u',')) s.chop(1);
    if (s.endsWith(u',')) s.chop(1);
    return s;
}

qint64 Money::rounded() const
{
    const qint64 half = kScale / 2;
    return m_units >= 0 ? (m_units / kScale) + (m_units % kScale >= half ? 1 : 0)
                        : (m_units / kScale) - (-(m_units % kScale) >= half ? 1 : 0);
}

Money Money::operator-() const { return fromUnits(-checked(m_units)); }

Money Money::operator+(Money o) const
{
    qint64 r;
    if (__builtin_add_overflow(m_units, o.m_units, &r)) arithmeticOverflow();
    return fromUnits(checked(r));
}

Money Money::operator-(Money o) const
{
    qint64 r;
    if (__builtin_sub_overflow(m_units, o.m_units, &r)) arithmeticOverflow();
    return fromUnits(checked(r));
}

namespace {
// A money value read as text anywhere (QVariant::toString) reads as the operator types it.
[[maybe_unused]] const bool kTextConverter = QMetaType::registerConverter<Money, QString>(&Money::plainText);
}
