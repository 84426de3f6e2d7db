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

// A loaded sheet as grid rows: the first sheet row gives the field names, every later row is
// one record.
class SheetRows : public RowSource {
    Q_OBJECT
public:
    explicit SheetRows(QObject* parent = nullptr) : RowSource(parent) {}
    void setSheet(const Workbook::Sheet& sheet);
    void clear();
    const Workbook::Cell& cell(int row, int column) const { return m_sheet.cell(row + 1, column); }

    int rowCount() override { return std::max(0, m_sheet.rowCount() - 1); }
    QVariant valueAt(int row, const QString& field) override;
    int currentRow() override { return m_current; }
    void setCurrentRow(int row) override;
    QStringList fieldNames() override { return m_fields; }

private:
    Workbook::Sheet m_sheet;
    QStringList m_fields;
    int m_current = -1;
};

// Loads a customer sheet ("Sayfa1": name, telephone), checks it row by row, shows it and
// writes it into the customers: new telephones added, known ones renamed.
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

    // The file dialog; tests answer it (an empty text is a cancel).
    static std::function<QString()> chooseFile;
    // The folder the instructions name for the sample workbook.
    static QString sampleFolder();
    static QString instructionsText();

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
