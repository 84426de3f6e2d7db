#include "platform/ToolWindow.h"
#include "platform/Guard.h"
#include "platform/Screen.h"
#include <QEvent>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <utility>
#include <vector>

ToolWindow::ToolWindow(QWidget* opener, bool frameless)
    : QWidget(nullptr), m_opener(opener)
{
    setAttribute(Qt::WA_DeleteOnClose, true);
    Qt::WindowFlags f = Qt::Window | Qt::WindowStaysOnTopHint;
    if (frameless) f |= Qt::FramelessWindowHint;
    setWindowFlags(f);
    if (m_opener) {
        // disabling a window takes the caret out of it: where it was is kept for the return
        m_openerFocus = m_opener->window()->focusWidget();
        m_opener->setEnabled(false);
        // the window held disabled may be brought to the front (a click on it, the window
        // manager's choice after another window closed): this one then comes back over it
        m_opener->window()->installEventFilter(this);
    }
}

ToolWindow::~ToolWindow() { releaseOpener(); }

void ToolWindow::releaseOpener()
{
    if (m_released) return;
    m_released = true;
    if (m_opener) {
        m_opener->window()->removeEventFilter(this);
        m_opener->setEnabled(true);
        // the caret goes back to the box the operator left, unless the closing window put it
        // somewhere on purpose (a picked customer's quantity box)
        QWidget* back = m_openerFocus;
        if (back && !m_opener->window()->focusWidget() && back->window() == m_opener->window() && back->isEnabled()
            && back->isVisibleTo(back->window()) && back->focusPolicy() != Qt::NoFocus)
            back->setFocus(Qt::OtherFocusReason);
        m_opener->raise();
        m_opener->activateWindow();
    }
}

namespace {
// What the window manager's frame adds around a window: known once the window is framed; before,
// the usual title bar and borders of a desktop (none for a frameless window or without a window
// manager's frames at all).
QMargins frameAround(const QWidget* w)
{
    if (w->windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
    if (const QWindow* h = w->windowHandle(); h && !h->frameMargins().isNull()) return h->frameMargins();
    if (QGuiApplication::platformName() == QLatin1String("xcb") || QGuiApplication::platformName() == QLatin1String("windows"))
        return {4, 30, 4, 4};
    return {};
}
} // namespace

void ToolWindow::centre()
{
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect r = s->availableGeometry();
    const QMargins m = frameAround(this);
    const int outerWidth = width() + m.left() + m.right();
    const int outerHeight = height() + m.top() + m.bottom();
    // the frame's top-left corner: a window as large as the free area keeps its title bar on it
    move(r.x() + qMax(0, (r.width() - outerWidth) / 2), r.y() + qMax(0, (r.height() - outerHeight) / 2));
}

void ToolWindow::placeOnScreen()
{
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect r = s->availableGeometry();
    const QMargins m = frameAround(this);
    // the desk's screen; the headless test platform's stand-in screen is smaller than any desk's
    // and says nothing about a window's fit, unless a test names the screen's size
    const bool real = QGuiApplication::platformName() != QLatin1String("offscreen");
    const int screenHeight = Screen::heightOverride > 0 ? Screen::heightOverride : real ? r.height() : 0;
    const int screenWidth = Screen::widthOverride > 0 ? Screen::widthOverride : real ? r.width() : 0;
    const QSize room(screenWidth - m.left() - m.right(), screenHeight - m.top() - m.bottom());
    if ((room.width() > 0 && width() > room.width()) || (room.height() > 0 && height() > room.height()))
        resize(room.width() > 0 ? qMin(width(), room.width()) : width(), room.height() > 0 ? qMin(height(), room.height()) : height());
    centre();
}

bool ToolWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && m_opener && watched == m_opener->window() && !m_released && isVisible()
        && !m_opener->isEnabled())
        QTimer::singleShot(0, this, [this] { comeForward(); });
    return QWidget::eventFilter(watched, e);
}

void ToolWindow::comeForward()
{
    if (m_released || !isVisible()) return;
    // this window over its opener, and over this one the window it opened in turn, if any: the
    // last of the chain is the one that takes input
    ToolWindow* front = this;
    for (bool more = true; more;) {
        more = false;
        front->raise();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* t = qobject_cast<ToolWindow*>(w);
            if (t && t != front && t->opener() == front && t->isVisible() && !t->m_released) {
                front = t;
                more = true;
                break;
            }
        }
    }
    front->activateWindow();
}

void ToolWindow::scaleWidgets(QWidget* root, double factor)
{
    if (factor <= 0 || qFuzzyCompare(factor, 1.0)) return;
    const auto kids = root->findChildren<QWidget*>();
    // read every font before any is set: setting a parent's font changes what its children
    // inherit, and scaling the inherited font again would scale it twice
    struct Before { QWidget* w; QFont font; };
    std::vector<Before> before;
    before.reserve(size_t(kids.size()));
    for (QWidget* w : kids)
        if (!w->isWindow()) before.push_back({w, w->font()});
    for (const Before& b : before) {
        QWidget* w = b.w;
        const QRect g = w->geometry();
        w->setGeometry(qRound(g.x() * factor), qRound(g.y() * factor),
                       qRound(g.width() * factor), qRound(g.height() * factor));
        QFont f = b.font;
        if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * factor);
        else if (f.pixelSize() > 0) f.setPixelSize(qRound(f.pixelSize() * factor));
        w->setFont(f);
    }
    root->resize(qRound(root->width() * factor), qRound(root->height() * factor));
}

void ToolWindow::closeAll()
{
    // deleting one window may free others (windows it owns): hold them by guarded pointers
    QList<QPointer<ToolWindow>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<ToolWindow*>(w))
            open << t;
    for (const QPointer<ToolWindow>& t : open)
        if (t)
            delete t.data();
}

namespace {
// Changes a shown window's stay-on-top in place. QWidget::setWindowFlags would hide the window
// and show it again: shown again, a tool window raises itself and takes the keyboard, and the
// program's coming back to the front would count as the operator's return.
void setStaysOnTop(QWidget* w, bool on)
{
    const Qt::WindowFlags f = on ? w->windowFlags() | Qt::WindowStaysOnTopHint : w->windowFlags() & ~Qt::WindowStaysOnTopHint;
    w->overrideWindowFlags(f);
    if (QWindow* h = w->windowHandle()) h->setFlags(f);
}

// Gives the windows their stay-on-top back when the program is activated again.
class ComeBack : public QObject {
public:
    QList<QPointer<QWidget>> windows;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == qApp && e->type() == QEvent::ApplicationActivate && !windows.isEmpty()) {
            const auto back = std::exchange(windows, {});
            for (const QPointer<QWidget>& w : back)
                if (w) setStaysOnTop(w, true);
        }
        return false;
    }
};
ComeBack* comeBack()
{
    static ComeBack* filter = [] {
        auto* f = new ComeBack;
        f->setParent(qApp);
        qApp->installEventFilter(f);
        return f;
    }();
    return filter;
}
}

void ToolWindow::stepBackForOtherProgram()
{
    ComeBack* back = comeBack();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) continue;
        setStaysOnTop(w, false);
        w->lower();
        back->windows << w;
    }
}

bool ToolWindow::steppedBack() { return !comeBack()->windows.isEmpty(); }

void ToolWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_placed && !e->spontaneous()) {
        m_placed = true;
        placeOnScreen();
    }
    // a frameless window is not always given the keyboard by the window manager: take it, so
    // the operator types into the window just opened
    raise();
    activateWindow();
}

void ToolWindow::closeEvent(QCloseEvent* e)
{
    FormClose();
    releaseOpener();
    QWidget::closeEvent(e);
}

void ToolWindow::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && isEnabled()) Guard::run([this] { activated(); });
}
