#pragma once
#include "intake/FisToplamlari.h"
#include "intake/ReceiptPrinting.h"
#include "platform/Money.h"
#include <QDeadlineTimer>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

class ScaleInput;
class Session;
class PriceBreakdown;

// The intake group of the main window ("FINDIK ALIM TAKİBİ"): customer searches and pick, key
// filters, the save ("KAYDET"), the last-receipt reprint and the day box. It also owns the
// blinking customer warning, which the main window places in its top bar.
class IntakePanel : public QGroupBox {
    Q_OBJECT
public:
    explicit IntakePanel(Session* session, QWidget* parent = nullptr);

    Session* session() const { return m_session; }

    QPushButton* Button25 = nullptr;   // MÜŞTERİ LİSTESİ (opened by the main window)
    QPushButton* Button2 = nullptr;    // GEÇMİŞ KAYITLAR (opened by the main window)
    QPushButton* Button38 = nullptr;
    QPushButton* Button1 = nullptr;
    QLineEdit* comboMusteriAdi = nullptr;
    QFrame* Panel21 = nullptr;     // telephone panel
    QLineEdit* Edit5 = nullptr;
    QFrame* Panel22 = nullptr;     // quantity panel
    QLineEdit* Edit6 = nullptr;
    ScaleInput* kantarPaneli = nullptr;   // live weight, "TART", sack tare (a desk with a scale)
    QLineEdit* Edit26 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* SiparisNotu = nullptr;
    QPushButton* Button3 = nullptr;
    QFrame* Panel28 = nullptr;     // customer box
    QLabel* Label17 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Label3 = nullptr;
    QFrame* Panel26 = nullptr;     // day box
    QLabel* Label14 = nullptr;
    PriceBreakdown* FiyatDokumu = nullptr;   // the day's price: unit price, gross, deductions, net
    QLabel* sLabelFX2 = nullptr;   // workplace name
    // the customer warning strip (placed by the main window)
    QWidget* uyariAlani = nullptr;
    QLabel* cariUyariResim = nullptr;
    QLabel* cariUyari = nullptr;
    QTimer* Timer2 = nullptr;
    // hidden holders of values of the running program
    QLabel* kullaniciAdi = nullptr;
    QLabel* kullaniciTipi = nullptr;
    QLabel* MusteriNoGizli = nullptr;

    void showWorkplaceName(const QString& name);   // label text and 11 px per character
    void refreshDayBox();                          // Label14 from today's receipts
    void refreshDayBoxIfStale();                   // only when receipts changed or the day turned since
    void clearIntakeFields();                      // after a save: name, telephone, quantity, note, amount
    bool pickSearchResult();                       // after a name or telephone search
    // The customer box again from the stored movements (after receipts were cancelled).
    void refreshCustomerBox();
    // The main window drew everything `ratio` times as large (or small): the name box's own
    // letter size follows.
    void letterSizeScaled(double ratio) { if (m_namePixels > 0) m_namePixels = qMax(1, qRound(m_namePixels * ratio)); }

public slots:
    void Timer2Timer();
    void Button38Click();
    void Button1Click();
    void Button3Click();
    void comboMusteriAdiChange();
    void SiparisNotuChange();
    void comboMusteriAdiKeyDown(int key);
    void Edit5KeyDown(int key);
    void Edit5Exit();
    void Edit6KeyDown(int key);
    void Edit26KeyDown(int key);
    // key filters: true when the typed character is kept
    bool Edit5KeyPress(QChar ch);
    bool Edit6KeyPress(QChar ch);
    bool Edit26KeyPress(QChar ch);
    void MusteriSec(const QString& adi, const QString& telefon, const QString& musteriNo,
                    const QString& aciklama, const QString& babaAdi, bool focusQuantity = true);

signals:
    // Several customers match a search: the pick list takes over with this name or telephone.
    void customerListWanted(const QString& name, const QString& telephone);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildUi();
    void showCustomerTotals(const QString& musteriNo);
    Session* m_session;
    QString m_pickedName;          // the customer the customer box describes
    QString m_pickedTelephone;
    // the receipt print settings as last read, and Settings::changes() then
    IntakePrintSettings m_printSettings;
    // What the day box shows, and the database's generation it was reckoned at: a save that is
    // the only write since adds its receipt instead of asking again.
    struct DayBox {
        bool valid = false;
        QDate day;
        quint64 generation = 0;
        FisToplamlariSonuc totals;
    } m_dayBox;
    QDeadlineTimer m_dayBoxRetry;    // after a failed look on activation, the next one waits until then
    void showDayBox(const FisToplamlariSonuc& t);
    quint64 m_printSettingsAt = ~quint64(0);
    bool m_telephoneClicked = false;
    int m_namePixels = 0;          // the name box's own letter size, before a long name shrinks it
    void fitNameFont();
    QFrame* m_amountPanel = nullptr;   // "TUTAR" with its box
    void fitAmountBox();
};
