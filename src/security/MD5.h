#pragma once
#include <QString>
#include <QtGlobal>
#include <vector>

// Password digests: MD5 over a message built from the text's UTF-16 code units, one byte
// position per code unit. The stored digests depend on this exact construction.

// The block array: 16 words per 64-byte block, each word a little-endian 32-bit value.
using Dizi = std::vector<quint32>;

// The padded message of `text`: each whole code unit OR-ed in at its byte position, the end
// marker after the last one, the length in bits (8 per code unit) in the second-to-last word.
Dizi MD5Bloklari(const QString& text);

// 32 lowercase hexadecimal characters.
QString MD5Hex(const QString& text);
