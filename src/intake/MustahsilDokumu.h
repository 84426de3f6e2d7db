#pragma once
#include "platform/Money.h"
#include "platform/RowSource.h"
#include "platform/ToolWindow.h"
#include <QDate>
#include <QDateEdit>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVector>

class Database;
class Report;
class Session;

// "Müstahsil Dökümü", the accountant's period report: every receipt of the period entered with a
// day's price (its stored lines), subtotals per producer and the totals of each deduction.
namespace MustahsilDokumu {

enum class RowKind { Receipt, ProducerTotal, GrandTotal };

struct Row {
    RowKind kind = RowKind::Receipt;
    QDate date;
    QString moment;            // the receipt's moment as stored (yyyy-MM-dd HH:mm:ss)
    qint64 receiptNo = 0;
    qint64 customerNo = 0;
    QString producer, tcKimlik;
    Money quantity, yield, unitPrice, gross, net;
    QVector<Money> deducted;   // one per column of Statement::deductionNames
    int receipts = 0;          // totals: how many receipts they add up
};

struct Statement {
    QDate from, to;
    QStringList deductionNames;   // in the order first met; past kMaxColumns the rest share one
    QVector<Row> rows;            // producers in name order, each's receipts by date, his total; the grand total last
    static constexpr int kMaxColumns = 4;
    const Row& grandTotal() const { return rows.last(); }
    QString periodText() const;
};

// Reads the period (both days whole) from the live receipts and their lines.
Statement build(Database* db, const QDate& from, const QDate& to);
// The statement as an .xlsx sheet: a title row, the heading row, then one row per report row.
void writeXlsx(const Statement& s, const QString& path);

// The statement's rows as the report prints them: Tarih, FisNo, Uretici, TCKimlikNo, Miktar,
// Randiman, BirimFiyat, Brut, Kesinti1.., Net (texts, money as money), Donem.
class Rows : public RowSource {
    Q_OBJECT
public:
    explicit Rows(QObject* parent) : RowSource(parent) {}
    void setStatement(const Statement* s);
    int rowCount() override;
    QVariant valueAt(int row, const QString& field) override;
    int fieldKey(const QString& field) override;
    QVariant valueAtKey(int row, int key) override;
    int currentRow() override { return m_current; }
    void setCurrentRow(int row) override { m_current = row; }
    QStringList fieldNames() override;
    bool isMoneyField(const QString& field) override;
private:
    const Statement* m_s = nullptr;
    int m_current = -1;
    // texts of values that repeat down a season (its days, weights, yields and unit prices):
    // made once, shared by every row that prints them
    QHash<qint64, QString> m_dayTexts, m_quantityTexts, m_yieldTexts, m_unitPriceTexts;
};

} // namespace MustahsilDokumu

// a season's statement holds a hundred thousand rows: they move in memory, never copied one by one
Q_DECLARE_TYPEINFO(MustahsilDokumu::Row, Q_RELOCATABLE_TYPE);

// The window: period, preview, print, PDF and .xlsx.
class TFormMustahsilDokumu : public ToolWindow {
    Q_OBJECT
public:
    TFormMustahsilDokumu(Session* session, QWidget* opener);

    QDateEdit* DateBaslangic = nullptr;
    QDateEdit* DateBitis = nullptr;
    QPushButton* ButtonOnizle = nullptr;
    QPushButton* ButtonYazdir = nullptr;
    QPushButton* ButtonPdf = nullptr;
    QPushButton* ButtonExcel = nullptr;
    QPushButton* ButtonKapat = nullptr;
    QLabel* LabelOzet = nullptr;

    Report* report() const { return m_report; }
    const MustahsilDokumu::Statement& statement() const { return m_statement; }
    // the PDF file ButtonPdf writes (a file name in the export folder when not set)
    void setPdfPath(const QString& path) { m_pdfPath = path; }
    QString lastSaved() const { return m_lastSaved; }

public slots:
    void ButtonOnizleClick();
    void ButtonYazdirClick();
    void ButtonPdfClick();
    void ButtonExcelClick();

private:
    bool prepare();   // false when the period holds no priced receipt (said to the operator)
    Session* m_session;
    MustahsilDokumu::Statement m_statement;
    MustahsilDokumu::Rows* m_rows;
    Report* m_report = nullptr;
    QString m_pdfPath, m_lastSaved;
};

extern QPointer<TFormMustahsilDokumu> FormMustahsilDokumu;
TFormMustahsilDokumu* openProducerStatement(Session* session, QWidget* opener);
