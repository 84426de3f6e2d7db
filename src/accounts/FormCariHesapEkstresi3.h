#pragma once
#include "data/Dataset.h"
#include "platform/ToolWindow.h"
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

class DataGrid;
class Session;
class TformAylikOdemeler3;

// A date picker that shows nothing until it is clicked; a clicked picker counts as chosen.
class BlankDatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit BlankDatePicker(QWidget* parent = nullptr);
    bool isChosen() const { return m_chosen; }
    void choose();                  // what a click does: show the date, count as chosen
    QString shownText() const;      // what the operator sees ("" while blank)
protected:
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
private:
    bool m_chosen = false;
};

// The account statement of the customer selected in the finance window.
class TFormCariHesapEkstresi3 : public ToolWindow {
    Q_OBJECT
public:
    TFormCariHesapEkstresi3(Session* session, TformAylikOdemeler3* finance);
    ~TFormCariHesapEkstresi3() override;

    Dataset* tableCariHareketleri = nullptr;
    Dataset* dsetCariHareketleri = nullptr;
    Dataset* tableTahsilat = nullptr;

    QLabel* Label11 = nullptr;         // customer number (hidden)
    QLabel* Label5 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    BlankDatePicker* tarih1 = nullptr;
    BlankDatePicker* tarih2 = nullptr;
    QPushButton* BitBtn4 = nullptr;    // Tamam
    DataGrid* DBGrid1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label6 = nullptr;          // sum of Alınan(Borç)
    QLabel* Label7 = nullptr;          // sum of Verilen(Alacak)
    QLabel* Label9 = nullptr;          // the customer's balance
    QMenu* PopupMenu1 = nullptr;
    QAction* S1 = nullptr;
    QPushButton* BitBtn3 = nullptr;    // Excel
    QPushButton* BitBtn1 = nullptr;    // Raporla
    QPushButton* BitBtn2 = nullptr;    // KAPAT

    static int screenWidthOverride;

    // Points the window at a customer (the finance window does it after showing the window).
    void setCustomer(const QString& musteriNo);
    // The ledger query view, opened on first use (kept to the same customer and range as the grid).
    Dataset* ledgerQuery();
    // Writes the grid's rows as a workbook (the layout the operator knows from the spreadsheet
    // export) and returns the saved file.
    QString exportWorkbook();
    // Totals under the grid from the rows it lists and the customer's stored balance.
    void refreshTotals();

public slots:
    void BitBtn4Click();
    void BitBtn1Click();
    void DBGrid1DblClick();
    void S1Click();
    void BitBtn3Click();
    void BitBtn2Click();

protected:
    void FormClose() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildUi();
    void wireUi();
    bool checkDates();
    void handOverWorkbook(const QString& path);
    QString customerFilter() const;

    Session* m_session;
    QPointer<TformAylikOdemeler3> m_finance;
};

extern QPointer<TFormCariHesapEkstresi3> FormCariHesapEkstresi3;
