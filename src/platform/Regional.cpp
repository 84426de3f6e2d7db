/*
 * Turns values into the program's fixed Turkish texts and reads them back. TurkceBuyukHarf folds
 * text and quoted quotes it. In Regional, roundedText does the rounding, fixed drops the sign of a
 * rounded zero and switches to the decimal comma, and grouped adds dots to fixed's integer part.
 * Parsing accepts only the comma form (parseDecimal feeds tryNumber) and a fixed list of date
 * formats.
 */
#include "platform/Regional.h"
#include "platform/Errors.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

QString TurkceBuyukHarf(const QString& text)
{
    // every letter the fold changes is a single UTF-16 unit
    QString out = text;
    // Each UTF-16 unit is folded on its own; a surrogate half matches no case of turkceBuyukHarf
    // and passes through unchanged.
    for (QChar& c : out) c = QChar(char16_t(turkceBuyukHarf(c.unicode())));
    return out;
}

QString quoted(const QString& value)
{
    QString s = value;
    // Example: O'Neil becomes 'O''Neil'.
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// The number is quoted as its decimal text: 42 becomes '42'.
QString quoted(qint64 value) { return quoted(QString::number(value)); }

namespace Regional {

// A dot goes after any digit that has a multiple of three digits after it. For "1234567", i = 0
// leaves 6 digits and i = 3 leaves 3, giving "1.234.567"; "123" gets none.
static QString groupDigits(const QString& digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        out += digits.at(i);
        const int rest = n - i - 1;
        if (rest > 0 && rest % 3 == 0) out += QLatin1Char('.');
    }
    return out;
}

// A value's text with `decimals` places, halves rounded away from zero. The value is first
// taken to ten-thousandths, so a ratio worked out as 2,675 reads "2,68" and not the "2,67" of
// its nearest binary double.
static QString roundedText(double value, int decimals)
{
    // Outside 0..4 places, for NaN or infinity, or for magnitudes whose ten-thousandths could
    // overflow qint64, Qt's own fixed rounding is used instead.
    if (decimals < 0 || decimals > 4 || !std::isfinite(value) || std::fabs(value) >= 1e14)
        return QString::number(value, 'f', std::max(decimals, 0));
    // Example 2.675 at 2 places: units = 26750, div = 100, r = (26750 + 50) / 100 = 268, scale =
    // 100, giving "2.68".
    const qint64 units = std::llround(value * 10000.0);
    qint64 div = 1;
    for (int i = decimals; i < 4; ++i) div *= 10;
    // Rounding the magnitude and putting the sign back sends halves away from zero: -2.675 gives r
    // = 268 and "-2.68".
    const qint64 mag = (units < 0 ? -units : units);
    const qint64 r = (mag + div / 2) / div;        // in 10^-decimals
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    QString s = QString::number(r / scale);
    if (decimals > 0)
        s += QLatin1Char('.') + QString::number(r % scale).rightJustified(decimals, QLatin1Char('0'));
    return (units < 0 ? QStringLiteral("-") : QString()) + s;
}

QString fixed(double value, int decimals)
{
    QString s = roundedText(value, decimals);
    if (s.startsWith(QLatin1Char('-'))) {
        // "-0,00" reads wrongly at a desk: a rounded zero has no sign
        bool allZero = true;
        // The dot is still the decimal mark at this point. For example, -0.001 at 2 places gives
        // "-0.00", then "0.00" and finally "0,00".
        for (QChar c : s.mid(1)) if (c != u'0' && c != u'.') { allZero = false; break; }
        if (allZero) s = s.mid(1);
    }
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

QString grouped(double value, int decimals)
{
    // fixed has already rounded and removed a zero's sign, so only a real negative keeps '-'. That
    // sign is taken off so groupDigits sees digits only: -1234.5 at 2 places gives "-1234,50" and
    // then "-1.234,50".
    QString s = fixed(value, decimals);
    bool neg = s.startsWith(QLatin1Char('-'));
    if (neg) s = s.mid(1);
    const int comma = s.indexOf(QLatin1Char(','));
    QString intPart = comma < 0 ? s : s.left(comma);
    QString frac = comma < 0 ? QString() : s.mid(comma);
    return (neg ? QStringLiteral("-") : QString()) + groupDigits(intPart) + frac;
}

QString plain(double value)
{
    // shortest text that reads back as the same value, at most 15 significant digits
    QString s = QString::number(value, 'g', 15);
    // 'g' falls into exponent form for very large or very small magnitudes. Those values are
    // rewritten with four fixed places, and trailing zeros and the dot are dropped, so 1e-5 ends
    // as "0" and 1e20 as twenty-one digits with no comma.
    if (s.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        s = QString::number(value, 'f', 4);
        while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
            s.chop(1);
    }
    // A negative zero, or a tiny negative cut down to "-0" by the chopping above, reads as plain
    // 0.
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

// An invalid or null value gives an empty text.
QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }
QString timeText(const QTime& t) { return t.isValid() ? t.toString(QStringLiteral("hh:mm")) : QString(); }
QString dateTimeText(const QDateTime& dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
}

// Digits with an optional sign and at most one decimal comma; no grouping, no blanks inside.
static bool parseDecimal(const QString& text, bool* neg, QString* intDigits, QString* fracDigits)
{
    // Refused: blank text, a lone sign, a second comma, a dot, grouping dots or blanks inside.
    // "-,5" gives neg with empty integer digits and fraction "5".
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    *neg = false;
    int i = 0;
    if (t.at(0) == u'-' || t.at(0) == u'+') { *neg = t.at(0) == u'-'; i = 1; }
    bool comma = false;
    intDigits->clear();
    fracDigits->clear();
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= u'0' && c <= u'9') {
            (comma ? fracDigits : intDigits)->append(c);
        } else if (c == u',' && !comma) {
            comma = true;
        } else {
            return false;
        }
    }
    // At least one digit is needed, so "," or "-" alone fail, while ",5" and "5," pass.
    return !(intDigits->isEmpty() && fracDigits->isEmpty());
}

bool tryNumber(const QString& text, double* out)
{
    bool neg;
    QString a, b;
    if (!parseDecimal(text, &neg, &a, &b)) return false;
    bool ok = false;
    const double v = QString(a.isEmpty() ? QStringLiteral("0") : a).append(QLatin1Char('.')).append(b.isEmpty() ? QStringLiteral("0") : b).toDouble(&ok);
    // A digit string so long that it overflows to infinity is refused.
    if (!ok || !std::isfinite(v)) return false;
    if (out) *out = neg ? -v : v;
    return true;
}

double toNumber(const QString& text)
{
    double v = 0;
    if (!tryNumber(text, &v))
        throw ConvertError(QStringLiteral("'%1' geçerli bir sayı değil.").arg(text));
    return v;
}

qint64 toInteger(const QString& text)
{
    bool ok = false;
    // toLongLong accepts an optional sign and digits only; a comma, a dot or an out-of-range value
    // leaves ok false.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || text.trimmed().isEmpty())
        throw ConvertError(QStringLiteral("'%1' geçerli bir tam sayı değil.").arg(text));
    return v;
}

bool tryDateTime(const QString& text, QDateTime* out)
{
    const QString t = text.trimmed();
    // The forms are tried in order and the first valid result wins; the day-first forms come
    // before the ISO ones.
    static const char* const forms[] = {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy",
                                        "d.M.yyyy HH:mm:ss", "d.M.yyyy H:mm:ss", "d.M.yyyy H:mm", "d.M.yyyy",
                                        "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd",
                                        "yyyy-MM-ddTHH:mm:ss"};
    for (const char* f : forms) {
        const QString form = QString::fromLatin1(f);
        QDateTime dt = QDateTime::fromString(t, form);
        // When QDateTime::fromString gives no valid value for a form with no hours, the text is
        // read as a QDate and placed at midnight.
        if (!dt.isValid() && !form.contains(QLatin1Char('H'))) {
            QDate d = QDate::fromString(t, form);
            if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
        }
        // out may be null, to only test the text.
        if (dt.isValid()) { if (out) *out = dt; return true; }
    }
    return false;
}

QDateTime toDateTime(const QString& text)
{
    QDateTime dt;
    if (!tryDateTime(text, &dt))
        throw ConvertError(QStringLiteral("'%1' geçerli bir tarih değil.").arg(text));
    return dt;
}

} // namespace Regional
