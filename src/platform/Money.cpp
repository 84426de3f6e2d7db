#include "platform/Money.h"
#include "platform/Errors.h"
#include <limits>

namespace {

[[noreturn]] void outOfRange()
{
    throw ConvertError(QStringLiteral("Tutar çok büyük: en fazla 99.999.999.999,99 olabilir."));
}

constexpr qint64 kMaxUnits = Money::kMaxWhole * Money::kScale + (Money::kScale - 1);

// Within the operator range, with room for the sums of many such values.
qint64 checked(qint64 v)
{
    // a sum may exceed one typed amount, but never the range of the type
    if (v > std::numeric_limits<qint64>::max() / 2 || v < -(std::numeric_limits<qint64>::max() / 2))
        outOfRange();
    return v;
}

QString groupDigits(const QString& digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out.append(QLatin1Char('.'));
        out.append(digits.at(i));
    }
    return out;
}

} // namespace

Money Money::fromWhole(qint64 whole)
{
    if (whole > kMaxWhole || whole < -kMaxWhole) outOfRange();
    return fromUnits(whole * kScale);
}

bool Money::tryParse(const QString& text, Money* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    int i = 0;
    bool neg = false;
    if (t.at(0) == u'-' || t.at(0) == u'+') { neg = t.at(0) == u'-'; ++i; }
    QString a, b;
    bool comma = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u',') {
            if (comma) return false;
            comma = true;
        } else if (c >= u'0' && c <= u'9') {
            (comma ? b : a).append(c);
        } else {
            return false;
        }
    }
    if (a.isEmpty() && b.isEmpty()) return false;
    while (a.size() > 1 && a.startsWith(u'0')) a.remove(0, 1);
    if (a.size() > 11) return false;   // more than 99.999.999.999
    const QString frac = b.left(5).leftJustified(5, QLatin1Char('0'));
    qint64 v = (a.isEmpty() ? 0 : a.toLongLong()) * kScale + frac.left(4).toLongLong();
    if (frac.at(4) >= u'5') ++v;
    if (v > kMaxUnits) return false;
    if (out) *out = fromUnits(neg ? -v : v);
    return true;
}

Money Money::parse(const QString& text, const QString& boxCaption)
{
    Money m;
    if (tryParse(text, &m)) return m;
    QString digits = text.trimmed();
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) digits.remove(0, 1);
    const int comma = int(digits.indexOf(u','));
    const QString whole = comma < 0 ? digits : digits.left(comma);
    bool allDigits = !digits.isEmpty();
    for (QChar c : digits) if (!(c.isDigit() || c == u',')) allDigits = false;
    if (allDigits && digits.count(u',') <= 1 && whole.size() > 11) {
        QString bare = whole;
        while (bare.size() > 1 && bare.startsWith(u'0')) bare.remove(0, 1);
        if (bare.size() > 11) outOfRange();
    }
    if (boxCaption.isEmpty())
        throw ConvertError(QStringLiteral("'%1' geçerli bir sayı değil.").arg(text));
    throw ConvertError(QStringLiteral("%1 alanındaki '%2' geçerli bir sayı değil.").arg(boxCaption, text));
}

QString Money::fixedText(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    qint64 step = 1;
    for (int i = decimals; i < 4; ++i) step *= 10;
    const bool neg = m_units < 0;
    // magnitude in unsigned arithmetic: the most negative value has no positive twin
    quint64 mag = neg ? quint64(0) - quint64(m_units) : quint64(m_units);
    mag = (mag + quint64(step / 2)) / quint64(step);   // half away from zero
    quint64 div = 1;
    for (int i = 0; i < decimals; ++i) div *= 10;
    const QString whole = QString::number(mag / div);
    QString s = whole;
    if (decimals > 0)
        s += QLatin1Char(',') + QString::number(mag % div).rightJustified(decimals, QLatin1Char('0'));
    // a rounded zero has no sign
    if (neg && mag != 0) s.prepend(QLatin1Char('-'));
    return s;
}

QString Money::text() const
{
    QString s = fixedText(2);
    const bool neg = s.startsWith(u'-');
    if (neg) s.remove(0, 1);
    const int comma = int(s.indexOf(u','));
    return (neg ? QStringLiteral("-") : QString()) + groupDigits(s.left(comma)) + s.mid(comma);
}

QString Money::plainText() const
{
    QString s = fixedText(4);
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u',')) s.chop(1);
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

Money Money::operator-() const { return fromUnits(checked(-checked(m_units))); }

Money Money::operator+(Money o) const
{
    qint64 r;
    if (__builtin_add_overflow(m_units, o.m_units, &r)) outOfRange();
    return fromUnits(checked(r));
}

Money Money::operator-(Money o) const
{
    qint64 r;
    if (__builtin_sub_overflow(m_units, o.m_units, &r)) outOfRange();
    return fromUnits(checked(r));
}
