#pragma once
#include "intake/ReceiptListWindow.h"
#include <QAction>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPointer>

// The past receipts list: searches by receipt number, name and telephone, date and quantity
// filters over the current search, totals of what is listed, and reprint, cancel and mark paid
// of the selected receipt.
class TFormUrunHazir : public ReceiptListWindow {
    Q_OBJECT
public:
    void activated() override;
    TFormUrunHazir(Session* session, QWidget* opener);
    ~TFormUrunHazir() override;

    Dataset* dsetUretimHizmet = nullptr;   // the list, shown in the grid
    Dataset* dsetToplamlar = nullptr;      // the totals view: each new list is counted here first

    // Label1 "Takip No" over Edit1, Label2 "Telefon" over Edit3, Label3 "Müşteri Adı Soyadı"
    // over Edit2; tarih1 and tarih2 the date range of Button1.
    QLabel* Label18 = nullptr;
    QLabel* Label4 = nullptr;       // "Fındık Miktar Başlangıç"
    QDoubleSpinBox* sDecimalSpinEdit1 = nullptr;
    QLabel* Label5 = nullptr;       // "Fındık Miktar Bitiş"
    QDoubleSpinBox* sDecimalSpinEdit2 = nullptr;
    QPushButton* Button7 = nullptr;
    QLabel* Label6 = nullptr;       // "Veriliş"
    QLabel* Label7 = nullptr;       // "Tarih Başlangıç"
    QLabel* Label8 = nullptr;       // "Tarih Bitiş"
    QLabel* Label9 = nullptr;       // count
    QLabel* Label11 = nullptr;      // quantity
    QLabel* Label19 = nullptr;      // yield
    QLabel* Label12 = nullptr;      // paid amount
    QLabel* Label13 = nullptr;      // unpaid amount
    QLabel* Label10 = nullptr;      // "İşleme Ait Fişler"
    QMenu* PopupMenu1 = nullptr;
    QAction* F1 = nullptr;
    QAction* F2 = nullptr;
    QAction* N1 = nullptr;

public slots:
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
    std::function<void(int)> enterHandler(QObject* box) override;

private:
    quint64 m_seenChanges = 0;          // the other desks' commits the lists were read after
    void FormCreate();
    void buildUi();
    void wireUi();
    void computeTotals(Dataset& rows);
    void showZeroTotals();
    // the search of one box: false when it found nothing (the list is then left to the caller)
    bool search(QLineEdit* box, const QString& field, const QString& order, bool emptyOnNoHit);
    QString quantityBound(double v) const;
};

extern QPointer<TFormUrunHazir> FormUrunHazir;

// "GEÇMİŞ KAYITLAR": opens the window over `opener` and keeps it in FormUrunHazir.
TFormUrunHazir* openPastReceipts(Session* session, QWidget* opener);
