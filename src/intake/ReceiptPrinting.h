#pragma once
#include "platform/RowSource.h"
#include <QPointer>
#include <QString>

class Dataset;
class PrintBuffer;
class QObject;
class Report;
class RowSource;
class Session;

// The texts of one intake receipt as the print buffer "TABLO3" holds them.
struct IntakeReceiptTexts {
    QString musteriAdi;    // Alan1
    QString telefon;       // Alan2
    QString miktar;        // Alan3
    QString agirliklar;    // Alan4: gross, sacks and tare of a weighed receipt
    QString hizmetNo;      // Alan5
    QString siparisNotu;   // Alan7
    QString randiman;      // Alan8
    QString tutar;         // Alan9
    QString tarih;         // Alan10
};

// The intake receipt's print buffer: Kimlik and Alan1 .. Alan10, rows of this desk alone.
PrintBuffer* makeIntakePrintBuffer(QObject* parent);
// The collection and payment receipts' print buffer: Kimlik and Alan1 .. Alan20.
PrintBuffer* makeCashPrintBuffer(QObject* parent);
// Empties the buffer and gives it one row with the texts (Alan6 stays empty).
void fillIntakeBuffer(PrintBuffer* tablo3, const IntakeReceiptTexts& texts);
// The texts of the current row of a view over `uretim_hizmet`: numbers in their plain form
// (1250,5), the receipt number's digits, the receipt moment as dd.MM.yyyy hh:mm:ss.
IntakeReceiptTexts storedReceiptTexts(Dataset* receipts);

// A new intake receipt, by the settings `TamamlaSatisFisi` ("1" print `YazdirmaAdedi` copies
// without a dialog, "4" nothing, otherwise preview), `FisTasarim2` (template in the working
// directory) and `FisYazicisi2` (printer). Raises ConvertError for copies that are not a whole
// number (the buffer row is filled by then).
void printNewIntakeReceipt(Report* report, PrintBuffer* tablo3, const IntakeReceiptTexts& texts);
// Those settings, read in one go; a caller printing receipt after receipt keeps them while
// Settings::changes() stays the same.
struct IntakePrintSettings {
    QString mode;        // TamamlaSatisFisi
    QString printer;     // FisYazicisi2
    QString template_;   // FisTasarim2
    QString copies;      // YazdirmaAdedi, "1" when not set
};
IntakePrintSettings readIntakePrintSettings();
void printNewIntakeReceipt(Report* report, PrintBuffer* tablo3, const IntakeReceiptTexts& texts, const IntakePrintSettings& settings);
// A stored receipt (the current row of `receipts`): always a preview, with the template and
// printer of the settings; the buffer is emptied when the preview closes.
void reprintStoredReceipt(Report* report, PrintBuffer* tablo3, Dataset* receipts);
// A collection or payment receipt from the filled buffer ("YEDEK_1"): printer `FisYazicisi`
// when set, one copy, no dialog; the buffer is emptied afterwards, printed or not.
void printCashReceipt(Report* report, PrintBuffer* yedek1);

// The rows of `Finans` as the collections and payments report prints them: every field of the
// view, and IslemDurumu (the type, marked "İPTAL" on a cancelled row), SayilanTahsilat and
// SayilanOdeme (the amounts, zero on a cancelled row) for the totals. A cancelled row is one
// whose note says it was cancelled.
class FinanceReportRows : public RowSource {
    Q_OBJECT
public:
    FinanceReportRows(RowSource* finance, QObject* parent);
    static bool isCancelledNote(const QString& aciklama);

    int rowCount() override;
    QVariant valueAt(int row, const QString& field) override;
    int currentRow() override;
    void setCurrentRow(int row) override;
    QStringList fieldNames() override;
    bool isMoneyField(const QString& field) override;
    QVariant total(Total fn, const QString& field) override;
    void prefetch(int firstRow, int count) override;

private:
    bool cancelled(int row);
    QPointer<RowSource> m_finance;
};

// The main window's report objects (intake receipt, customers list, account statement,
// collections and payments report) over its shared views; owned by the window.
void createMainReports(Session* session);
// "Müşteriler Raporu": every customer (the customers view's filter off), in preview.
void showCustomersReport(Session* session);

// Report objects of the tool windows, owned by `owner`.
Report* createCollectionReceiptReport(QObject* owner, RowSource* yedek1, RowSource* profile);   // frxTAHSILAT
Report* createPaymentReceiptReport(QObject* owner, RowSource* yedek1, RowSource* profile);      // frxODEME
Report* createExpensesReport(QObject* owner, RowSource* expenses);                              // frxReportMASRAFGIDERLER
