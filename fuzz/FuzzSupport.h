#pragma once
// Shared by the fuzz targets: turning the fuzzer's bytes into the program's inputs, and the
// checks a target makes on top of the sanitizers.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A property that must hold did not: report it as a crash, with the input that shows it.
[[noreturn]] inline void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "fuzz property failed: %s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

#define FUZZ_CHECK(cond, detail) \
    do { if (!(cond)) ::fuzz::fail(#cond, (detail)); } while (0)

}
