/*
 * Carries a named report from layout to output: a layout is loaded from or saved to a template
 * file, datasets are bound by name, pages are prepared from them, and the prepared pages are
 * printed, previewed or opened in the designer. One process-wide output state decides whether
 * output reaches real printers and windows or, in test mode, is kept as ReportOutput records, with
 * a PDF written into the sink folder when one is set. Print prepares only when nothing is prepared
 * yet, while ShowReport prepares again on every call. Printer checks, file-name cleaning and the
 * parent window for dialogs are helpers shared by this flow.
 */
#include "platform/report/Report.h"
#include "platform/Errors.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/RowSource.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportPreview.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// testMode starts from whether VELDORAN_TEST is set in the environment, and setTestMode can change
// it later; fileCounter numbers the sink PDFs so that repeated prints do not overwrite each other.
struct OutputState {
    bool testMode = qEnvironmentVariableIsSet("VELDORAN_TEST");
    QString sink;
    QList<ReportOutput::Record> records;
    int fileCounter = 0;
    std::optional<QStringList> installedPrinters;   // test mode: the machine's queues, when a test names them
};

// A function-local static, created on first use and shared by every Report in the process.
OutputState& output() {
    static OutputState s;
    return s;
}

} // namespace

// PrepareReport names the prepared pages after objectName, so renaming the object later renames
// what is recorded and printed.
Report::Report(const QString& name, QObject* parent) : QObject(parent), m_name(name) {
    setObjectName(name);
    m_layout.name = name;
}

// A new layout drops the prepared state, so the next Print prepares again and the next
// PrepareReport(false) replaces the pages instead of appending to them.
void Report::setLayout(const ReportLayout& layout) {
    m_layout = layout;
    m_isPrepared = false;
}

// Names are stored lower-case so that lookups ignore case; a null source unbinds the name, and
// datasetNames therefore returns lower-case names.
void Report::bindDataset(const QString& name, RowSource* rows) {
    if (rows) m_datasets.insert(name.toLower(), rows);
    else m_datasets.remove(name.toLower());
}

RowSource* Report::dataset(const QString& name) const {
    // An unknown name gives an empty value, so the result is null.
    return m_datasets.value(name.toLower()).data();
}

QStringList Report::datasetNames() const {
    return m_datasets.keys();
}

// A missing path or a directory returns false without raising; only an existing file that can't be
// opened raises AppError.
bool Report::LoadFromFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Rapor şablonu açılamadı: ") + path);
    ReportLayout layout = ReportLayout::fromFileBytes(f.readAll());
    if (layout.documentName.isEmpty()) layout.documentName = m_layout.documentName;   // an older template
    setLayout(layout);
    // The template's printer replaces any printer chosen earlier.
    PrintOptions.Printer = layout.printer;
    return true;
}

void Report::SaveToFile(const QString& path) const {
    // QSaveFile replaces the target only on commit, so a failed write leaves the old template in
    // place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(m_layout.toFileBytes()) < 0 || !f.commit())
        throw AppError(QStringLiteral("Rapor şablonu kaydedilemedi: ") + path);
}

void Report::PrepareReport(bool clearLastReport) {
    PreparedReport pages = ReportEngine::prepare(m_layout, m_datasets, Clock::now());
    pages.name = objectName();
    if (clearLastReport || !m_isPrepared) {
        m_prepared = pages;
    } else {
        // keeps the earlier pages and adds the new ones after them
        const int base = m_prepared.styles.size();
        m_prepared.styles += pages.styles;
        for (auto& page : pages.pages) {
            for (auto& it : page.items) it.style += base;
            m_prepared.pages.push_back(page);
        }
    }
    m_isPrepared = true;
}

void Report::Print() {
    // Print uses the pages as last prepared and prepares only when there are none.
    if (!m_isPrepared) PrepareReport();
    printPrepared(PrintOptions.ShowDialog, PrintOptions.Copies);
}

// What test mode records of an output: the report as it stands now.
ReportOutput::Record Report::outputRecord(ReportOutput::Kind kind) const {
    ReportOutput::Record r;
    r.kind = kind;
    r.report = objectName();
    r.layout = m_layout;
    // Design records carry only the layout; the prepared pages and the printer stay empty.
    if (kind != ReportOutput::Kind::Design) {
        r.prepared = m_prepared;
        r.printer = PrintOptions.Printer;
    }
    return r;
}

void Report::printPrepared(bool showDialog, int copiesWanted) {
    // A count of zero or below prints one copy.
    const int copies = std::max(1, copiesWanted);
    OutputState& out = output();
    // Asked for by name and sent without a dialog: a queue that is gone must stop the print, or
    // the system would put it on its default printer without a word.
    if (!showDialog && !PrintOptions.Printer.isEmpty() && !ReportOutput::printerInstalled(PrintOptions.Printer))
        throw AppError(ReportOutput::missingPrinterText(PrintOptions.Printer));
    // This runs after the missing-printer check, so tests can reach that check through
    // setInstalledPrinters.
    if (out.testMode) {
        ReportOutput::Record r = outputRecord(ReportOutput::Kind::Print);
        r.copies = copies;
        r.dialog = showDialog;
        if (!out.sink.isEmpty()) {
            // The counter is shared across reports: a report named Fatura printed second into the
            // sink becomes Fatura-2.pdf.
            r.file = QDir(out.sink).filePath(QStringLiteral("%1-%2.pdf").arg(objectName()).arg(++out.fileCounter));
            ReportPainter::writePdf(m_prepared, r.file, copies);
        }
        ReportOutput::record(r);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!PrintOptions.Printer.isEmpty()) printer.setPrinterName(PrintOptions.Printer);
    printer.setCopyCount(copies);
    printer.setDocName(documentName(m_prepared));
    if (showDialog) {
        QPrintDialog dialog(&printer, ReportWindows::dialogParent());
        const Messages::NormalPointer pointer;
        // Cancelling the dialog prints nothing and raises nothing.
        if (dialog.exec() != QDialog::Accepted) return;
    }
    ReportPainter::print(m_prepared, printer);
}

void Report::ShowReport(bool clearLastReport) {
    PrepareReport(clearLastReport);
    if (output().testMode) {
        ReportOutput::record(outputRecord(ReportOutput::Kind::Preview));
        return;
    }
    ReportPreview preview(this, ReportWindows::dialogParent());
    const Messages::NormalPointer pointer;
    preview.exec();
}

void Report::DesignReport() {
    if (output().testMode) {
        ReportOutput::record(outputRecord(ReportOutput::Kind::Design));
        return;
    }
    ReportDesigner designer(this, ReportWindows::dialogParent());
    const Messages::NormalPointer pointer;
    designer.exec();
}

// simplified trims and collapses whitespace, so a blank name falls back to "Rapor".
QString documentName(const PreparedReport& prepared) {
    const QString name = prepared.documentName.simplified();
    return name.isEmpty() ? QStringLiteral("Rapor") : name;
}

QString documentFileName(const PreparedReport& prepared, const QString& suffix) {
    QString name = documentName(prepared);
    // Path separators, characters Windows forbids and control characters each become "-": "Fatura
    // 1/2" with ".pdf" gives "Fatura 1-2.pdf".
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(forbidden, QStringLiteral("-"));
    return name + suffix;
}

namespace ReportOutput {
void setTestMode(bool on) { output().testMode = on; }
bool testMode() { return output().testMode; }
void setPrintSink(const QString& folder) { output().sink = folder; }
QString printSink() { return output().sink; }
QList<Record> records() { return output().records; }
int count(Kind kind) {
    int n = 0;
    for (const auto& r : output().records)
        if (r.kind == kind) ++n;
    return n;
}
// With nothing recorded, a default-constructed record is returned.
Record last() { return output().records.isEmpty() ? Record() : output().records.last(); }
void setInstalledPrinters(const std::optional<QStringList>& names) { output().installedPrinters = names; }
bool printerInstalled(const QString& name) {
    const OutputState& out = output();
    // In test mode with no list set, every name counts as installed; once a list is set, only the
    // names in it do.
    if (out.testMode) return !out.installedPrinters || out.installedPrinters->contains(name);
    return QPrinterInfo::availablePrinterNames().contains(name);
}
QString missingPrinterText(const QString& name) {
    return QStringLiteral("'%1' yazıcısı bulunamadı; yazıcının açık ve bu bilgisayarda kurulu olduğunu ya da "
                          "ayarlardaki yazıcı seçimini kontrol ediniz.").arg(name);
}
void clear() { output().records.clear(); }
void record(const Record& r) { output().records.push_back(r); }
}

namespace ReportWindows {
// Falls back to the active window, which may be null when no window is active.
QWidget* dialogParent() {
    if (QWidget* w = Messages::parentWidget()) return w;
    return QApplication::activeWindow();
}
}
