#pragma once
#include "platform/Money.h"
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVector>
#include <functional>
#include <memory>

// The program's one spreadsheet module: writes .xlsx workbooks and hands them to the desktop's
// spreadsheet program; reads legacy .xls (BIFF) and .xlsx workbooks into a plain sheet model.
namespace Workbook {

// One cell as read from a sheet.
struct Cell {
    enum class Type { Empty, Text, Number, Date };
    Type type = Type::Empty;
    QString string;        // Text
    double number = 0;     // Number
    QDateTime dateTime;    // Date (time 00:00:00 for a plain date)

    static Cell fromText(const QString& s) { Cell c; c.type = Type::Text; c.string = s; return c; }
    static Cell fromNumber(double v) { Cell c; c.type = Type::Number; c.number = v; return c; }
    static Cell fromDate(const QDateTime& d) { Cell c; c.type = Type::Date; c.dateTime = d; return c; }

    bool isEmpty() const { return type == Type::Empty || (type == Type::Text && string.isEmpty()); }
    // The value as text: texts as they are; whole numbers as their digits (a telephone kept as
    // a number reads 5321234567); other numbers with the decimal comma; dates as dd.MM.yyyy
    // (with the time when it has one).
    QString text() const;
};

struct Sheet {
    QString name;
    // Row 0 is the sheet's first row. Each row keeps only the cells that hold something, by
    // column, so a lone cell far out to the right costs one cell, not the sheet's width.
    QVector<QMap<int, Cell>> rows;

    int rowCount() const { return rows.size(); }
    int columnCount() const;
    const Cell& cell(int row, int column) const;   // an empty cell outside the data
};

struct Book {
    QList<Sheet> sheets;
    // The sheet of this name (Excel compares sheet names without regard to case); null if none.
    const Sheet* sheet(const QString& name) const;
};

// Per cent of the file read so far (0-100).
using Progress = std::function<void(int percent)>;

// Reads an .xls or .xlsx file, recognised by its content, not its name. Raises AppError with an
// operator text when the file can't be read, is empty, damaged or not a workbook. An .xls file is
// read once, by the reader program in a process of its own (the .xls library can crash on a
// damaged file, and the program must not): meanwhile the event loop runs on without user input,
// so windows repaint, and `progress` hears how far the reader got.
Book read(const QString& path, const Progress& progress = {});
// In this process: for the reader program itself and for fuzzing.
Book readXls(const QString& path, const Progress& progress = {});
Book readXlsx(const QString& path);

// The reader program's side: reads the .xls file at `path` in this process, writes the book to
// standard output and the per cent read to standard error. Returns the process's exit code.
int serveXlsRead(const QString& path);
// The program started for reading .xls files and the arguments before the file's path; by
// default the database tool beside the running program ("veldoran-db xls PATH").
void setXlsReader(const QString& program, const QStringList& arguments);

// Builds one worksheet and saves it as .xlsx. Rows and columns are 1-based like the cell
// addresses the operator sees. Raises AppError when the file can't be written.
class Writer {
public:
    // RowByRow streams each finished row to disk (large sheets, little memory): cells must then
    // be written row after row, never back into an earlier row.
    enum class Order { Any, RowByRow };
    explicit Writer(const QString& sheetName = QStringLiteral("Sayfa1"), Order order = Order::Any);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void setText(int row, int column, const QString& text);
    // A number cell shown with `format` (an Excel number format such as "#,##0.00").
    void setNumber(int row, int column, double value, const QString& format = QString());
    // A money amount as a currency number cell (two decimals, grouped unless `format` says
    // otherwise); kilograms and yields, held as Money, go the same exact way.
    void setMoney(int row, int column, Money value, const QString& format = QString());
    // A date cell shown as dd.mm.yyyy.
    void setDate(int row, int column, const QDate& date, const QString& format = QStringLiteral("dd.mm.yyyy"));
    void setColumnWidth(int column, double width);   // in characters
    void setBold(int row, int column, bool bold = true);
    // Widens each column to its longest value (columns given a width keep it).
    void autoFitColumns();

    void save(const QString& path);

    static const QString kMoneyFormat;   // "#,##0.00"

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Where exports are saved: the operator's documents folder (the working directory in test mode),
// or what setExportFolder gave.
QString exportFolder();
void setExportFolder(const QString& folder);
// A fresh file name in the export folder: `stem` + date and time + ".xlsx".
QString newExportPath(const QString& stem);

// The operator text after handing a saved workbook to the desktop's spreadsheet program: it
// names the saved file, and says so when nothing could open it.
QString handOverText(const QString& path, bool opened);
// Opens `path` with the desktop and shows handOverText (a warning when nothing opened it).
// While the spreadsheet is open the program's stay-on-top windows step back behind it.
// True when the desktop took the file.
bool handOver(const QString& path);

// Seam: how the desktop is asked to open a file. In test mode the default records the file
// (see handedOver()) and reports success without starting anything.
void setDesktopOpener(std::function<bool(const QUrl&)> opener);
QStringList handedOver();
void clearHandedOver();

}
