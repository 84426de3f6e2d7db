// The .xls reader over arbitrary files: the system's FreeXL parses the file, our code walks its
// cells. FreeXL 1.0.6 itself crashes on some damaged files (see asan.supp and scripts/fuzz),
// which is why this target is apart from fuzz_workbook and not run by default.
#include "FuzzSupport.h"
#include "platform/Errors.h"
#include "platform/Workbook.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
QString g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir dir;
    g_path = QDir(dir.path()).filePath(QStringLiteral("kitap.xls"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile f(g_path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    try {
        const Workbook::Book book = Workbook::readXls(g_path);
        for (const Workbook::Sheet& s : book.sheets) {
            FUZZ_CHECK(book.sheet(s.name) != nullptr, s.name);
            const int columns = s.columnCount();
            // the cells a row holds, as the sheet answers for them (a sheet is sparse: a lone
            // cell far out to the right is one cell, not a walk across the width)
            for (int r = 0; r < s.rowCount(); ++r)
                for (auto it = s.rows[r].cbegin(); it != s.rows[r].cend(); ++it) {
                    FUZZ_CHECK(it.key() >= 0 && it.key() < columns, QStringLiteral("a cell outside the sheet"));
                    FUZZ_CHECK(s.cell(r, it.key()).text() == it.value().text(), QStringLiteral("a cell read back differently"));
                }
        }
    } catch (const AppError& e) {
        FUZZ_CHECK(!e.text().isEmpty(), QStringLiteral("a refusal without a text"));
    }
    return 0;
}
