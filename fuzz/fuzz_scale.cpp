// Scale indicator lines: whatever comes down the serial line (noise, half lines, a wrong speed)
// must not crash the reader, and a weight it reads is in range and reads back as itself.
#include "FuzzSupport.h"
#include "platform/Scale.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024) return 0;   // the reader drops a line longer than 256 bytes
    const QByteArray in = fuzz::bytes(data, size);
    // the input as the reader splits it: one line per CR or LF
    for (const QByteArray& line : in.split('\n'))
        for (const QByteArray& part : line.split('\r')) {
            check(usual(), part);
            check(own(), part);
        }
    return 0;
}
