#pragma once
#include <QMetaType>
#include <QString>
#include <compare>

// An exact amount of money (also kilograms and yield percentages, which the database keeps in
// the same fixed-point form): ten-thousandths in a 64-bit integer. Nothing wraps and nothing
// passes through a binary float: a typed or stored value outside ±99.999.999.999,99 is refused,
// and arithmetic that would leave the type raises ConvertError.
class Money {
public:
    static constexpr qint64 kScale = 10000;
    // The largest whole amount an operator may type.
    static constexpr qint64 kMaxWhole = 99999999999LL;   // 99.999.999.999
    // The largest value a box or a stored column takes: 99.999.999.999,99. Sums of many such
    // values still fit the type; only what is stored or typed is held to this bound.
    static constexpr qint64 kMaxUnits = kMaxWhole * kScale + 9900;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { Money m; m.m_units = units; return m; }
    static Money fromWhole(qint64 whole);                   // raises ConvertError when out of range
    constexpr qint64 units() const { return m_units; }
    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool inRange() const { return m_units >= -kMaxUnits && m_units <= kMaxUnits; }
    // This value, or ConvertError naming the bound when it is not inRange().
    Money checkedRange() const;

    // Texts as the operator types them, by the regional rules: "12,5", "-3", "1250", one decimal
    // comma, and the grouping dots the program shows ("1.254.580,25"; "12.5" is refused). More
    // than four decimals round half away from zero on the fifth. A value outside the range is
    // refused.
    static bool tryParse(const QString& text, Money* out);
    // As tryParse; raises ConvertError naming the text (and the box, when given), with its own
    // texts for an empty box and for a value that is too large.
    static Money parse(const QString& text, const QString& boxCaption = QString());

    QString text() const;                 // 1.234,50: grouped, two decimals, no currency symbol
    QString fixedText(int decimals) const;   // 1234,50: no grouping, rounded half away from zero
    QString plainText() const;            // shortest: 1250 / 12,5 / -0,25
    // Whole units, the fraction rounded half away from zero.
    qint64 rounded() const;
    // Only for ratios and display scales, never for a stored or posted value.
    double toDouble() const { return double(m_units) / double(kScale); }

    Money operator-() const;
    Money operator+(Money o) const;
    Money operator-(Money o) const;
    Money& operator+=(Money o) { return *this = *this + o; }
    Money& operator-=(Money o) { return *this = *this - o; }
    constexpr auto operator<=>(const Money&) const = default;

private:
    qint64 m_units = 0;
};

Q_DECLARE_METATYPE(Money)
