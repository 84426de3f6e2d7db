#pragma once
#include "platform/ToolWindow.h"
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVector>

class Session;

// "Günlük Fiyat": the gross price for 50 randıman, the step per point and the producer's
// deductions, in force from a moment on. Every save is a new row of the history: a receipt keeps
// the figures of its own moment in its lines, and nothing here changes them.
class TFormGunlukFiyat : public ToolWindow {
    Q_OBJECT
public:
    TFormGunlukFiyat(Session* session, QWidget* opener);

    QLabel* LabelGecerliFiyat = nullptr;    // the price in force now
    QLineEdit* EditFiyat = nullptr;         // gross price for 50 randıman
    QLineEdit* EditPuanFarki = nullptr;     // step per point; the price / 50 until typed
    QDateTimeEdit* EditGecerlilik = nullptr;
    QLabel* LabelMuhasebeNotu = nullptr;
    QPushButton* ButtonKesintiEkle = nullptr;
    QLabel* LabelGecmis = nullptr;          // the latest prices
    QPushButton* ButtonKaydet = nullptr;
    QPushButton* ButtonKapat = nullptr;

    // One deduction row: its name, its rate and its remove button ("EditKesintiAdi1",
    // "EditKesintiOrani1", "ButtonKesintiSil1", ... in the order shown).
    struct DeductionRow {
        QWidget* row = nullptr;
        QLineEdit* name = nullptr;
        QLineEdit* rate = nullptr;
        QPushButton* remove = nullptr;
    };
    const QVector<DeductionRow>& deductionRows() const { return m_rows; }
    // who is signed in, kept with every price saved
    void setUserName(const QString& name) { m_userName = name; }

public slots:
    void ButtonKesintiEkleClick();
    void ButtonKaydetClick();
    void ButtonKapatClick();
    void EditFiyatChange();

signals:
    void priceSaved();

private:
    DeductionRow& addRow(const QString& name, const QString& rate);
    void removeRow(QWidget* row);
    void renameRows();
    void showCurrent();
    Session* m_session;
    QVBoxLayout* m_rowsLayout = nullptr;
    QVector<DeductionRow> m_rows;
    QString m_userName;
    QString m_stepWritten;     // the step this window last filled in (price / 50)
};

extern QPointer<TFormGunlukFiyat> FormGunlukFiyat;

// "Günlük Fiyat" under "Ayarlar": opens the window over `opener`.
TFormGunlukFiyat* openDayPriceWindow(Session* session, QWidget* opener);
