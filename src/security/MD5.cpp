/*
 * Computes the hex MD5 digest of a QString: MD5Bloklari lays the text out as padded 16-word
 * blocks, compress runs the 64 steps of the MD5 round on each block in turn, and MD5Hex chains the
 * blocks through a four-word state and prints it. The caller sees only the two public functions;
 * the table, shifts and compress stay internal.
 */
#include "security/MD5.h"

namespace {

// One additive constant per step, indexed by the step number i in compress.
constexpr quint32 kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts: row by round (i / 16), column by i % 4. None of them is 0, so rotl never
// shifts by 32.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n is always between 4 and 23 here, so both shifts stay below 32 bits.
inline quint32 rotl(quint32 x, int n) { return (x << n) | (x >> (32 - n)); }

// Runs the 64 steps on one 16-word block and adds the result into state, so each block depends on
// all earlier ones. Each round picks its own mixing function f and its own word order g; for
// example, step 17 in round 1 reads word (5*17+1)%16 = 6.
void compress(quint32 state[4], const quint32* x)
{
    quint32 a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        quint32 f;
        int g;
        const int round = i / 16;
        switch (round) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        const quint32 rotated = rotl(a + f + kT[i] + x[g], kShift[round][i % 4]);
        // Shifts the four registers one place each step; only b takes the new value.
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

// The block count is k = (n + 8) / 64 + 1, so the marker and the length always fit. For n = 55:
// 63/64 + 1 = 1 block, marker in byte 55 (word 13), length in word 14. For n = 56: 64/64 + 1 = 2
// blocks.
Dizi MD5Bloklari(const QString& text)
{
    const qsizetype n = text.size();
    const qsizetype k = (n + 8) / 64 + 1;
    Dizi words(static_cast<size_t>(16 * k), 0);
    for (qsizetype i = 0; i < n; ++i) {
        // The whole code unit, so a letter above U+00FF spills into the next byte position;
        // at the last position of a word its high byte falls off the 32 bits.
        const quint32 unit = text.at(i).unicode();
        words[static_cast<size_t>(i / 4)] |= unit << (8 * (i % 4));
    }
    // Marker byte 0x80 right after the last code unit; for n = 0 it goes into byte 0 of word 0.
    words[static_cast<size_t>(n / 4)] |= quint32(0x80) << (8 * (n % 4));
    // The length in bits as 32 bits; the last word stays 0.
    words[static_cast<size_t>(16 * k - 2)] = static_cast<quint32>(8 * n);
    return words;
}

QString MD5Hex(const QString& text)
{
    const Dizi words = MD5Bloklari(text);
    quint32 state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (size_t block = 0; block < words.size(); block += 16)
        compress(state, words.data() + block);

    // Each state word is printed low byte first, two hex digits per byte, giving 4 × 4 × 2 = 32
    // characters.
    static const char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(32);
    for (quint32 word : state) {
        for (int byte = 0; byte < 4; ++byte) {
            const quint32 v = (word >> (8 * byte)) & 0xff;
            out += QLatin1Char(digits[v >> 4]);
            out += QLatin1Char(digits[v & 0xf]);
        }
    }
    return out;
}
