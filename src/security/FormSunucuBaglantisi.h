#pragma once
#include "platform/ToolWindow.h"
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// Where this desk's database is: the embedded file of this computer, or the PostgreSQL server
// that several desks share. For the technician: the server's address is tried here and saved in
// this desk's settings; it takes effect at the next start. "Kaydet" tries it first and stores one
// that does not work only when the operator, told why, confirms it. A password is never saved
// with it. At start, the window is offered when the stored server does not answer.
class Session;

class TFormSunucuBaglantisi : public ToolWindow {
    Q_OBJECT
public:
    TFormSunucuBaglantisi(Session* session, QWidget* opener);

    QLabel* LabelBaslik = nullptr;        // "SUNUCU BAĞLANTISI"
    QLabel* LabelSimdiki = nullptr;       // the database this run uses
    QLineEdit* EditSunucu = nullptr;      // connection text or service name
    QLineEdit* EditSifre = nullptr;       // used by the try only, never stored
    QLabel* LabelSonuc = nullptr;         // what the last try found
    QLabel* LabelNot = nullptr;
    QPushButton* ButtonDene = nullptr;    // "Bağlantıyı Dene"
    QPushButton* ButtonKaydet = nullptr;  // "Kaydet": tries, then stores
    QPushButton* ButtonDosya = nullptr;   // "Bu Bilgisayardaki Dosyayı Kullan"
    QPushButton* ButtonKapat = nullptr;   // "KAPAT"

    // The settings entry that holds the server's address.
    static QString settingName();

public slots:
    void ButtonDeneClick();
    void ButtonKaydetClick();
    void ButtonDosyaClick();
    void ButtonKapatClick();

private:
    void buildUi();
    // The typed address, checked: empty (and told) when it is not a server address.
    QString typedServer();
    // Tries the typed address with the typed password: empty when usable, else what is wrong.
    QString tryTyped(const QString& server, QString* warning);
    Session* m_session;
};

extern QPointer<TFormSunucuBaglantisi> FormSunucuBaglantisi;

// The main window's "Sunucu Bağlantısı" command.
TFormSunucuBaglantisi* openServerConnection(Session* session, QWidget* opener);
