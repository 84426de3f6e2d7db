#pragma once
#include <QDateTime>
#include <QString>

// Turkish upper-casing of the name boxes: ı→I, i→İ and the Turkish letters first, then a–z.
// The one fold of the program: the database's Turkish text rules use it too.
QString TurkceBuyukHarf(const QString& text);

// TurkceBuyukHarf of one character (a Unicode code point).
constexpr char32_t turkceBuyukHarf(char32_t c)
{
    switch (c) {
    case U'ı': return U'I';
    case U'i': return U'İ';
    case U'ş': return U'Ş';
    case U'ç': return U'Ç';
    case U'ö': return U'Ö';
    case U'ü': return U'Ü';
    case U'ğ': return U'Ğ';
    default: return (c >= U'a' && c <= U'z') ? c - 32 : c;
    }
}

// The quoting rule: the value in single quotes, every single quote inside it doubled.
QString quoted(const QString& value);
QString quoted(qint64 value);

// Turkish regional texts, fixed by the program and never taken from the machine's locale:
// decimal comma, '.' thousands separator, dd.MM.yyyy, hh:mm, dd.MM.yyyy hh:mm:ss.
namespace Regional {
// Numbers that are not money (ratios, yields worked out, values of in-memory rows); money has
// its own exact texts in Money.
QString fixed(double value, int decimals);          // 1234,50 (no grouping)
QString grouped(double value, int decimals);        // 1.234,50
QString plain(double value);                         // shortest form: 1250 / 12,5 / -0,25
QString dateText(const QDate& d);                    // 12.12.2026
QString timeText(const QTime& t);                    // 09:05
QString dateTimeText(const QDateTime& dt);           // 12.12.2026 09:05:00

// Strict conversions as the operator types them: "12,5" is a number, "12.5" or "" is not.
bool tryNumber(const QString& text, double* out);
double toNumber(const QString& text);                // throws ConvertError
qint64 toInteger(const QString& text);               // throws ConvertError
bool tryDateTime(const QString& text, QDateTime* out); // dd.MM.yyyy[ hh:mm[:ss]] or ISO yyyy-MM-dd[ hh:mm:ss]
QDateTime toDateTime(const QString& text);           // throws ConvertError
}
