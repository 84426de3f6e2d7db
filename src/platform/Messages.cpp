#include "platform/Messages.h"
#include <functional>
#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QWidget>

namespace {
std::function<void(const QString&)> g_unanswered;
bool g_testMode = false;
QList<bool> g_answers;
QList<Messages::Shown> g_shown;

void record(Messages::Kind kind, const QString& text, const QString& caption)
{
    g_shown.append({kind, text, caption});
}

QString titleOr(const QString& caption)
{
    return caption.isEmpty() ? QStringLiteral("VELDORAN OTOMASYON PROGRAMI") : caption;
}

// Boxes are read at arm's length from a touch screen: large text, on top of every window.
void prepare(QMessageBox& box)
{
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QFont f = box.font();
    f.setPixelSize(17);
    box.setFont(f);
    for (QAbstractButton* b : box.buttons()) b->setFont(f);
}

void showBox(QMessageBox::Icon icon, const QString& text, const QString& caption)
{
    const Messages::NormalPointer pointer;
    QMessageBox box(icon, titleOr(caption), text, QMessageBox::Ok, Messages::parentWidget());
    prepare(box);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Tamam"));
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.exec();
}
}

namespace Messages {

NormalPointer::NormalPointer() : m_busy(QApplication::overrideCursor() != nullptr)
{
    if (m_busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
}

NormalPointer::~NormalPointer()
{
    if (m_busy) QApplication::restoreOverrideCursor();
}

QWidget* parentWidget()
{
    QWidget* w = QApplication::activeWindow();
    if (w && w->isEnabled() && w->isVisible()) return w;
    return nullptr;
}

void info(const QString& text, const QString& caption)
{
    record(Kind::Information, text, caption);
    if (!g_testMode) showBox(QMessageBox::Information, text, caption);
}

void warning(const QString& text, const QString& caption)
{
    record(Kind::Warning, text, caption);
    if (!g_testMode) showBox(QMessageBox::Warning, text, caption);
}

void error(const QString& text, const QString& caption)
{
    record(Kind::Error, text, caption);
    if (!g_testMode) showBox(QMessageBox::Critical, text, caption);
}

bool question(const QString& text, const QString& caption)
{
    record(Kind::Question, text, caption);
    if (g_testMode) {
        if (!g_answers.isEmpty()) return g_answers.takeFirst();
        if (g_unanswered) g_unanswered(text);
        return false;
    }
    const Messages::NormalPointer pointer;
    QMessageBox box(QMessageBox::Question, titleOr(caption), text,
                    QMessageBox::Yes | QMessageBox::No, parentWidget());
    prepare(box);
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Evet"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Hayır"));
    box.button(QMessageBox::Yes)->setIcon(QIcon());
    box.button(QMessageBox::No)->setIcon(QIcon());
    return box.exec() == QMessageBox::Yes;
}

void setTestMode(bool on) { g_testMode = on; g_answers.clear(); g_shown.clear(); }
bool testMode() { return g_testMode; }
void queueAnswer(bool yes) { g_answers.append(yes); }
void onUnansweredQuestion(std::function<void(const QString&)> handler) { g_unanswered = std::move(handler); }
QList<Shown> shown() { return g_shown; }
QStringList shownTexts()
{
    QStringList l;
    for (const auto& s : g_shown) l << s.text;
    return l;
}
QString lastText() { return g_shown.isEmpty() ? QString() : g_shown.last().text; }
void clearShown() { g_shown.clear(); }

} // namespace Messages
