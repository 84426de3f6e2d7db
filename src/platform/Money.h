#pragma once
#include <QMetaType>
#include <QString>
#include <compare>

// An exact amount of money (also kilograms and yield percentages, which the database keeps in
// the same fixed-point form): ten-thousandths in a 64-bit integer. Arithmetic that would leave
// the range raises ConvertError; nothing wraps, nothing passes through a binary float.
class Money {
public:
    static constexpr qint64 kScale = 10000;
    // The largest whole amount an operator may type; sums of many such amounts still fit.
    static constexpr qint64 kMaxWhole = 99999999999LL;   // 99.999.999.999

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { Money m; m.m_units = units; return m; }
    static Money fromWhole(qint64 whole);                   // raises ConvertError when out of range
    constexpr qint64 units() const { return m_units; }
    constexpr bool isZero() const { return m_units == 0; }

    // Texts as the operator types them, by the regional rules: "12,5", "-3", "1250" (no grouping,
    // one decimal comma). More than four decimals round half away from zero on the fifth.
    static bool tryParse(const QString& text, Money* out);
    // As tryParse; raises ConvertError naming the text (and the box, when given).
    static Money parse(const QString& text, const QString& boxCaption = QString());

    QString text() const;                 // 1.234,50: grouped, two decimals, no currency symbol
    QString fixedText(int decimals) const;   // 1234,50: no grouping, rounded half away from zero
    QString plainText() const;            // shortest: 1250 / 12,5 / -0,25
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
