#pragma once
#include <QPointer>
#include <QWidget>
#include <utility>

// A tool window: top-level (no Qt parent, so disabling the opener does not disable it), stays on
// top, centred. It disables its opener while it is open, enables it again however it closes,
// and frees itself when closed.
class ToolWindow : public QWidget {
    Q_OBJECT
public:
    explicit ToolWindow(QWidget* opener, bool frameless = true);
    ~ToolWindow() override;
    QWidget* opener() const { return m_opener; }
    // Centred in the screen's free area, the window manager's frame included.
    void centre();
    // Whole on the screen: a window larger than the free area shrinks to it (as far as its
    // layout lets it), then it is centred. Done when the window is first shown.
    void placeOnScreen();
    // Scale every child geometry and font by `factor` (screen-width rules of the windows). Each
    // font is scaled once from what it was before the call, however deep its widget sits (a
    // font inherited from a scaled parent is not scaled again).
    static void scaleWidgets(QWidget* root, double factor);
    // Frees every open tool window (the main window's end). A window that an earlier one freed
    // with itself is skipped, never touched.
    static void closeAll();
    // Another program (the spreadsheet) is coming to the front: the program's stay-on-top
    // windows stop staying on top and go behind it until the operator comes back to the
    // program (the next time the application is activated).
    static void stepBackForOtherProgram();
    static bool steppedBack();
    // The window became the active one: a window listing stored rows lists them again when
    // another desk has changed the database since.
    virtual void activated() {}
protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    virtual void FormClose() {}
    bool eventFilter(QObject* watched, QEvent* e) override;
private:
    void releaseOpener();
    void comeForward();
    QPointer<QWidget> m_opener;
    QPointer<QWidget> m_openerFocus;   // where the opener's caret was when this window opened
    bool m_released = false;
    bool m_placed = false;
};

// Opens a tool window: creates it with `args` (the first is usually the session, the opener
// last), keeps it in its program-wide reference and shows it.
template <class W, class... Args>
W* openToolWindow(QPointer<W>& ref, Args&&... args)
{
    auto* w = new W(std::forward<Args>(args)...);
    ref = w;
    w->show();
    return w;
}
