#pragma once
#include "intake/ReceiptListWindow.h"
#include <QPointer>

// A name condition that ignores the difference between Turkish letters and their Latin
// look-alikes: every word of `text` must occur in `field`, each letter of a class standing for
// the whole class. Single quotes in the words are doubled. Empty when the text holds no word.
//   ALİ ÇAKIR -> ((MusteriAdi LIKE '%AL[iIİı]%') AND (MusteriAdi LIKE '%[cCçÇ]AK[iIİı]R%'))
QString TurkceLikeKosulu(const QString& text, const QString& field);

// The cancelled receipts list: newest cancellation first, searches by receipt number,
// telephone (as the text changes) and name (on Enter), a cancellation date range. Read-only.
class TFormUretimiptal : public ReceiptListWindow {
    Q_OBJECT
public:
    TFormUretimiptal(Session* session, QWidget* opener);
    ~TFormUretimiptal() override;

    Dataset* dsetUretimHizmet_iptal = nullptr;

    // Label1 "Fiş No" over Edit1, Label2 "Müşteri Adı Soyadı" over Edit2, Label3 "Telefon"
    // over Edit3; tarih1 and tarih2 the cancellation date range.
    QLabel* Label14 = nullptr;
    QLabel* Label4 = nullptr;       // "Başlangıç"
    QLabel* Label5 = nullptr;       // "Bitiş"
    QLabel* Label6 = nullptr;       // "İptal Edilen Fişler"

public slots:
    void Button1Click();
    void Button4Click();
    void Edit1Change();
    void Edit1KeyDown(int key);
    void Edit2Change();
    void Edit2KeyDown(int key);
    void Edit3Change();

protected:
    std::function<void(int)> enterHandler(QObject* box) override;

private:
    void FormCreate();
    void buildUi();
    void wireUi();
};

extern QPointer<TFormUretimiptal> FormUretimiptal;

// "İptal Edilen Fişler": opens the window over `opener` and keeps it in FormUretimiptal.
TFormUretimiptal* openCancelledReceipts(Session* session, QWidget* opener);
