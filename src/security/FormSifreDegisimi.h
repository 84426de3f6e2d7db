#pragma once
#include "platform/ToolWindow.h"
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// Changes the password of user row 1, checking the old one against its stored digest.
class Session;

class TformSifreDegisimi : public ToolWindow {
    Q_OBJECT
public:
    TformSifreDegisimi(Session* session, QWidget* opener);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;          // note naming the factory-default password
    QLineEdit* tsifre = nullptr;       // old password
    QLineEdit* ysifrem = nullptr;      // new password
    QLineEdit* ysifred = nullptr;      // confirmation
    QPushButton* BitBtn4 = nullptr;    // "Klavye"
    QPushButton* BitBtn2 = nullptr;    // "Kapat"
    QPushButton* BitBtn1 = nullptr;    // "Tamam", the default button

    // Width of the screen the window scales itself by.
    static int screenWidth();

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn4Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    void buildUi();
    QString m_storedDigest;
    Session* m_session;
};

extern QPointer<TformSifreDegisimi> formSifreDegisimi;

// The main window's "Güvenlik & Şifre" command.
void openPasswordWindow(Session* session, QWidget* opener);
