// Scale indicator lines: whatever comes down the serial line (noise, half lines, a wrong speed)
// must not crash the reader, and a weight it reads is in range and reads back as itself.
// The usual form is read only from a whole line of the indicator's shape: a line read as a
// weight is one a plain scanner here reads the same, and changing any one byte of such a line
// gives the same weight or no weight, unless the byte is one of the number's own characters.
#include "FuzzSupport.h"
#include "platform/Scale.h"
#include <cctype>

namespace {

const ScaleLineParser& usual()
{
    static const ScaleLineParser p;
    return p;
}

// a technician's pattern for an indicator that sends "S 0123.45" / "U 0123.40"
const ScaleLineParser& own()
{
    static const ScaleLineParser p(QStringLiteral("^(?<durum>[SUO][TSL]?)\\s*(?<isaret>[-+ ]?)(?<agirlik>\\d+(?:[.,]\\d+)?)\\s*(?<birim>KG|G)?$"));
    return p;
}

// the reading as an indicator would send it in the usual form
QByteArray usualLine(const ScaleReading& r)
{
    const qint64 u = r.kg.units();
    const quint64 mag = u < 0 ? quint64(0) - quint64(u) : quint64(u);
    QByteArray digits = QByteArray::number(mag / quint64(Money::kScale)) + '.' +
                        QByteArray::number(mag % quint64(Money::kScale)).rightJustified(4, '0');
    return QByteArray(r.stability == ScaleReading::Stability::Moving ? "US" : "ST") + (r.net ? ",NT," : ",GS,") +
           (u < 0 ? "-" : "+") + digits + "kg";
}

// What the usual form says a line is, scanned byte by byte without regular expressions:
// [blanks/STX] status sep kind sep [sign] [blanks] digits [mark digits] [blanks] [,] [blanks] KG [blanks/ETX]
struct Plain {
    ScaleReading::Kind kind = ScaleReading::Kind::Unreadable;
    ScaleReading::Stability stability = ScaleReading::Stability::Unknown;
    bool net = false;
    qint64 units = 0;
    qsizetype numberFrom = -1, numberTo = -1;   // [from, to): after the kind's separator, up to the unit
};

Plain plainReading(const QByteArray& raw)
{
    Plain r;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    qsizetype i = 0, end = raw.size();
    while (i < end && (blank(raw[i]) || raw[i] == 0x02)) ++i;
    while (end > i && (blank(raw[end - 1]) || raw[end - 1] == 0x03)) --end;
    for (qsizetype k = i; k < end; ++k) {
        const auto u = static_cast<unsigned char>(raw[k]);
        if (u != '\t' && (u < 0x20 || u > 0x7e)) return r;
    }
    auto up = [&](qsizetype k) { return k < end ? char(std::toupper(static_cast<unsigned char>(raw[k]))) : '\0'; };
    auto word = [&](const char* w) {
        qsizetype k = i;
        for (const char* c = w; *c; ++c, ++k)
            if (up(k) != *c) return false;
        i = k;
        return true;
    };
    // blanks, or blanks around one comma: at least one of them
    auto separator = [&] {
        const qsizetype from = i;
        while (i < end && blank(raw[i])) ++i;
        if (i < end && raw[i] == ',') ++i;
        while (i < end && blank(raw[i])) ++i;
        return i > from;
    };
    bool overloadStatus = false;
    if (word("ST")) r.stability = ScaleReading::Stability::Stable;
    else if (word("US") || word("MO")) r.stability = ScaleReading::Stability::Moving;
    else if (word("OL")) overloadStatus = true;
    else return r;
    if (!separator()) return r;
    if (word("GS")) r.net = false;
    else if (word("NT")) r.net = true;
    else return r;
    const qsizetype afterKind = i;
    if (!separator()) return r;
    const qsizetype numberFrom = afterKind + 1;
    bool negative = false;
    if (i < end && (raw[i] == '+' || raw[i] == '-')) negative = raw[i++] == '-';
    while (i < end && blank(raw[i])) ++i;
    const qsizetype overAt = i;
    if (word("OVERLOAD") || word("OVER") || word("OL")) {
        if (i != end) return r;
        r.kind = ScaleReading::Kind::Overload;
        return r;
    }
    i = overAt;
    // digits, at most one mark
    QByteArray whole, fraction;
    while (i < end && raw[i] >= '0' && raw[i] <= '9') whole += raw[i++];
    if (whole.isEmpty()) return r;
    if (i + 1 < end && (raw[i] == '.' || raw[i] == ',') && raw[i + 1] >= '0' && raw[i + 1] <= '9') {
        ++i;
        while (i < end && raw[i] >= '0' && raw[i] <= '9') fraction += raw[i++];
    }
    while (i < end && blank(raw[i])) ++i;
    if (i < end && raw[i] == ',') ++i;
    while (i < end && blank(raw[i])) ++i;
    const qsizetype numberTo = i;
    if (!word("KG") || i != end) return r;
    if (overloadStatus) {
        r.kind = ScaleReading::Kind::Overload;
        r.stability = ScaleReading::Stability::Unknown;
        return r;
    }
    // the value: at most eleven significant whole digits, four decimals, a fifth rounds half up
    while (whole.size() > 1 && whole.startsWith('0')) whole.remove(0, 1);
    if (whole.size() > 11) return r;
    qint64 units = whole.toLongLong() * Money::kScale;
    qint64 f = 0;
    for (int k = 0; k < 4; ++k) f = f * 10 + (k < fraction.size() ? fraction[k] - '0' : 0);
    if (fraction.size() > 4 && fraction[4] >= '5') ++f;
    units += f;
    if (units > Money::kMaxUnits) return r;
    r.kind = ScaleReading::Kind::Weight;
    r.units = negative ? -units : units;
    r.numberFrom = numberFrom;
    r.numberTo = numberTo;
    return r;
}

void check(const ScaleLineParser& p, const QByteArray& line)
{
    const ScaleReading a = p.parse(line);
    const ScaleReading b = p.parse(line);
    FUZZ_CHECK(a.kind == b.kind && a.kg == b.kg && a.stability == b.stability && a.net == b.net, QString::fromLatin1(line.toHex()));
    FUZZ_CHECK(a.line.size() <= 40, QString::fromLatin1(line.toHex()));
    if (a.kind != ScaleReading::Kind::Weight) {
        FUZZ_CHECK(a.kg.isZero(), QString::fromLatin1(line.toHex()));
        return;
    }
    FUZZ_CHECK(a.kg.inRange(), QString::fromLatin1(line.toHex()));
    // what was read, written the usual way, reads back the same
    const ScaleReading back = usual().parse(usualLine(a));
    FUZZ_CHECK(back.kind == ScaleReading::Kind::Weight && back.kg == a.kg && back.net == a.net,
               QString::fromLatin1(line.toHex()) + QStringLiteral(" -> ") + QString::fromLatin1(usualLine(a)));
    if (a.stability != ScaleReading::Stability::Unknown) FUZZ_CHECK(back.stability == a.stability, QString::fromLatin1(line.toHex()));
}

// The usual form reads exactly what the plain scanner reads: the whole line, or nothing.
ScaleReading wholeLine(const QByteArray& line)
{
    const ScaleReading a = usual().parse(line);
    const Plain e = plainReading(line);
    FUZZ_CHECK(a.kind == e.kind, QStringLiteral("kind of ") + QString::fromLatin1(line.toHex()));
    if (a.kind == ScaleReading::Kind::Weight)
        FUZZ_CHECK(a.kg.units() == e.units && a.net == e.net && a.stability == e.stability,
                   QStringLiteral("weight of ") + QString::fromLatin1(line.toHex()));
    return a;
}

bool isNumberByte(char c) { return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '+' || c == '-' || c == ' ' || c == '\t'; }

// Every one-byte change of a line read as a weight: split as the reader splits, each piece is
// no weight or the same weight, unless the changed byte lies in the number's field (after the
// kind's separator, before the unit) and stays a number's byte (a digit turned into another, a
// blank beside the digits into a digit, a sign or a decimal mark); then it reads what the plain
// scanner reads. A change in the status word, the kind, their separators, the unit, the frame or
// the line's end never gives another weight.
void oneByteChanged(const QByteArray& line, const ScaleReading& w, const QByteArray& extra)
{
    const Plain e = plainReading(line);
    static const char kBytes[] = {'0', '5', '9', '.', ',', ' ', '\t', '+', '-', 'k', 'K', 'g', 'G', 't', 'S', 'T', 'U',
                                  'N', 'O', 'L', 'E', 'a', '\r', '\n', '\x02', '\x03', '\0', '\x7f'};
    QByteArray bytes(kBytes, sizeof kBytes);
    bytes += extra;
    for (qsizetype at = 0; at < line.size(); ++at) {
        for (const char c : bytes) {
            if (c == line[at]) continue;
            QByteArray changed = line;
            changed[at] = c;
            const bool inNumber = at >= e.numberFrom && at < e.numberTo && isNumberByte(c) && isNumberByte(line[at]);
            const QString what = QString::fromLatin1(line.toHex()) + QStringLiteral(" byte %1 -> 0x%2").arg(at).arg(int(uchar(c)), 2, 16, QLatin1Char('0'));
            for (const QByteArray& piece : changed.split('\n'))
                for (const QByteArray& part : piece.split('\r')) {
                    const ScaleReading r = wholeLine(part);
                    if (r.kind != ScaleReading::Kind::Weight) continue;
                    const bool same = r.kg == w.kg && r.net == w.net && r.stability == w.stability;
                    FUZZ_CHECK(same || (inNumber && part == changed), what);
                }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024) return 0;   // the reader drops a line longer than 256 bytes
    const QByteArray in = fuzz::bytes(data, size);
    const QByteArray extra = in.left(4);
    // the input as the reader splits it: one line per CR or LF
    for (const QByteArray& line : in.split('\n'))
        for (const QByteArray& part : line.split('\r')) {
            check(usual(), part);
            check(own(), part);
            const ScaleReading w = wholeLine(part);
            if (w.kind == ScaleReading::Kind::Weight && part.size() <= 96) oneByteChanged(part, w, extra);
        }
    return 0;
}
