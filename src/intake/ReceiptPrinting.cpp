/*
 * Prints the intake, collection and payment receipts and builds the report objects over the
 * session's views. A new intake receipt fills TABLO3 with one row, applies the template and
 * printer from the settings, then prints without a dialog, previews or skips, depending on the
 * mode. A stored receipt is previewed through the same buffer, which is emptied afterwards whether
 * the preview succeeds or throws. FinanceReportRows wraps the finance view with a status field and
 * counted amounts that are zero on cancelled rows, so report totals leave cancelled entries out.
 * createMainReports binds each layout's dataset names to views, wrapping TABLO3 in
 * ReceiptPriceRows.
 */
#include "intake/ReceiptPrinting.h"
#include "data/Ledger.h"
#include "data/Session.h"
#include "data/ViewScope.h"
#include "data/Dataset.h"
#include "platform/Regional.h"
#include "data/Settings.h"
#include "intake/ReceiptLayouts.h"
#include "intake/ReceiptPriceRows.h"
#include "intake/ScaleInput.h"
#include "platform/Money.h"
#include "platform/PrintBuffer.h"
#include "platform/report/Report.h"
#include "platform/report/ReportCommands.h"
#include <QDir>

namespace {

// Template from the working directory and printer of the intake receipt settings.
void applyReceiptSettings(Report* report, const QString& template_, const QString& printer) {
    // An empty template name keeps the built-in layout; an empty printer name keeps the report's
    // printer as it was.
    if (!template_.isEmpty()) report->LoadFromFile(QDir::currentPath() + QStringLiteral("/") + template_);
    if (!printer.isEmpty()) report->PrintOptions.Printer = printer;
}

} // namespace

// ---------------------------------------------------------------- collections report rows

namespace {
// Names of the fields FinanceReportRows adds after the view's own.
const QString kStatus = QStringLiteral("IslemDurumu");
const QString kCountedIn = QStringLiteral("SayilanTahsilat");
const QString kCountedOut = QStringLiteral("SayilanOdeme");
}

// Forwarded signals keep a report over this wrapper in step with the finance view.
FinanceReportRows::FinanceReportRows(RowSource* finance, QObject* parent) : RowSource(parent), m_finance(finance) {
    connect(finance, &RowSource::rowsReset, this, &RowSource::rowsReset);
    connect(finance, &RowSource::currentRowChanged, this, &RowSource::currentRowChanged);
    connect(finance, &RowSource::rowChanged, this, &RowSource::rowChanged);
}

bool FinanceReportRows::isCancelledNote(const QString& aciklama) { return Ledger::isCancelNote(aciklama); }

bool FinanceReportRows::cancelled(int row) {
    return isCancelledNote(m_finance->valueAt(row, QStringLiteral("Aciklama")).toString());
}

int FinanceReportRows::rowCount() { return m_finance ? m_finance->rowCount() : 0; }
int FinanceReportRows::currentRow() { return m_finance ? m_finance->currentRow() : -1; }
void FinanceReportRows::setCurrentRow(int row) { if (m_finance) m_finance->setCurrentRow(row); }
// Prefetch is passed on so the finance view can load the rows ahead of reading.
void FinanceReportRows::prefetch(int firstRow, int count) { if (m_finance) m_finance->prefetch(firstRow, count); }

QStringList FinanceReportRows::fieldNames() {
    if (!m_finance) return {};
    return m_finance->fieldNames() << kStatus << kCountedIn << kCountedOut;
}

bool FinanceReportRows::isMoneyField(const QString& field) {
    if (field.compare(kCountedIn, Qt::CaseInsensitive) == 0 || field.compare(kCountedOut, Qt::CaseInsensitive) == 0) return true;
    return m_finance && m_finance->isMoneyField(field);
}

QVariant FinanceReportRows::valueAt(int row, const QString& field) {
    if (!m_finance) return QVariant();
    if (field.compare(kStatus, Qt::CaseInsensitive) == 0) {
        const QString type = m_finance->valueAt(row, QStringLiteral("islemTipi")).toString();
        // For example a cancelled row of type "Tahsilat" reads "İPTAL Tahsilat".
        return cancelled(row) ? QStringLiteral("İPTAL ") + type : type;
    }
    if (field.compare(kCountedIn, Qt::CaseInsensitive) == 0 || field.compare(kCountedOut, Qt::CaseInsensitive) == 0) {
        // A cancelled collection of 500 counts as zero, so a sum over SayilanTahsilat leaves it
        // out.
        if (cancelled(row)) return QVariant::fromValue(Money());
        // SayilanTahsilat reads TahsilatMiktari, and SayilanOdeme reads OdemeMiktari.
        return m_finance->valueAt(row, field.compare(kCountedIn, Qt::CaseInsensitive) == 0 ? QStringLiteral("TahsilatMiktari")
                                                                                             : QStringLiteral("OdemeMiktari"));
    }
    return m_finance->valueAt(row, field);
}

QVariant FinanceReportRows::total(Total fn, const QString& field) {
    // the view's own fields are summed by the view; the counted ones row by row (one customer's rows)
    if (m_finance && m_finance->fieldNames().contains(field, Qt::CaseInsensitive)) return m_finance->total(fn, field);
    return RowSource::total(fn, field);
}

// ---------------------------------------------------------------- print buffers

// the columns of the tables `Tablo3` and `YEDEK_1`, which layouts and templates name
PrintBuffer* makeIntakePrintBuffer(QObject* parent) { return new PrintBuffer(10, parent); }
PrintBuffer* makeCashPrintBuffer(QObject* parent) { return new PrintBuffer(20, parent); }

void fillIntakeBuffer(PrintBuffer* tablo3, const IntakeReceiptTexts& t) {
    // Clearing first leaves exactly one row; Alan6 is never set.
    tablo3->clear();
    tablo3->append({{QStringLiteral("Alan1"), t.musteriAdi},
                    {QStringLiteral("Alan2"), t.telefon},
                    {QStringLiteral("Alan3"), t.miktar},
                    {QStringLiteral("Alan4"), t.agirliklar},
                    {QStringLiteral("Alan5"), t.hizmetNo},
                    {QStringLiteral("Alan7"), t.siparisNotu},
                    {QStringLiteral("Alan8"), t.randiman},
                    {QStringLiteral("Alan9"), t.tutar},
                    {QStringLiteral("Alan10"), t.tarih}});
}

IntakeReceiptTexts storedReceiptTexts(Dataset* receipts) {
    auto plain = [receipts](const char* name) {
        Field f = receipts->fieldByName(QString::fromLatin1(name));
        // A null numeric column gives an empty text instead of a zero.
        return f.isNull() ? QString() : f.asMoney().plainText();
    };
    IntakeReceiptTexts t;
    t.musteriAdi = receipts->fieldByName(QStringLiteral("MusteriAdi")).asString();
    t.telefon = receipts->fieldByName(QStringLiteral("MusteriTelefon")).asString();
    t.miktar = plain("FindikMiktari");
    Field no = receipts->fieldByName(QStringLiteral("HizmetNo"));
    t.hizmetNo = no.isNull() ? QString() : QString::number(no.asInteger());
    // Weights are looked up in the receipts' database by receipt number, and only when that number
    // is present.
    if (!no.isNull()) t.agirliklar = ScaleInput::storedWeightsText(receipts->database(), no.asInteger());
    t.siparisNotu = receipts->fieldByName(QStringLiteral("SiparisNotu")).asString();
    t.randiman = plain("RANDIMAN");
    t.tutar = plain("Tutar");
    Field when = receipts->fieldByName(QStringLiteral("VerilisTarihi"));
    t.tarih = when.isNull() ? QString() : Regional::dateTimeText(when.asDateTime());
    return t;
}

IntakePrintSettings readIntakePrintSettings() {
    const QStringList v = Settings::read(QStringList{QStringLiteral("TamamlaSatisFisi"), QStringLiteral("FisYazicisi2"),
                                                     QStringLiteral("FisTasarim2"), QStringLiteral("YazdirmaAdedi")});
    // The results come back in the order the names were asked for: mode, printer, template,
    // copies. An unset copies count becomes "1".
    return {v[0], v[1], v[2], v[3].isEmpty() ? QStringLiteral("1") : v[3]};
}

void printNewIntakeReceipt(Report* report, PrintBuffer* tablo3, const IntakeReceiptTexts& texts) {
    printNewIntakeReceipt(report, tablo3, texts, readIntakePrintSettings());
}

void printNewIntakeReceipt(Report* report, PrintBuffer* tablo3, const IntakeReceiptTexts& texts, const IntakePrintSettings& settings) {
    const QString& mode = settings.mode;
    const QString& printer = settings.printer;
    const QString& template_ = settings.template_;
    const QString& copies = settings.copies;

    if (mode == QLatin1String("4")) return;   // no print; the buffer keeps its last row

    // The row is filled before the settings are applied, so both print and preview see it; this
    // happens even when the copies conversion later throws.
    fillIntakeBuffer(tablo3, texts);
    applyReceiptSettings(report, template_, printer);
    if (mode == QLatin1String("1")) {
        report->PrepareReport();
        report->PrintOptions.ShowDialog = false;
        // "2" gives two copies. Any mode other than "1" or "4", empty included, falls to the
        // preview branch.
        report->PrintOptions.Copies = int(Regional::toInteger(copies));
        report->Print();
    } else {
        report->ShowReport();
    }
    // the row stays in the buffer; the next print empties it first
}

void reprintStoredReceipt(Report* report, PrintBuffer* tablo3, Dataset* receipts) {
    // The texts are read from the current row of receipts at the moment of the call.
    fillIntakeBuffer(tablo3, storedReceiptTexts(receipts));
    try {
        applyReceiptSettings(report, Settings::read(QStringLiteral("FisTasarim2")),
                             Settings::read(QStringLiteral("FisYazicisi2")));
        report->ShowReport();
    } catch (...) {
        // a failed reprint leaves no stale row behind for the next print
        tablo3->clear();
        throw;
    }
    tablo3->clear();
}

void printCashReceipt(Report* report, PrintBuffer* yedek1) {
    try {
        // One copy, no dialog, on the printer from FisYazicisi; empty yedek1 on success and before
        // the error is passed on.
        printWithoutDialog(report, Settings::read(QStringLiteral("FisYazicisi")), 1);
    } catch (...) {
        yedek1->clear();
        throw;
    }
    yedek1->clear();
}

void createMainReports(Session* f) {
    using namespace ReceiptLayouts;
    // the print buffer with the receipt's price and deductions beside its texts
    f->frxUretimHizmetFormu = makeReport(intakeReceipt(), f, {{dsTablo3, new ReceiptPriceRows(f->dsTABLO3, f->baglanti, f)},
                                                              {dsProfile, f->tableUreticiler}});
    // The customers list and the account statement read the same tableMusteriler view, so a filter
    // left on it shows in both.
    f->frxReportMusteriler = makeReport(customersList(), f, {{dsCustomers, f->tableMusteriler}, {dsProfile, f->tableUreticiler}});
    // the statement's customer: the customers view narrowed to it while the statement prints
    f->frxCariHesapEkstresi = makeReport(accountStatement(), f,
                                         {{dsLedger, f->tableCariHareketleri}, {dsCustomers, f->tableMusteriler},
                                          {dsProfile, f->tableUreticiler}});
    // The finance view is wrapped so that the layout can print IslemDurumu and the counted
    // amounts.
    f->frxCariFinans = makeReport(financeReport(), f,
                                  {{dsFinance, new FinanceReportRows(f->tableFinans, f)}, {dsCustomers, f->tableMusteriler},
                                   {dsProfile, f->tableUreticiler}});
}

void showCustomersReport(Session* s) {
    // every customer, whatever another window left the view narrowed to
    ViewScope customers(s->tableMusteriler);
    // The filter is cleared through the ViewScope object, which lives until showListReport
    // returns.
    customers.clearFilter();
    showListReport(s->frxReportMusteriler);
}

Report* createCollectionReceiptReport(QObject* owner, RowSource* yedek1, RowSource* profile) {
    using namespace ReceiptLayouts;
    // The collection and payment receipts both read YEDEK_1 under the same dataset name and differ
    // only in layout.
    return makeReport(collectionReceipt(), owner, {{dsYedek1, yedek1}, {dsProfile, profile}});
}

Report* createPaymentReceiptReport(QObject* owner, RowSource* yedek1, RowSource* profile) {
    using namespace ReceiptLayouts;
    return makeReport(paymentReceipt(), owner, {{dsYedek1, yedek1}, {dsProfile, profile}});
}

Report* createExpensesReport(QObject* owner, RowSource* expenses) {
    using namespace ReceiptLayouts;
    // The expenses list binds a single dataset and no profile.
    return makeReport(expensesList(), owner, {{dsExpenses, expenses}});
}
