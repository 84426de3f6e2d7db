#include "platform/ToolWindow.h"
#include "platform/Guard.h"
#include <QEvent>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <utility>
#include <vector>

ToolWindow::ToolWindow(QWidget* opener, bool frameless)
    : QWidget(nullptr), m_opener(opener)
{
    setAttribute(Qt::WA_DeleteOnClose, true);
    Qt::WindowFlags f = Qt::Window | Qt::WindowStaysOnTopHint;
    if (frameless) f |= Qt::FramelessWindowHint;
    setWindowFlags(f);
    if (m_opener) m_opener->setEnabled(false);
}

ToolWindow::~ToolWindow() { releaseOpener(); }

void ToolWindow::releaseOpener()
{
    if (m_released) return;
    m_released = true;
    if (m_opener) {
        m_opener->setEnabled(true);
        m_opener->raise();
        m_opener->activateWindow();
    }
}

void ToolWindow::centre()
{
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect r = s->availableGeometry();
    move(r.center() - QPoint(width() / 2, height() / 2));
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
// Gives the windows their stay-on-top back when the program is activated again.
class ComeBack : public QObject {
public:
    QList<QPointer<QWidget>> windows;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == qApp && e->type() == QEvent::ApplicationActivate && !windows.isEmpty()) {
            const auto back = std::exchange(windows, {});
            for (const QPointer<QWidget>& w : back) {
                if (!w) continue;
                w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
                w->show();   // changing the flags hides a window
            }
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
        w->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        w->show();
        w->lower();
        back->windows << w;
    }
}

bool ToolWindow::steppedBack() { return !comeBack()->windows.isEmpty(); }

void ToolWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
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
