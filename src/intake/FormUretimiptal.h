#pragma once
#include "platform/ToolWindow.h"
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

class Dataset;
class DataGrid;
class Session;

// A name condition that ignores the difference between Turkish letters and their Latin
// look-alikes: every word of `text` must occur in `field`, each letter of a class standing for
// the whole class. Single quotes in the words are doubled. Empty when the text holds no word.
//   ALİ ÇAKIR -> ((MusteriAdi LIKE '%AL[iIİı]%') AND (MusteriAdi LIKE '%[cCçÇ]AK[iIİı]R%'))
QString TurkceLikeKosulu(const QString& text, const QString& field);

// The cancelled receipts list: newest cancellation first, searches by receipt number,
// telephone (as the text changes) and name (on Enter), a cancellation date range. Read-only.
class TFormUretimiptal : public ToolWindow {
    Q_OBJECT
public:
    TFormUretimiptal(Session* session, QWidget* opener);
    ~TFormUretimiptal() override;

    Session* session;
    Dataset* dsetUretimHizmet_iptal = nullptr;

    QLabel* Label1 = nullptr;       // "Fiş No"
    QLineEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;       // "Müşteri Adı Soyadı"
    QLineEdit* Edit2 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label3 = nullptr;       // "Telefon"
    QLineEdit* Edit3 = nullptr;
    QLabel* Label4 = nullptr;       // "Başlangıç"
    QDateEdit* tarih1 = nullptr;
    QLabel* Label5 = nullptr;       // "Bitiş"
    QDateEdit* tarih2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button4 = nullptr;
    QLabel* Label6 = nullptr;       // "İptal Edilen Fişler"
    DataGrid* DBGrid1 = nullptr;
    QPushButton* Button2 = nullptr;

    // The list's state: one base query and at most one date filter (empty: none).
    QString baseQuery() const { return m_base; }
    QString listFilter() const { return m_filter; }

public slots:
    void Button2Click();
    void Button1Click();
    void Button4Click();
    void Edit1Change();
    void Edit1KeyDown(int key);
    void Edit2Change();
    void Edit2KeyDown(int key);
    void Edit3Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildUi();
    void showList(const QString& base, const QString& filter);

    QString m_base;
    QString m_filter;
    bool m_resetting = false;
};

extern QPointer<TFormUretimiptal> FormUretimiptal;

// "İptal Edilen Fişler": opens the window over `opener` and keeps it in FormUretimiptal.
TFormUretimiptal* openCancelledReceipts(Session* session, QWidget* opener);
