#pragma once
#include "platform/ToolWindow.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <functional>

// "Ayarlar" > "Kantar": this desk's scale indicator (port, speed, data bits, parity, output
// format, request command, line pattern) and the tare per sack. Stored in the desk's settings;
// the intake reconnects with them when they are saved.
class TFormKantarAyarlari : public ToolWindow {
    Q_OBJECT
public:
    explicit TFormKantarAyarlari(QWidget* opener);

    QComboBox* comboPort = nullptr;        // editable: a port not plugged in yet can be typed
    QComboBox* comboHiz = nullptr;
    QComboBox* comboVeriBiti = nullptr;
    QComboBox* comboParite = nullptr;
    QRadioButton* radioSurekli = nullptr;  // the indicator sends lines by itself
    QRadioButton* radioIstek = nullptr;    // the program asks
    QLineEdit* editKomut = nullptr;
    QLineEdit* editDesen = nullptr;
    QLineEdit* editCuvalDarasi = nullptr;
    QLabel* lblBilgi = nullptr;
    QPushButton* btnKaydet = nullptr;
    QPushButton* btnKapat = nullptr;

    // The serial ports of this machine; tests supply their own list.
    static std::function<QStringList()> portNames;

public slots:
    void btnKaydetClick();
    void btnKapatClick();

signals:
    void settingsSaved();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void FormCreate();
};

extern QPointer<TFormKantarAyarlari> FormKantarAyarlari;
TFormKantarAyarlari* openScaleSettings(QWidget* opener);
