/*
 * Reads spreadsheet files into an in-memory Book of Sheets, writes one-sheet .xlsx files, and
 * hands finished files to the desktop. read() checks the file's first bytes. Old binary workbooks
 * go to a separate reader program that parses them with freexl and sends the book back on standard
 * output in the encodeBook format; serveXlsRead is the side that answers in that format. Zip
 * packages are parsed in this process with minizip and Qt's XML reader. Writer fills a
 * libxlsxwriter workbook under a scratch name and moves it to its place only in save().
 */
#include "platform/Workbook.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/ToolWindow.h"
#include <QCoreApplication>
#include <QDataStream>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QEventLoop>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdio>
#include <freexl.h>
#include <unzip.h>
#include <xlsxwriter.h>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace Workbook {

// ---------------------------------------------------------------- sheet model

QString Cell::text() const
{
    // The text a cell shows: whole numbers without decimals, other numbers with a decimal comma,
    // dates in day.month.year.
    switch (type) {
    case Type::Empty:
        return QString();
    case Type::Text:
        return string;
    case Type::Number: {
        // NaN and infinities show as empty text rather than as Qt's spelled-out forms.
        if (!std::isfinite(number)) return QString();
        const double whole = std::nearbyint(number);
        // Whole values below 1e15 print as integers, so 42.0 reads "42" and not "42,0". Larger or
        // fractional values use up to 15 significant digits: 3.5 reads "3,5".
        if (whole == number && std::fabs(number) < 1e15)
            return QString::number(qint64(whole));
        QString s = QString::number(number, 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    case Type::Date:
        // A date at exactly midnight leaves out the time, so a date-only cell reads "05.03.2024"
        // and not "05.03.2024 00:00:00".
        if (dateTime.time() == QTime(0, 0))
            return dateTime.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dateTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    return QString();
}

int Sheet::columnCount() const
{
    // Rows are maps keyed by column, so the widest row decides: a row with cells in columns 0 and
    // 4 gives 5. Empty rows add nothing, and a sheet with no cells gives 0.
    int n = 0;
    for (const auto& r : rows)
        if (!r.isEmpty()) n = std::max(n, r.lastKey() + 1);
    return n;
}

const Cell& Sheet::cell(int row, int column) const
{
    // Out-of-range rows and columns with no stored cell all return this one shared empty cell, so
    // callers never need to check bounds.
    static const Cell empty;
    if (row < 0 || row >= rows.size()) return empty;
    const auto& r = rows[row];
    const auto it = r.constFind(column);
    return it == r.cend() ? empty : *it;
}

const Sheet* Book::sheet(const QString& name) const
{
    // Sheet names match regardless of case. With duplicate names, the first sheet in the book
    // wins.
    for (const Sheet& s : sheets)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

namespace {

QString damagedText(const QString& path)
{
    return QStringLiteral("Seçilen dosya okunabilir bir Excel çalışma kitabı değil ya da dosya bozuk.\r\nDosya: %1")
        .arg(QDir::toNativeSeparators(path));
}

void setCell(Sheet& sheet, int row, int column, Cell cell)
{
    // Negative positions and empty cells are dropped, so a row holds only cells with content. The
    // row vector grows to reach the given row, and any rows skipped in between stay empty.
    if (row < 0 || column < 0) return;
    if (cell.isEmpty()) return;
    if (sheet.rows.size() <= row) sheet.rows.resize(row + 1);
    sheet.rows[row].insert(column, std::move(cell));
}

// Trailing rows with nothing in them are not part of the data.
void trimEmptyRows(Sheet& sheet)
{
    // Only rows at the end are dropped. An empty row between filled rows stays, so row indexes
    // keep matching the file.
    while (!sheet.rows.isEmpty()) {
        const auto& r = sheet.rows.last();
        if (std::any_of(r.begin(), r.end(), [](const Cell& c) { return !c.isEmpty(); })) break;
        sheet.rows.removeLast();
    }
}

// Converts a spreadsheet day number to a date and time: whole days are counted from the base, and
// the fraction is the time of day. For example, 45000.5 gives day 45000 and 43200 seconds, which
// is noon.
QDateTime fromSerial(double serial, bool base1904)
{
    // The 1900 date system counts from 30 December 1899; the 1904 system counts from 1 January
    // 1904.
    const QDate base = base1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const double days = std::floor(serial);
    // The time is rounded to the nearest second, so a fraction that comes to 86400 seconds rolls
    // over to the next day.
    const qint64 secs = qint64(std::llround((serial - days) * 86400.0));
    return QDateTime(base.addDays(qint64(days)), QTime(0, 0)).addSecs(secs);
}

} // namespace

// ---------------------------------------------------------------- reading

namespace {
Book readXlsInReader(const QString& path, const Progress& progress);
}

// Only the first eight bytes decide the format, so the file name's extension plays no part.
Book read(const QString& path, const Progress& progress)
{
    QFile f(path);
    // This opening only checks that the file can be read. The file is closed again before the
    // reader that handles its format opens it.
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Dosya açılamadı: %1").arg(QDir::toNativeSeparators(path)));
    const QByteArray head = f.read(8);
    f.close();
    static const QByteArray ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // A match with this eight-byte signature is handed to the separate reader program. The file is
    // not parsed in this process.
    if (head == ole2) return readXlsInReader(path, progress);
    // A zip archive's opening bytes: read as an .xlsx package in this process.
    if (head.startsWith("PK\x03\x04")) return readXlsx(path);
    throw AppError(damagedText(path));
}

namespace {

// The reader program's answer on standard output: a tag, then the book.
const char kBookTag[] = "VELDORAN-XLS-1";
// Exit code the serving side returns when it caught an AppError; the error's UTF-8 text follows
// the tag in place of a book.
constexpr int kRefusedExit = 3;        // the reader refused the file; its text follows the tag
// After this many milliseconds the reader is killed and the file is reported as damaged.
constexpr int kReaderTimeLimitMs = 60000;   // a damaged file may keep the reader busy forever

// Empty unless setXlsReader named a program; while empty, the default reader next to the
// application is started.
QString& readerProgram()
{
    static QString p;
    return p;
}

QStringList& readerArguments()
{
    // The arguments put before the file path; setXlsReader replaces them all, including this
    // default.
    static QStringList a{QStringLiteral("xls")};
    return a;
}

QString defaultReader()
{
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + QStringLiteral("/veldoran-db.exe");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/veldoran-db");
#endif
}

// Layout: sheet count, then for each sheet its name and row count, then for each row its cell
// count and, per stored cell, the column, the type as one byte and the value. decodeBook reads
// exactly this order, so both must change together.
QByteArray encodeBook(const Book& book)
{
    QByteArray out;
    QDataStream ds(&out, QIODevice::WriteOnly);
    // Both sides fix the same stream version, so the way strings, doubles and date-times are
    // encoded does not depend on the Qt build.
    ds.setVersion(QDataStream::Qt_6_0);
    ds << qint32(book.sheets.size());
    for (const Sheet& s : book.sheets) {
        ds << s.name << qint32(s.rows.size());
        for (const auto& row : s.rows) {
            // only the cells that hold something, each with its column
            ds << qint32(row.size());
            for (auto it = row.cbegin(); it != row.cend(); ++it) {
                const Cell& c = it.value();
                ds << qint32(it.key()) << qint8(c.type);
                switch (c.type) {
                case Cell::Type::Empty: break;
                case Cell::Type::Text: ds << c.string; break;
                case Cell::Type::Number: ds << c.number; break;
                case Cell::Type::Date: ds << c.dateTime; break;
                }
            }
        }
    }
    return out;
}

// Returns false, leaving a partly filled book, on any count or type that cannot be right.
bool decodeBook(const QByteArray& bytes, Book& book)
{
    QDataStream ds(bytes);
    ds.setVersion(QDataStream::Qt_6_0);
    qint32 sheets = 0;
    ds >> sheets;
    // A negative count, or a row or cell count greater than the number of bytes received, is
    // rejected before anything is resized. Each row and cell takes at least one byte, so a larger
    // count cannot be genuine.
    if (sheets < 0) return false;
    for (qint32 i = 0; i < sheets && ds.status() == QDataStream::Ok; ++i) {
        Sheet s;
        qint32 rows = 0;
        ds >> s.name >> rows;
        if (rows < 0 || rows > bytes.size()) return false;
        s.rows.resize(rows);
        for (auto& row : s.rows) {
            qint32 cells = 0;
            ds >> cells;
            if (cells < 0 || cells > bytes.size()) return false;
            for (qint32 k = 0; k < cells && ds.status() == QDataStream::Ok; ++k) {
                qint32 column = 0;
                qint8 type = 0;
                ds >> column >> type;
                // A column repeated within a row is rejected, not overwritten, so every cell is
                // decoded only once.
                if (column < 0 || row.contains(column)) return false;
                Cell& c = row[column];
                c.type = Cell::Type(type);
                switch (c.type) {
                case Cell::Type::Empty: break;
                case Cell::Type::Text: ds >> c.string; break;
                case Cell::Type::Number: ds >> c.number; break;
                case Cell::Type::Date: ds >> c.dateTime; break;
                // A type byte outside the known types means the stream is not a book.
                default: return false;
                }
            }
        }
        book.sheets.append(std::move(s));
    }
    // Besides a stream without read errors, every byte must have been used; trailing data counts
    // as damage.
    return ds.status() == QDataStream::Ok && ds.atEnd();
}

// Starts the reader program on the file and serves the event loop (without user input: the
// handler that asked is still running) until it answers.
Book readXlsInReader(const QString& path, const Progress& progress)
{
    QProcess reader;
    // The file path goes last, after the configured arguments.
    reader.setProgram(readerProgram().isEmpty() ? defaultReader() : readerProgram());
    reader.setArguments(QStringList(readerArguments()) << path);
    QByteArray out, err;
    QEventLoop loop;
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    // The time limit kills the reader. finished then quits the loop, and timedOut makes the result
    // count as damage, even if some output came in.
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reader.kill();
    });
    // Output is gathered as it comes, so the reader never blocks on a full pipe.
    QObject::connect(&reader, &QProcess::readyReadStandardOutput, &loop, [&] { out += reader.readAllStandardOutput(); });
    QObject::connect(&reader, &QProcess::readyReadStandardError, &loop, [&] {
        err += reader.readAllStandardError();
        int last = -1;
        // Standard error is read line by line. A partial line stays in err until its newline
        // arrives. Only the last progress line in each batch is reported, so a burst of lines
        // calls progress only once.
        for (int nl; (nl = err.indexOf('\n')) >= 0; err.remove(0, nl + 1)) {
            const QByteArray line = err.left(nl).trimmed();
            if (line.startsWith("ilerleme ")) last = line.mid(9).toInt();
        }
        if (last >= 0 && progress) progress(last);
    });
    QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
    // Only a failure to start ends the loop here. A crash or kill still arrives through finished.
    QObject::connect(&reader, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    limit.start(kReaderTimeLimitMs);
    reader.start();
    // start() can fail without returning control to the loop; the loop is entered only when the
    // process is running or the failure is something other than a start failure.
    if (reader.state() != QProcess::NotRunning || reader.error() != QProcess::FailedToStart)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (reader.error() == QProcess::FailedToStart)
        throw AppError(QStringLiteral("Excel dosyası okunamadı: okuma programı başlatılamadı (%1).")
                           .arg(QDir::toNativeSeparators(reader.program())));
    // The loop can end before the process is gone, for example when the time limit is reached.
    // Waiting here means exit status and code are final before they are checked.
    if (reader.state() != QProcess::NotRunning) reader.waitForFinished(-1);
    // Output still buffered when finished arrived is picked up here.
    out += reader.readAllStandardOutput();

    const QByteArray tag(kBookTag);
    // A missing tag, a crash or a timeout all mean the same damaged-file text; the reader's own
    // text is shown only when it exited with the refused code.
    if (timedOut || reader.exitStatus() != QProcess::NormalExit || !out.startsWith(tag))
        throw AppError(damagedText(path));
    const QByteArray body = out.mid(tag.size());
    if (reader.exitCode() == kRefusedExit) throw AppError(QString::fromUtf8(body));
    Book book;
    // Any other non-zero exit, or a body that does not decode completely, counts as damage.
    if (reader.exitCode() != 0 || !decodeBook(body, book)) throw AppError(damagedText(path));
    // Progress reaches 100 only after the book has decoded, so a caller never sees 100 for a file
    // that then fails.
    if (progress) progress(100);
    return book;
}

Book readXlsHere(const QString& path, const Progress& progress);
} // namespace

Book readXls(const QString& path, const Progress& progress)
{
    // Reads the binary workbook in this process rather than through the reader program.
    return readXlsHere(path, progress);
}

// The reader program's side of readXlsInReader. The tag goes out first. A book that reads
// correctly follows with exit 0. An AppError's text follows with kRefusedExit. Exit 2 means
// standard output could not be opened or flushed.
int serveXlsRead(const QString& path)
{
#ifdef Q_OS_WIN
    // In text mode, Windows would rewrite newline bytes inside the binary book.
    _setmode(_fileno(stdout), _O_BINARY);   // the book is bytes, not lines of text
#endif
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) return 2;
    out.write(kBookTag);
    // Progress goes to standard error only when the percentage changes, as "ilerleme N" lines that
    // readXlsInReader parses.
    int shown = -1;
    try {
        const Book book = readXlsHere(path, [&](int percent) {
            if (percent == shown) return;
            shown = percent;
            std::fprintf(stderr, "ilerleme %d\n", percent);
            std::fflush(stderr);
        });
        out.write(encodeBook(book));
        return out.flush() ? 0 : 2;
    } catch (const AppError& e) {
        out.write(e.text().toUtf8());
        out.flush();
        return kRefusedExit;
    }
}

// Replaces both the program and its leading arguments; the file path is still appended after them.
void setXlsReader(const QString& program, const QStringList& arguments)
{
    readerProgram() = program;
    readerArguments() = arguments;
}

namespace {
Book readXlsHere(const QString& path, const Progress& progress)
{
    // freexl writes the handle through this pointer. Closer closes it on every exit, including the
    // throws below, and only once it has been opened.
    const void* handle = nullptr;
    const QByteArray native = QFile::encodeName(path);
    struct Closer {
        const void*& h;
        ~Closer() { if (h) freexl_close(h); }
    } closer{handle};
    if (freexl_open(native.constData(), &handle) != FREEXL_OK) throw AppError(damagedText(path));

    unsigned int sheetCount = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK) throw AppError(damagedText(path));
    unsigned int dateMode = 0;
    // The result of this call is not checked, and dateMode stays 0 if it fails.
    freexl_get_info(handle, FREEXL_BIFF_DATEMODE, &dateMode);

    Book book;
    if (progress) progress(0);
    // Sheets are selected one at a time; a failure to name or select any of them fails the whole
    // file.
    for (unsigned short i = 0; i < sheetCount; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, i, &name) != FREEXL_OK || freexl_select_active_worksheet(handle, i) != FREEXL_OK)
            throw AppError(damagedText(path));
        Sheet sheet;
        sheet.name = QString::fromUtf8(name ? name : "");
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) throw AppError(damagedText(path));
        for (unsigned int r = 0; r < rows; ++r) {
            // Progress is reported every 256 rows and spread evenly over the sheets. For the
            // second of two sheets (i=1) at row 512 of 1024, it is (100 + 50) / 2 = 75.
            if (progress && (r % 256 == 0)) progress(int((i * 100.0 + r * 100.0 / rows) / sheetCount));
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                // A cell that cannot be read is left empty rather than failing the sheet.
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) continue;
                switch (v.type) {
                case FREEXL_CELL_INT: setCell(sheet, int(r), c, Cell::fromNumber(v.value.int_value)); break;
                case FREEXL_CELL_DOUBLE: setCell(sheet, int(r), c, Cell::fromNumber(v.value.double_value)); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    setCell(sheet, int(r), c, Cell::fromText(QString::fromUtf8(v.value.text_value))); break;
                case FREEXL_CELL_DATE:
                    // freexl gives dates as text; date-only values become midnight, which
                    // Cell::text then shows without a time.
                    setCell(sheet, int(r), c, Cell::fromDate(QDateTime(QDate::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd")), QTime(0, 0))));
                    break;
                case FREEXL_CELL_DATETIME:
                    setCell(sheet, int(r), c, Cell::fromDate(QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
                    break;
                case FREEXL_CELL_TIME:
                    // Times of day with no date are kept as their text.
                    setCell(sheet, int(r), c, Cell::fromText(QString::fromLatin1(v.value.text_value))); break;
                default: break;
                }
            }
        }
        Q_UNUSED(dateMode);
        trimEmptyRows(sheet);
        book.sheets.append(std::move(sheet));
    }
    if (progress) progress(100);
    return book;
}
} // namespace

namespace {

// The entries of an .xlsx package.
class Zip {
public:
    // Opening fails with the damaged-file text when the file is not a zip archive.
    explicit Zip(const QString& path) : m_path(path)
    {
        m_zip = unzOpen64(QFile::encodeName(path).constData());
        if (!m_zip) throw AppError(damagedText(path));
    }
    ~Zip() { if (m_zip) unzClose(m_zip); }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    // Entry names match case-sensitively (the last argument is 0).
    bool has(const QString& name) { return unzLocateFile(m_zip, name.toUtf8().constData(), 0) == UNZ_OK; }

    // With required false, a missing entry gives empty bytes; any other failure throws the
    // damaged-file text either way.
    QByteArray entry(const QString& name, bool required = true)
    {
        // a workbook's parts are small; a part that claims more is not one of ours to read
        static constexpr quint64 kLimit = 512ull * 1024 * 1024;
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 0) != UNZ_OK) {
            if (required) throw AppError(damagedText(m_path));
            return QByteArray();
        }
        unz_file_info64 info;
        // The size the archive records is checked before anything is allocated, and the bytes
        // actually read are checked again while reading, since the recorded size can be false.
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK || info.uncompressed_size > kLimit)
            throw AppError(damagedText(m_path));
        if (unzOpenCurrentFile(m_zip) != UNZ_OK) throw AppError(damagedText(m_path));
        QByteArray out;
        // The limit keeps this size within int, so the cast does not overflow.
        out.reserve(int(info.uncompressed_size));
        char buf[65536];
        int n;
        while ((n = unzReadCurrentFile(m_zip, buf, sizeof buf)) > 0) {
            out.append(buf, n);
            // Reading stops as soon as the limit is passed, so a false size never leads to
            // unbounded memory; the check below then rejects the entry.
            if (quint64(out.size()) > kLimit) break;
        }
        const int closed = unzCloseCurrentFile(m_zip);   // checks the CRC
        // A negative read result, a bad checksum at close or an oversized entry are all reported
        // as damage.
        if (n < 0 || closed != UNZ_OK || quint64(out.size()) > kLimit) throw AppError(damagedText(m_path));
        return out;
    }

private:
    QString m_path;
    unzFile m_zip = nullptr;
};

// Relationship targets are relative to base unless they start with '/', which means the package
// root. With base "xl", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and "/xl/x.xml"
// gives "xl/x.xml"; cleanPath resolves ".." parts.
QString resolveTarget(const QString& base, const QString& target)
{
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    QString joined = QDir::cleanPath(base + QLatin1Char('/') + target);
    if (joined.startsWith(QLatin1String("./"))) joined = joined.mid(2);
    return joined;
}

bool isDateFormatCode(QString code)
{
    // drop quoted literals, escapes and bracketed parts ([Red], [$-41F]) before looking for date letters
    QString plain;
    // Quotes toggle on and off, and a backslash skips the next character, so "\"day\"0.00" leaves
    // "0.00", which is not a date.
    bool inQuote = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (ch == QLatin1Char('"')) { inQuote = !inQuote; continue; }
        if (inQuote) continue;
        if (ch == QLatin1Char('\\')) { ++i; continue; }
        // A '[' with no closing ']' ends the scan, and the text gathered so far decides.
        // "[Red]0.00" leaves "0.00", which is not a date.
        if (ch == QLatin1Char('[')) { const int e = code.indexOf(QLatin1Char(']'), i); if (e < 0) break; i = e; continue; }
        plain += ch.toLower();
    }
    // The comparison is on lower-case text, so "General" in any case is not a date, even though it
    // contains no date letter anyway.
    if (plain == QLatin1String("general")) return false;
    // Any remaining d, m or y marks a date: "dd.mm.yyyy" qualifies.
    return plain.contains(QLatin1Char('d')) || plain.contains(QLatin1Char('m')) || plain.contains(QLatin1Char('y'));
}

bool isBuiltinDateFormat(int id)
{
    // Built-in format ids in these ranges count as dates, unless the styles part defines a format
    // with the same id itself.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Which cell styles show their number as a date.
QVector<bool> dateStyles(const QByteArray& xml)
{
    // Custom formats read so far, by id; each tells whether that format shows a date.
    QHash<int, bool> customDate;
    // One entry for each xf inside cellXfs, in document order. A cell's s attribute is an index
    // into this list. xf elements outside cellXfs are not counted.
    QVector<bool> styles;
    QXmlStreamReader r(xml);
    bool inCellXfs = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto n = r.name();
            if (n == QLatin1String("numFmt"))
                customDate.insert(r.attributes().value(QLatin1String("numFmtId")).toInt(),
                                  isDateFormatCode(r.attributes().value(QLatin1String("formatCode")).toString()));
            else if (n == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (n == QLatin1String("xf") && inCellXfs) {
                const int id = r.attributes().value(QLatin1String("numFmtId")).toInt();
                // A format defined in the file wins over the built-in meaning of the same id.
                styles.append(customDate.contains(id) ? customDate.value(id) : isBuiltinDateFormat(id));
            }
        } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return styles;
}

QStringList sharedStrings(const QByteArray& xml)
{
    QStringList out;
    QXmlStreamReader r(xml);
    QString current;
    // Depth of phonetic runs: text inside them is a reading aid, not part of the string, and is
    // skipped.
    int phonetic = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // Each si becomes one string. Its t elements are joined, so the runs of a rich-text
            // string read as one text.
            if (r.name() == QLatin1String("si")) current.clear();
            else if (r.name() == QLatin1String("rPh")) ++phonetic;
            else if (r.name() == QLatin1String("t") && phonetic == 0) current += r.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (r.isEndElement()) {
            // The list index is the shared-string index cells refer to, so every si must add an
            // entry, even an empty one.
            if (r.name() == QLatin1String("si")) out.append(current);
            else if (r.name() == QLatin1String("rPh")) --phonetic;
        }
    }
    // The empty text makes readXlsx replace the error with the damaged-file text.
    if (r.hasError()) throw AppError(QString());
    return out;
}

// "BC12" -> column 54 (0-based), row 11 (0-based); false when it is not a cell address.
bool parseRef(QStringView ref, int* row, int* column)
{
    int i = 0, col = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        // Letters form a base-26 number with A=1: B,C gives 2*26+3 = 55, which is 54 when counted
        // from 0. Anything above 16384 is rejected as soon as it is reached.
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (col > 16384) return false;
        ++i;
    }
    // Letters alone, or digits alone, are not an address.
    if (i == 0 || i == ref.size()) return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    // Row numbers from 1 to 1048576 are accepted; the row and column are written out only when
    // both parts are valid.
    if (!ok || r < 1 || r > 1048576) return false;
    *row = r - 1;
    *column = col - 1;
    return true;
}

Sheet readWorksheet(const QByteArray& xml, const QStringList& strings, const QVector<bool>& dates, bool base1904)
{
    Sheet sheet;
    QXmlStreamReader r(xml);
    // Positions used when the file leaves out addresses: a row with no r follows the previous one,
    // and a cell with no r follows the previous cell in its row.
    int row = -1, nextColumn = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        if (r.name() == QLatin1String("row")) {
            const auto a = r.attributes().value(QLatin1String("r"));
            bool ok = false;
            const int n = a.toInt(&ok);
            // An unreadable or out-of-range row number is treated like a missing one, so the row
            // still follows the last.
            row = ok && n >= 1 && n <= 1048576 ? n - 1 : row + 1;
            nextColumn = 0;
        } else if (r.name() == QLatin1String("c")) {
            // A cell that appears before any row element goes into the first row.
            if (row < 0) row = 0;
            const auto attrs = r.attributes();
            int cr = row, cc = nextColumn;
            // An address that is present but unreadable fails the whole file, because guessing
            // where the cell belongs could put the data in the wrong place.
            if (attrs.hasAttribute(QLatin1String("r")) && !parseRef(attrs.value(QLatin1String("r")), &cr, &cc))
                throw AppError(QString());
            nextColumn = cc + 1;
            const QString t = attrs.value(QLatin1String("t")).toString();
            // A missing style attribute gives style 0.
            const int style = attrs.value(QLatin1String("s")).toInt();
            QString value, inlineText;
            bool hasValue = false;
            // The element's contents are read up to its own end tag, so the outer loop resumes
            // after the cell.
            while (!(r.isEndElement() && r.name() == QLatin1String("c")) && !r.atEnd()) {
                r.readNext();
                if (r.isStartElement()) {
                    if (r.name() == QLatin1String("v")) { value = r.readElementText(); hasValue = true; }
                    else if (r.name() == QLatin1String("t")) { inlineText += r.readElementText(QXmlStreamReader::IncludeChildElements); hasValue = true; }
                }
            }
            // A cell with only a style and no value leaves nothing, although its address still
            // moves nextColumn.
            if (!hasValue) continue;
            Cell cell;
            if (t == QLatin1String("s")) {
                bool ok = false;
                const int idx = value.toInt(&ok);
                // A shared-string index outside the list is treated as damage, not as an empty
                // cell.
                if (!ok || idx < 0 || idx >= strings.size()) throw AppError(QString());
                cell = Cell::fromText(strings[idx]);
            } else if (t == QLatin1String("inlineStr")) {
                cell = Cell::fromText(inlineText);
            } else if (t == QLatin1String("str") || t == QLatin1String("e")) {
                cell = Cell::fromText(value);
            } else if (t == QLatin1String("b")) {
                // True and false become the numbers 1 and 0.
                cell = Cell::fromNumber(value.trimmed() == QLatin1String("1") ? 1 : 0);
            } else {
                bool ok = false;
                const double v = value.trimmed().toDouble(&ok);
                // A value that is not a number is skipped without an error.
                if (!ok) continue;
                if (t == QLatin1String("d"))
                    cell = Cell::fromDate(QDateTime::fromString(value, Qt::ISODate));
                else if (style >= 0 && style < dates.size() && dates[style])
                    cell = Cell::fromDate(fromSerial(v, base1904));
                else
                    cell = Cell::fromNumber(v);
            }
            setCell(sheet, cr, cc, std::move(cell));
        }
    }
    if (r.hasError()) throw AppError(QString());
    trimEmptyRows(sheet);
    return sheet;
}

} // namespace

// Reads the rels and workbook parts first, so each sheet's name and part path are known, then the
// optional strings and styles, and last each sheet in workbook order.
Book readXlsx(const QString& path)
{
    try {
        Zip zip(path);
        const QByteArray workbookXml = zip.entry(QStringLiteral("xl/workbook.xml"));
        const QByteArray relsXml = zip.entry(QStringLiteral("xl/_rels/workbook.xml.rels"));

        QHash<QString, QString> targets;   // relationship id -> part path
        {
            QXmlStreamReader r(relsXml);
            while (!r.atEnd()) {
                r.readNext();
                // Targets are resolved against "xl", the folder of the workbook part.
                if (r.isStartElement() && r.name() == QLatin1String("Relationship"))
                    targets.insert(r.attributes().value(QLatin1String("Id")).toString(),
                                   resolveTarget(QStringLiteral("xl"), r.attributes().value(QLatin1String("Target")).toString()));
            }
            if (r.hasError()) throw AppError(QString());
        }
        QList<QPair<QString, QString>> sheetParts;   // name, part
        bool base1904 = false;
        {
            QXmlStreamReader r(workbookXml);
            while (!r.atEnd()) {
                r.readNext();
                if (!r.isStartElement()) continue;
                if (r.name() == QLatin1String("workbookPr")) {
                    const auto v = r.attributes().value(QLatin1String("date1904"));
                    // Both "1" and "true" select the 1904 date system; anything else, or a missing
                    // attribute, keeps the 1900 system.
                    base1904 = v == QLatin1String("1") || v == QLatin1String("true");
                } else if (r.name() == QLatin1String("sheet")) {
                    QString rid;
                    // The id attribute is found by local name, so its namespace prefix does not
                    // matter.
                    for (const auto& a : r.attributes())
                        if (a.name() == QLatin1String("id")) rid = a.value().toString();
                    // A sheet whose relationship is missing gets an empty part and fails the read
                    // below.
                    sheetParts.append({r.attributes().value(QLatin1String("name")).toString(), targets.value(rid)});
                }
            }
            if (r.hasError()) throw AppError(QString());
        }
        QString stringsPart = QStringLiteral("xl/sharedStrings.xml"), stylesPart = QStringLiteral("xl/styles.xml");
        // both parts are optional: a workbook whose texts are all inline has no shared strings
        const QByteArray stringsXml = zip.entry(stringsPart, false);
        const QStringList strings = stringsXml.isEmpty() ? QStringList() : sharedStrings(stringsXml);
        const QByteArray stylesXml = zip.entry(stylesPart, false);
        // Without a styles part, no style counts as a date and every number stays a number.
        const QVector<bool> dates = stylesXml.isEmpty() ? QVector<bool>() : dateStyles(stylesXml);

        Book book;
        for (const auto& [name, part] : sheetParts) {
            // A sheet that points to a missing part fails the whole book rather than being left
            // out.
            if (part.isEmpty() || !zip.has(part)) throw AppError(QString());
            Sheet s = readWorksheet(zip.entry(part), strings, dates, base1904);
            s.name = name;
            book.sheets.append(std::move(s));
        }
        return book;
    } catch (const AppError& e) {
        // Errors that carry their own text pass through unchanged. Empty texts and the
        // damaged-file text become one damaged-file text naming this path.
        if (!e.text().isEmpty() && !e.text().startsWith(QStringLiteral("Seçilen dosya"))) throw;
        throw AppError(damagedText(path));
    }
}

// ---------------------------------------------------------------- writing

const QString Writer::kMoneyFormat = QStringLiteral("#,##0.00");

// State of a workbook being written: the libxlsxwriter workbook and its single sheet, the cached
// cell formats, the column widths that were set explicitly, and the measured text lengths and bold
// cells used when cells are written and widths are fitted.
struct Writer::Impl {
    QString sheetName;
    QByteArray tempPath;
    lxw_workbook* wb = nullptr;
    lxw_worksheet* ws = nullptr;
    // One format for each number format and bold combination, created on first use and owned by
    // the workbook.
    QHash<QString, lxw_format*> formats;
    QMap<int, double> widths;
    QMap<int, int> longest;   // column -> longest text written
    // Cell key -> bold. It is looked up when a cell is written, so setBold must come before the
    // set call for that cell.
    QHash<quint64, bool> bold;

    lxw_format* format(const QString& numFormat, bool isBold)
    {
        const QString key = numFormat + (isBold ? QStringLiteral("|b") : QStringLiteral("|"));
        if (auto* f = formats.value(key)) return f;
        // A plain cell uses the sheet's default format, given as a null pointer; nothing is
        // created for it.
        if (numFormat.isEmpty() && !isBold) return nullptr;
        lxw_format* f = workbook_add_format(wb);
        if (!numFormat.isEmpty()) format_set_num_format(f, numFormat.toUtf8().constData());
        if (isBold) format_set_bold(f);
        formats.insert(key, f);
        return f;
    }
    // Keeps the largest length per column, so autoFitColumns sizes each column for its longest
    // value.
    void note(int column, int length) { longest[column] = std::max(longest.value(column), length); }
    void check(lxw_error e)
    {
        if (e != LXW_NO_ERROR)
            throw AppError(QStringLiteral("Excel dosyası hazırlanamadı: %1").arg(QString::fromUtf8(lxw_strerror(e))));
    }
};

namespace {
// The workbook is built into a file only at save(); until then it lives in a scratch file name.
QString scratchName()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("veldoran-%1-%2.xlsx")
                                               .arg(QCoreApplication::applicationPid())
                                               .arg(quintptr(&scratchName) ^ quintptr(QDateTime::currentMSecsSinceEpoch())));
}
// Row in the high 32 bits and column in the low 32 bits: row 3, column 2 gives 3 << 32 | 2. These
// are the callers' 1-based numbers.
quint64 cellKey(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }
}

Writer::Writer(const QString& sheetName, Order order) : d(std::make_unique<Impl>())
{
    d->sheetName = sheetName;
    // A counter appended to the scratch name, so two writers in one process never share a file.
    static int serial = 0;
    d->tempPath = QFile::encodeName(scratchName() + QString::number(++serial));
    lxw_workbook_options options{};
    // Constant-memory mode writes each row out as soon as it is finished, so with RowByRow cells
    // must be written in row order.
    options.constant_memory = order == Order::RowByRow ? LXW_TRUE : LXW_FALSE;
    d->wb = workbook_new_opt(d->tempPath.constData(), &options);
    if (!d->wb) throw AppError(QStringLiteral("Excel dosyası hazırlanamadı."));
    d->ws = workbook_add_worksheet(d->wb, sheetName.toUtf8().constData());
    if (!d->ws) throw AppError(QStringLiteral("Excel dosyası hazırlanamadı."));
}

Writer::~Writer()
{
    // After save, wb is null and there is nothing left to remove.
    if (d->wb) {
        // never saved: close it into the scratch name and remove that
        workbook_close(d->wb);
        QFile::remove(QFile::decodeName(d->tempPath));
    }
}

void Writer::setText(int row, int column, const QString& text)
{
    // Rows and columns are 1-based in this interface and 0-based in libxlsxwriter.
    d->check(worksheet_write_string(d->ws, lxw_row_t(row - 1), lxw_col_t(column - 1), text.toUtf8().constData(),
                                    d->format(QString(), d->bold.value(cellKey(row, column)))));
    d->note(column, text.size());
}

void Writer::setNumber(int row, int column, double value, const QString& format)
{
    d->check(worksheet_write_number(d->ws, lxw_row_t(row - 1), lxw_col_t(column - 1), value,
                                    d->format(format, d->bold.value(cellKey(row, column)))));
    // The width hint is the value with two decimals plus 4: 1234.5 is "1234.50", which gives 11.
    d->note(column, QString::number(value, 'f', 2).size() + 4);
}

void Writer::setMoney(int row, int column, Money value, const QString& format)
{
    // one correctly rounded division: the nearest double to the exact decimal amount
    setNumber(row, column, double(value.units()) / double(Money::kScale), format.isEmpty() ? kMoneyFormat : format);
}

void Writer::setDate(int row, int column, const QDate& date, const QString& format)
{
    lxw_datetime dt{};
    dt.year = date.year();
    dt.month = date.month();
    dt.day = date.day();
    d->check(worksheet_write_datetime(d->ws, lxw_row_t(row - 1), lxw_col_t(column - 1), &dt,
                                      d->format(format, d->bold.value(cellKey(row, column)))));
    // The format's length is the width hint, since the shown date is about as long as its pattern.
    d->note(column, format.size());
}

void Writer::setColumnWidth(int column, double width)
{
    // An explicit width wins over autoFitColumns, whenever either is called.
    d->widths[column] = width;
}

void Writer::setBold(int row, int column, bool bold)
{
    d->bold[cellKey(row, column)] = bold;
}

void Writer::autoFitColumns()
{
    // Width is 1.1 per character plus 2, at most 80: a longest text of 20 characters gives 24.
    // Only columns that received a value are fitted.
    for (auto it = d->longest.cbegin(); it != d->longest.cend(); ++it)
        if (!d->widths.contains(it.key())) d->widths[it.key()] = std::min(80.0, it.value() * 1.1 + 2);
}

void Writer::save(const QString& path)
{
    // Widths are set only here, at save, so setColumnWidth and autoFitColumns can be called in any
    // order before it.
    for (auto it = d->widths.cbegin(); it != d->widths.cend(); ++it)
        worksheet_set_column(d->ws, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(), nullptr);
    // libxlsxwriter writes to the name it was created with; build there, then move into place
    const lxw_error e = workbook_close(d->wb);
    // The workbook is freed by the close even when it fails, so the destructor must not close it
    // again.
    d->wb = nullptr;
    const QString temp = QFile::decodeName(d->tempPath);
    if (e != LXW_NO_ERROR) {
        QFile::remove(temp);
        throw AppError(QStringLiteral("Excel dosyası kaydedilemedi: %1\r\n%2")
                           .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(e))));
    }
    // Any file already at the target is removed first, so the rename can take its place.
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        // If the rename fails, for example across file systems, the file is copied and the scratch
        // file is removed in either case.
        const bool copied = QFile::copy(temp, path);
        QFile::remove(temp);
        if (!copied)
            throw AppError(QStringLiteral("Excel dosyası kaydedilemedi: %1").arg(QDir::toNativeSeparators(path)));
    }
}

// ---------------------------------------------------------------- handing over

namespace {
QString g_exportFolder;
std::function<bool(const QUrl&)> g_opener;
QStringList g_handedOver;
}

QString exportFolder()
{
    // A folder set with setExportFolder comes first, then the test mode's current folder, then
    // Documents (created if missing), and last the temporary folder.
    if (!g_exportFolder.isEmpty()) return g_exportFolder;
    if (Messages::testMode()) return QDir::currentPath();
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty() || !QDir().mkpath(docs)) docs = QDir::tempPath();
    return docs;
}

void setExportFolder(const QString& folder) { g_exportFolder = folder; }

QString newExportPath(const QString& stem)
{
    const QDir dir(exportFolder());
    const QString base = stem + QDateTime::currentDateTime().toString(QStringLiteral("_dd.MM.yyyy_HH.mm.ss"));
    QString path = dir.filePath(base + QStringLiteral(".xlsx"));
    // A name already taken gets "_2", then "_3", and so on: "Liste_05.03.2024_14.30.00.xlsx"
    // becomes "Liste_05.03.2024_14.30.00_2.xlsx".
    for (int i = 2; QFileInfo::exists(path); ++i) path = dir.filePath(base + QStringLiteral("_%1.xlsx").arg(i));
    return path;
}

QString handOverText(const QString& path, bool opened)
{
    if (opened)
        return QStringLiteral("Excel dosyası kaydedildi ve hesap tablosu programında açılıyor.\r\nDosya: %1")
            .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    return QStringLiteral("Excel dosyası kaydedildi, ancak bu bilgisayarda onu açacak bir hesap tablosu programı bulunamadı.\r\n"
                          "Dosya: %1")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

bool handOver(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // Each path is recorded before it is opened, whether the opening succeeds or not.
    g_handedOver.append(url.toLocalFile());
    bool opened;
    // An opener set with setDesktopOpener comes first; test mode counts as opened without starting
    // anything; otherwise the desktop's program for the file type is started.
    if (g_opener) {
        opened = g_opener(url);
    } else if (Messages::testMode()) {
        opened = true;
    } else {
        opened = QDesktopServices::openUrl(url);
    }
    if (!opened) {
        Messages::warning(handOverText(path, false));
        return false;
    }
    Messages::info(handOverText(path, true));
    // Only after a successful opening do the stay-on-top windows step back, so the spreadsheet
    // program can come to the front.
    ToolWindow::stepBackForOtherProgram();
    return true;
}

void setDesktopOpener(std::function<bool(const QUrl&)> opener) { g_opener = std::move(opener); }
QStringList handedOver() { return g_handedOver; }
void clearHandedOver() { g_handedOver.clear(); }

}
