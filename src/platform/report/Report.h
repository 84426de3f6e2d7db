#pragma once
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportEngine.h"
#include <QObject>
#include <QPointer>
#include <optional>

class RowSource;
class QWidget;

// A report object: a layout and the datasets it prints, bound by name. Its operations carry
// the names the windows use: LoadFromFile, PrepareReport, Print, ShowReport, DesignReport.
namespace ReportOutput {
enum class Kind;
struct Record;
}

class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(const QString& name, QObject* parent = nullptr);

    const ReportLayout& layout() const { return m_layout; }
    // Editable layout (the designer); what was prepared from the old one is dropped.
    ReportLayout& layout() { m_isPrepared = false; return m_layout; }
    void setLayout(const ReportLayout& layout);    // keeps PrintOptions

    // Binds a report dataset name (case-insensitive) to rows; null unbinds.
    void bindDataset(const QString& name, RowSource* rows);
    RowSource* dataset(const QString& name) const;
    QStringList datasetNames() const;

    // Replaces the layout by the template file's, and the printer by the one stored in it.
    // A missing file leaves the layout unchanged and says nothing (returns false); a file that
    // is not a template raises AppError.
    bool LoadFromFile(const QString& path);
    // Writes the layout as a template file; raises AppError when it can't.
    void SaveToFile(const QString& path) const;

    struct PrintOptionsT {
        QString Printer;            // empty: the default printer
        bool ShowDialog = true;
        int Copies = 1;
    } PrintOptions;

    // Builds the pages from the datasets as they are now.
    void PrepareReport(bool clearLastReport = true);
    const PreparedReport& prepared() const { return m_prepared; }
    bool isPrepared() const { return m_isPrepared; }
    // Prints the prepared pages (prepares first when nothing is prepared) with PrintOptions.
    void Print();
    // Prints the prepared pages on PrintOptions.Printer, asking with the print dialog first
    // when showDialog is set (the preview's print command). Without the dialog a printer name
    // that names no installed queue raises AppError and prints nothing.
    void printPrepared(bool showDialog, int copies);
    // Prepares and shows the pages in a modal preview; returns when the preview is closed.
    void ShowReport(bool clearLastReport = true);
    // Opens the designer on this report, modal; returns when it is closed.
    void DesignReport();

private:
    ReportOutput::Record outputRecord(ReportOutput::Kind kind) const;
    QString m_name;
    ReportLayout m_layout;
    ReportEngine::Datasets m_datasets;
    PreparedReport m_prepared;
    bool m_isPrepared = false;
};

// The name of a prepared document as the operator sees it (print job, PDF file): its layout's
// document name, or a plain word when the layout gives none.
QString documentName(const PreparedReport& prepared);
// That name as a file name: characters that no file system takes replaced.
QString documentFileName(const PreparedReport& prepared, const QString& suffix);

// Where reports go. In test mode nothing is shown and nothing waits: previews and designer
// calls are recorded, prints are recorded and, with a sink folder, written there as PDF files
// (every copy after the other). Test mode is on by default when VELDORAN_TEST is set.
namespace ReportOutput {
enum class Kind { Preview, Print, Design };
struct Record {
    Kind kind = Kind::Preview;
    QString report;             // object name of the report
    PreparedReport prepared;    // previews and prints
    ReportLayout layout;        // the layout the report held
    QString printer;            // prints: the printer asked for ("" the default)
    int copies = 1;
    bool dialog = false;        // prints: a print dialog would have been shown
    QString file;               // prints with a sink: the PDF written
};
void setTestMode(bool on);
bool testMode();
void setPrintSink(const QString& folder);   // "" for none
QString printSink();
QList<Record> records();
int count(Kind kind);
Record last();
void clear();
// Whether a print queue of that name is installed. In test mode every name is, unless a test has
// named the machine's queues (std::nullopt: every name again).
void setInstalledPrinters(const std::optional<QStringList>& names);
bool printerInstalled(const QString& name);
// What the operator reads when a print asked for a queue that is not there.
QString missingPrinterText(const QString& name);
// used by Report
void record(const Record& r);
}

// The preview, the designer and the printer dialog are modal windows over the active window.
namespace ReportWindows {
QWidget* dialogParent();
}
