#pragma once
#include "platform/ToolWindow.h"
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>

// The keypad lock shown over the disabled main window at start-up. It closes only when the typed
// digits match a stored password; "VAZGEÇ" ends the program.
class Session;

class TFormGUVENLIK : public ToolWindow {
    Q_OBJECT
public:
    TFormGUVENLIK(Session* session, QWidget* mainWindow);

    QLabel* sLabelFX2 = nullptr;       // workplace name
    QLabel* Label1 = nullptr;          // note naming the factory-default password
    QLineEdit* tsifre = nullptr;       // typed digits, never shown
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* BitBtn6 = nullptr;
    QPushButton* BitBtn7 = nullptr;
    QPushButton* BitBtn8 = nullptr;
    QPushButton* BitBtn9 = nullptr;
    QPushButton* BitBtn10 = nullptr;   // "0"
    QPushButton* BitBtn11 = nullptr;   // enter
    QPushButton* BitBtn12 = nullptr;   // quit

    bool unlocked() const { return m_unlocked; }

    // Ends the program; tests replace it so the test process keeps running.
    static std::function<void()> endProgram;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void BitBtn10Click();
    void BitBtn11Click();
    void BitBtn12Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void FormCreate();
    void buildUi();
    void appendDigit(const QString& digit);
    bool m_unlocked = false;
    Session* m_session;
};

extern QPointer<TFormGUVENLIK> FormGUVENLIK;

// Called by the main window when it is first shown: creates the lock, which disables the main
// window until a password matches.
void showKeypadLock(Session* session, QWidget* mainWindow);

// Digit of the password the database is delivered with.
inline constexpr char kFactoryPassword[] = "1";
