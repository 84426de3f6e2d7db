#pragma once
#include "platform/RowSource.h"
#include "platform/ToolWindow.h"
#include "platform/Workbook.h"
#include <QPointer>
#include <functional>

class DataGrid;
class QLabel;
class QPushButton;
class Session;

// One customer row of an import sheet: where it stands in the sheet and the two cells read.
struct CustomerRecord {
    int sheetRow = 0;              // 0-based; the operator sees sheetRow + 1
    Workbook::Cell name;
    Workbook::Cell telephone;      // a 10-digit number from a spreadsheet has its "0" back
    qint64 customerNo = 0;         // "MÜŞTERİ NO" of the export layout; 0 when the row has none
};

// The customer rows of a sheet in either layout: the import layout (headings in the first row,
// name in column 1, telephone in column 2) or the program's own export (a title row, headings
// for number, name, telephone and balance, a "TOPLAM :" line), read by its headings. Rows with
// nothing in them are no customers and are left out.
QVector<CustomerRecord> customerRecords(const Workbook::Sheet& sheet);

// The loaded customer rows as grid rows: name and telephone, under headings the operator knows.
class SheetRows : public RowSource {
    Q_OBJECT
public:
    explicit SheetRows(QObject* parent = nullptr) : RowSource(parent) {}
    void setSheet(const Workbook::Sheet& sheet);
    void clear();
    // column 0 is the name, column 1 the telephone
    const Workbook::Cell& cell(int row, int column) const;
    // the row number the operator sees in the spreadsheet
    int sheetRowNumber(int row) const { return m_records.value(row).sheetRow + 1; }
    // the customer number the row names (the export layout), 0 when none
    qint64 customerNo(int row) const { return m_records.value(row).customerNo; }

    int rowCount() override { return int(m_records.size()); }
    QVariant valueAt(int row, const QString& field) override;
    int currentRow() override { return m_current; }
    void setCurrentRow(int row) override;
    QStringList fieldNames() override;

private:
    QVector<CustomerRecord> m_records;
    int m_current = -1;
};

// Loads a customer sheet ("Sayfa1": name, telephone), checks it row by row, shows it and
// writes it into the customers: a row naming a stored customer by number updates him, new
// telephones are added, known ones renamed.
class TFormExceldenAktar : public ToolWindow {
    Q_OBJECT
public:
    TFormExceldenAktar(Session* session, QWidget* opener);
    ~TFormExceldenAktar() override;

    QPushButton* BitBtn15 = nullptr;   // "Kullanım Talimatları"
    QLabel* LabelSec = nullptr;        // "Excel'i Seç "
    QPushButton* BitBtn18 = nullptr;   // load
    DataGrid* DBGrid1 = nullptr;
    QLabel* Label29 = nullptr;         // row count
    QPushButton* BitBtn16 = nullptr;   // import
    QPushButton* BitBtn21 = nullptr;   // KAPAT
    QLabel* LabelNot = nullptr;
    SheetRows* sheetRows = nullptr;

    bool isLoaded() const { return m_loaded; }
    // The load after the file is chosen (steps from opening the workbook on).
    void loadFile(const QString& path);

    // The file dialog, opened in `folder`; tests answer it (an empty text is a cancel).
    static std::function<QString(const QString& folder)> chooseFile;
    // The folder the instructions name for the sample workbook.
    static QString sampleFolder();
    static QString instructionsText();
    // What the import says when it has walked the sheet: customers added, updated, and the
    // updates that could not be stored.
    static QString importedText(int added, int updated, int failed);

public slots:
    void BitBtn15Click();
    void BitBtn18Click();
    void BitBtn16Click();
    void BitBtn21Click();

signals:
    void customersImported();

private:
    void unload();
    Session* m_session;
    bool m_loaded = false;
};

extern QPointer<TFormExceldenAktar> FormExceldenAktar;
