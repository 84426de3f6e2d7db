#pragma once
#include "platform/ToolWindow.h"
#include <QPointer>

class ClickLabel;
class DataGrid;
class Dataset;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class Report;
class Session;

// The business's own expenses: entry, list newest first, today's / thirty-day / range totals,
// period filters, delete and the printed list.
class TFormMasraflarGiderler : public ToolWindow {
    Q_OBJECT
public:
    void activated() override;
    TFormMasraflarGiderler(Session* session, QWidget* opener);
    ~TFormMasraflarGiderler() override;

    Dataset* tableMasraflarGiderler = nullptr;
    Report* frxReportMASRAFGIDERLER = nullptr;

    QLabel* LabelBaslik = nullptr;          // "Masraflar ve Giderler"
    QGroupBox* GroupBoxEkle = nullptr;      // "Masraf & Gider Ekle"
    QLineEdit* EdtGiderAdi = nullptr;
    QPlainTextEdit* EdtGiderAciklamasi = nullptr;
    QLineEdit* EdtGiderMiktari = nullptr;
    QPushButton* BitBtn1 = nullptr;         // save
    QGroupBox* GroupBoxAnaliz = nullptr;    // "Analiz & Detay"
    QGroupBox* GroupBoxGunluk = nullptr;
    QGroupBox* GroupBoxAylik = nullptr;
    ClickLabel* LabelGunluk = nullptr;
    ClickLabel* LabelAylik = nullptr;
    QLabel* LabelIpucu = nullptr;
    QDateEdit* tarih1 = nullptr;
    QDateEdit* tarih2 = nullptr;
    QPushButton* BtnZamanagore = nullptr;   // "Filtrele"
    QLabel* Label7 = nullptr;               // "Toplam Gideriniz"
    ClickLabel* Label6 = nullptr;           // range total
    DataGrid* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* S1 = nullptr;                  // "Sil"
    QPushButton* BitBtn2 = nullptr;         // "RAPORLA"
    QPushButton* BitBtn3 = nullptr;         // "Yenile"
    QPushButton* Button2 = nullptr;         // "KAPAT"

public slots:
    void FormCreate();
    void BitBtn1Click();
    void LabelGunlukClick();
    void LabelAylikClick();
    void Label6Click();
    void BtnZamanagoreClick();
    void BitBtn3Click();
    void S1Click();
    void BitBtn2Click();
    void Button2Click();
    void DBGrid1MouseUp(const QPoint& globalPos);

public:
    // Today's and the thirty-day total into their labels (also when another desk added expenses).
    void gunlukToplam();
    void aylikToplam();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    quint64 m_seenChanges = 0;          // the other desks' commits the lists were read after
    void buildUi();
    void wireUi();
    void aralikToplam();
    void filterTo(const QString& expression);
    QString todayCondition() const;
    QString thirtyDayCondition() const;

    Session* m_session;
};

extern QPointer<TFormMasraflarGiderler> FormMasraflarGiderler;

// The main window's "Masraf Gider" command: a fresh window that disables `opener` while open.
TFormMasraflarGiderler* openExpensesWindow(Session* session, QWidget* opener);
