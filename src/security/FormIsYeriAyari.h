#pragma once
#include "platform/ToolWindow.h"
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <functional>

// Workplace profile (row 1 of Ureticiler) and this workstation's intake receipt print settings.
// Each group is saved by its own button.
class Session;

class TFormIsYeriAyari : public ToolWindow {
    Q_OBJECT
public:
    TFormIsYeriAyari(Session* session, QWidget* opener);

    // profile
    QLabel* Label7 = nullptr;          // "AYARLAR"
    QLineEdit* Edit1 = nullptr;        // UreticiAdi
    QLineEdit* Edit2 = nullptr;        // KisiAdi
    QLineEdit* Edit3 = nullptr;        // TelefonNumarasi
    QLineEdit* Edit4 = nullptr;        // Adres
    QLineEdit* Edit5 = nullptr;        // EpostaAdresi
    QLineEdit* Edit6 = nullptr;        // InternetAdresi
    QPushButton* sSpeedButton1 = nullptr;   // "KAYDET"
    QPushButton* VeresiyeSatis = nullptr;   // "KAPAT"
    // printer and template
    QGroupBox* sGroupBox1 = nullptr;
    QComboBox* ComboBox5 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QPushButton* sBitBtn9 = nullptr;
    // print mode
    QGroupBox* sGroupBox2 = nullptr;
    QRadioButton* sRadioButton2 = nullptr;    // "1"
    QRadioButton* sRadioButton6 = nullptr;    // "2"
    QRadioButton* sRadioButton10 = nullptr;   // "4"
    QPushButton* sBitBtn7 = nullptr;
    // copies
    QGroupBox* sGroupBox3 = nullptr;
    QLineEdit* Edit11 = nullptr;
    QPushButton* sBitBtn10 = nullptr;

    // Installed printer names in the system's order; tests supply their own list.
    static std::function<QStringList()> printerNames;

    static constexpr int kMostCopies = 99;

public slots:
    void sSpeedButton1Click();
    void sBitBtn9Click();
    void sBitBtn7Click();
    void sBitBtn10Click();
    void VeresiyeSatisClick();

protected:
    void showEvent(QShowEvent* e) override;

signals:
    // the workplace name was stored; the main window shows it
    void workplaceNameChanged(const QString& name);

private:
    void FormCreate();
    void buildUi();
    Session* m_session;
};

extern QPointer<TFormIsYeriAyari> FormIsYeriAyari;

// The main window's "Genel Ayarlar" command.
TFormIsYeriAyari* openWorkplaceSettings(Session* session, QWidget* opener);
