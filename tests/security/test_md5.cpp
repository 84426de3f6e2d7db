#include "security/MD5.h"
#include <QCryptographicHash>
#include <QtTest>
#include <cmath>

// A second, byte-oriented MD5 written from the algorithm's definition: the additive constants
// come from the sine function rather than a table, so it shares nothing with the program's code.
// It takes an already padded message, which lets a test build a block with an unusual end marker
// that QCryptographicHash can't produce.
static QString referenceDigest(const QByteArray& padded)
{
    Q_ASSERT(padded.size() % 64 == 0);
    static const int s[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                              5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                              4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                              6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    quint32 K[64];
    for (int i = 0; i < 64; ++i)
        K[i] = static_cast<quint32>(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
    quint32 h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (int off = 0; off < padded.size(); off += 64) {
        quint32 M[16];
        for (int j = 0; j < 16; ++j) {
            const auto* p = reinterpret_cast<const uchar*>(padded.constData() + off + 4 * j);
            M[j] = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
        }
        quint32 A = h[0], B = h[1], C = h[2], D = h[3];
        for (int i = 0; i < 64; ++i) {
            quint32 F;
            int g;
            if (i < 16) { F = (B & C) | (~B & D); g = i; }
            else if (i < 32) { F = (D & B) | (~D & C); g = (5 * i + 1) % 16; }
            else if (i < 48) { F = B ^ C ^ D; g = (3 * i + 5) % 16; }
            else { F = C ^ (B | ~D); g = (7 * i) % 16; }
            const quint32 sum = A + F + K[i] + M[g];
            const quint32 temp = D;
            D = C;
            C = B;
            B = B + ((sum << s[i]) | (sum >> (32 - s[i])));
            A = temp;
        }
        h[0] += A; h[1] += B; h[2] += C; h[3] += D;
    }
    QByteArray out;
    for (quint32 w : h)
        for (int b = 0; b < 4; ++b)
            out.append(char((w >> (8 * b)) & 0xff));
    return QString::fromLatin1(out.toHex());
}

// Standard padding, but with the end-marker byte given.
static QByteArray padWithMarker(const QByteArray& message, uchar marker)
{
    QByteArray m = message;
    m.append(char(marker));
    while (m.size() % 64 != 56)
        m.append('\0');
    const quint64 bits = quint64(message.size()) * 8;
    for (int b = 0; b < 8; ++b)
        m.append(char((bits >> (8 * b)) & 0xff));
    return m;
}

static QString latin1Md5(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

static QString repeatTo(const QString& pattern, int length)
{
    QString s;
    while (s.size() < length)
        s += pattern;
    return s.left(length);
}

class TestMD5 : public QObject {
    Q_OBJECT
private slots:
    void referenceAgreesWithStandardMd5()
    {
        // The hand-written compression must itself be right before it judges anything.
        for (const QByteArray msg : {QByteArray(), QByteArray("abc"), QByteArray(100, 'x')})
            QCOMPARE(referenceDigest(padWithMarker(msg, 0x80)),
                     QString::fromLatin1(QCryptographicHash::hash(msg, QCryptographicHash::Md5).toHex()));
    }

    void latin1TextsGiveStandardDigest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("factory default 1") << QStringLiteral("1");
        QTest::newRow("four digits") << QStringLiteral("1234");
        QTest::newRow("zeros") << QStringLiteral("000000");
        QTest::newRow("long PIN") << QStringLiteral("98765432109876543210");
        QTest::newRow("mixed text") << QStringLiteral("Sifre 2026!");
        // 55 characters: marker and length still fit in one block; 56 and 64 need a second one.
        const QString latin = QString::fromUtf8("çöüÇÖÜéàÿ~aZ9 ");
        QTest::newRow("55 Latin-1") << repeatTo(latin, 55);
        QTest::newRow("56 Latin-1") << repeatTo(latin, 56);
        QTest::newRow("64 Latin-1") << repeatTo(latin, 64);
        QTest::newRow("119 Latin-1") << repeatTo(latin, 119);
        QTest::newRow("120 Latin-1") << repeatTo(latin, 120);
        QTest::newRow("U+00FF only") << QString(63, QChar(0xff));
    }
    void latin1TextsGiveStandardDigest()
    {
        QFETCH(QString, text);
        for (QChar c : text)
            QVERIFY(c.unicode() <= 0xff);
        QCOMPARE(MD5Hex(text), latin1Md5(text));
    }

    void knownDigests()
    {
        QCOMPARE(MD5Hex(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(MD5Hex(QStringLiteral("")), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(MD5Hex(QStringLiteral("1")), QStringLiteral("c4ca4238a0b923820dcc509a6f75849b"));
    }

    void letterAboveLatin1SpillsIntoMarker()
    {
        // "ş" is U+015F: byte 0x5F at position 0, its high byte 0x01 OR-ed into the marker 0x80.
        QByteArray block(64, '\0');
        block[0] = char(0x5F);
        block[1] = char(0x81);
        block[56] = char(8);   // 8 bits: one byte per code unit
        const QString expected = referenceDigest(block);
        QCOMPARE(MD5Hex(QString::fromUtf8("ş")), expected);
        // It is neither the UTF-8 nor the ISO-8859-9 digest.
        QVERIFY(expected != QString::fromLatin1(QCryptographicHash::hash(QByteArray("\xc5\x9f"), QCryptographicHash::Md5).toHex()));
        QVERIFY(expected != QString::fromLatin1(QCryptographicHash::hash(QByteArray("\xfe"), QCryptographicHash::Md5).toHex()));
    }

    void blockArrayOfTurkishLetter()
    {
        const Dizi words = MD5Bloklari(QString::fromUtf8("ş"));
        QCOMPARE(words.size(), size_t(16));
        QCOMPARE(words[0], quint32(0x815F));
        QCOMPARE(words[14], quint32(8));
        QCOMPARE(words[15], quint32(0));
    }

    void wideCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("message");   // the bytes the digest is taken over
        QTest::addColumn<int>("marker");
        // ğ = U+011F, ı = U+0131: each high byte 0x01 lands on the next byte position.
        QTest::newRow("ğı") << QString::fromUtf8("ğı") << QByteArray("\x1f\x31", 2) << 0x81;
        QTest::newRow("aş1") << QString::fromUtf8("aş1") << QByteArray("a\x5f\x31", 3) << 0x80;
        // At the last byte of a word the high byte falls off: "abcş" digests as "abc_".
        QTest::newRow("abcş") << QString::fromUtf8("abcş") << QByteArray("abc\x5f", 4) << 0x80;
        QTest::newRow("ş at 3 then a") << QString::fromUtf8("abcşa") << QByteArray("abc\x5f" "a", 5) << 0x80;
    }
    void wideCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, message);
        QFETCH(int, marker);
        QCOMPARE(MD5Hex(text), referenceDigest(padWithMarker(message, uchar(marker))));
    }

    void digestForm()
    {
        const QString d = MD5Hex(QString::fromUtf8("Güvenlik"));
        QCOMPARE(d.size(), 32);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(d).hasMatch());
    }
};

QTEST_APPLESS_MAIN(TestMD5)
#include "test_md5.moc"
