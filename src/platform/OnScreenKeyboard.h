#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class QPushButton;

// A Turkish Q touch keyboard: a top-level window that never takes the focus. Each key sends
// its key press and release, with the text, to the focused box of the window the operator is
// working in (the main window or any tool window), as a hardware key would.
//
// Object names: the window is "EkranKlavyesi"; a character key is "tus_" + its keycap, the
// Turkish upper-case letter or the digit or sign printed on a Turkish Q keyboard ("tus_Ş",
// "tus_I" types ı, "tus_İ" types i, "tus_7", "tus_,"); the other keys are "tus_Sil"
// (backspace), "tus_Enter", "tus_Bosluk" (space), "tus_Buyuk" (upper case, latched until
// pressed again), "tus_Tasi" (moves the keyboard between the bottom and the top of the screen)
// and "tus_Gizle" (hides it).
class OnScreenKeyboard : public QWidget {
    Q_OBJECT
public:
    // The program's one keyboard, created on first use.
    static OnScreenKeyboard* instance();
    // The keyboard if it was created and not freed since.
    static OnScreenKeyboard* existing();
    // The keyboard command: shows the keyboard, or hides it when it is showing.
    static void toggle();
    // Shown (unless a modal message is open, while which it steps aside) or hidden.
    void setWanted(bool on);
    bool wanted() const { return m_wanted; }

    ~OnScreenKeyboard() override;

    bool upperCase() const { return m_upper; }
    void setUpperCase(bool on);
    bool atTop() const { return m_atTop; }
    // Where the keys go: the focused widget of the window being worked in.
    QWidget* target() const;
    // Sizes the keys for the screen and puts the keyboard at its bottom (or top) edge.
    void place();

protected:
    void showEvent(QShowEvent* e) override;

private:
    struct Key {
        QString base;         // what the key types in lower case; empty for the function keys
        QString cap;          // keycap and object name suffix
        double units = 1;     // width in key widths
        QPushButton* button = nullptr;
    };
    explicit OnScreenKeyboard();
    void build();
    void relabel();
    void typeCharacter(const QString& base);
    void sendKey(int key, const QString& text);
    void windowFocusChanged(QWindow* now);
    void followWindows(bool raiseIt);

    std::vector<std::vector<Key>> m_rows;
    QPointer<QWidget> m_lastTarget;   // the last focused widget outside the keyboard
    bool m_upper = false;
    bool m_atTop = false;
    bool m_wanted = false;   // the operator's choice; a modal message hides the keyboard for a while
    static QPointer<OnScreenKeyboard> s_keyboard;
};
