#pragma once
#include "platform/ToolWindow.h"
#include <QAction>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

class Dataset;
class DataGrid;
class Session;

// The past receipts list: searches by receipt number, name and telephone, date and quantity
// filters over the current search, totals of what is listed, and reprint, cancel and mark paid
// of the selected receipt.
class TFormUrunHazir : public ToolWindow {
    Q_OBJECT
public:
    TFormUrunHazir(Session* session, QWidget* opener);
    ~TFormUrunHazir() override;

    Session* session;
    Dataset* dsetUretimHizmet = nullptr;   // the list, shown in the grid
    Dataset* dsetToplamlar = nullptr;      // the totals view: each new list is counted here first

    QLabel* Label1 = nullptr;       // "Takip No"
    QLineEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;       // "Telefon"
    QLineEdit* Edit3 = nullptr;
    QLabel* Label3 = nullptr;       // "Müşteri Adı Soyadı"
    QLineEdit* Edit2 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Label4 = nullptr;       // "Fındık Miktar Başlangıç"
    QDoubleSpinBox* sDecimalSpinEdit1 = nullptr;
    QLabel* Label5 = nullptr;       // "Fındık Miktar Bitiş"
    QDoubleSpinBox* sDecimalSpinEdit2 = nullptr;
    QPushButton* Button7 = nullptr;
    QLabel* Label6 = nullptr;       // "Veriliş"
    QLabel* Label7 = nullptr;       // "Tarih Başlangıç"
    QDateEdit* tarih1 = nullptr;
    QLabel* Label8 = nullptr;       // "Tarih Bitiş"
    QDateEdit* tarih2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button4 = nullptr;
    QLabel* Label9 = nullptr;       // count
    QLabel* Label11 = nullptr;      // quantity
    QLabel* Label19 = nullptr;      // yield
    QLabel* Label12 = nullptr;      // paid amount
    QLabel* Label13 = nullptr;      // unpaid amount
    QLabel* Label10 = nullptr;      // "İşleme Ait Fişler"
    DataGrid* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* F1 = nullptr;
    QAction* F2 = nullptr;
    QAction* N1 = nullptr;
    QPushButton* Button2 = nullptr;

    // The list's state: one base query and at most one filter (empty: none).
    QString baseQuery() const { return m_base; }
    QString listFilter() const { return m_filter; }

public slots:
    void Button2Click();
    void Button1Click();
    void Button7Click();
    void Button4Click();
    void Edit1KeyDown(int key);
    void Edit2KeyDown(int key);
    void Edit3KeyDown(int key);
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();
    void DBGrid1MouseUp(const QPoint& globalPos);
    void F1Click();
    void F2Click();
    void N1Click();

signals:
    // Emitted when the window closes: receipts may have been cancelled, so day totals the
    // opener shows are stale.
    void receiptsChanged();

protected:
    void FormClose() override;
    void activated() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    quint64 m_seenChanges = 0;          // the other desks' commits the lists were read after
    void FormCreate();
    void buildUi();
    void showList(const QString& base, const QString& filter);
    void computeTotals(Dataset& rows);
    void showZeroTotals();
    // the search of one box: false when it found nothing (the list is then left to the caller)
    bool search(QLineEdit* box, const QString& field, const QString& order, bool emptyOnNoHit);
    QString quantityBound(double v) const;

    QString m_base;
    QString m_filter;
    bool m_resetting = false;
};

extern QPointer<TFormUrunHazir> FormUrunHazir;

// "GEÇMİŞ KAYITLAR": opens the window over `opener` and keeps it in FormUrunHazir.
TFormUrunHazir* openPastReceipts(Session* session, QWidget* opener);
