// The .xlsx reader over arbitrary files (.xls files have their own target, fuzz_xls). An input
// that starts with the zip signature is written to a file as it is; any other input is the text
// of an .xlsx package's parts, separated by lines of "=====":
//   sheet1.xml, sharedStrings.xml, styles.xml, workbook.xml, workbook.xml.rels
// (missing ones get a plain default), packed into a zip so that the XML readers are reached.
#include "FuzzSupport.h"
#include "platform/Errors.h"
#include "platform/Workbook.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <zip.h>

namespace {

QString g_path;

const char* const kWorkbook =
    "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Sayfa1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char* const kRels =
    "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

void writeFile(const QByteArray& bytes)
{
    QFile f(g_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) std::abort();
}

void writePackage(const QByteArray& input)
{
    QList<QByteArray> parts = input.split('\n');
    // rejoin the lines between separators
    QList<QByteArray> joined{QByteArray()};
    bool first = true;
    for (const QByteArray& line : parts) {
        if (line == "=====") { joined.append(QByteArray()); first = true; continue; }
        if (!first) joined.last() += '\n';
        joined.last() += line;
        first = false;
    }
    const char* const names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                                 "xl/workbook.xml", "xl/_rels/workbook.xml.rels"};
    QFile::remove(g_path);
    zipFile z = zipOpen64(QFile::encodeName(g_path).constData(), APPEND_STATUS_CREATE);
    if (!z) std::abort();
    for (int i = 0; i < 5; ++i) {
        QByteArray body;
        if (i < joined.size()) body = joined[i];
        else if (i == 3) body = kWorkbook;
        else if (i == 4) body = kRels;
        else continue;   // no shared strings, no styles
        zip_fileinfo info{};
        if (zipOpenNewFileInZip64(z, names[i], &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 0) != ZIP_OK ||
            zipWriteInFileInZip(z, body.constData(), unsigned(body.size())) != ZIP_OK || zipCloseFileInZip(z) != ZIP_OK)
            std::abort();
    }
    if (zipClose(z, nullptr) != ZIP_OK) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir dir;
    g_path = QDir(dir.path()).filePath(QStringLiteral("kitap.xlsx"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray in = fuzz::bytes(data, size);
    if (in.startsWith("\xD0\xCF\x11\xE0")) return 0;   // .xls: fuzz_xls
    if (in.startsWith("PK"))
        writeFile(in);
    else
        writePackage(in);
    try {
        const Workbook::Book book = Workbook::read(g_path);
        // what the import reads: every cell's text, the sheet looked up by name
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
            (void)s.cell(-1, -1).text();
            (void)s.cell(s.rowCount(), columns).text();
        }
    } catch (const AppError& e) {
        FUZZ_CHECK(!e.text().isEmpty(), QStringLiteral("a refusal without a text"));
    }
    return 0;
}
