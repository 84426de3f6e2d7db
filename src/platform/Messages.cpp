/*
 * Shows operator messages and questions as modal QMessageBoxes with Turkish button labels, a
 * 17-pixel font, a stay-on-top flag and a width that fits the title, or, in test mode, only
 * records them and answers questions from queues. Every public message and question is appended to
 * g_shown first, in either mode. Each box runs under a NormalPointer, so a wait cursor set by a
 * busy handler is not shown over it. The test state is kept in file-level globals, and setTestMode
 * empties it.
 */
#include "platform/Messages.h"
#include <functional>
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace {
// Test-mode state: g_answers feeds question() and g_choices feeds choice(), both taken from the
// front, and g_shown records every call in order.
std::function<void(const QString&)> g_unanswered;
bool g_testMode = false;
QList<bool> g_answers;
QList<int> g_choices;
QList<Messages::Shown> g_shown;

void record(Messages::Kind kind, const QString& text, const QString& caption, const QString& details = QString())
{
    g_shown.append({kind, text, caption, details});
}

QString titleOr(const QString& caption)
{
    // A null or empty caption gets the program's title.
    return caption.isEmpty() ? QStringLiteral("VELDORAN OTOMASYON PROGRAMI") : caption;
}

// Boxes are read at arm's length from a touch screen: large text, on top of every window, and
// wide enough that the frame shows the whole title (a short text would make the box narrower
// than its title, and the window manager cuts it).
void prepare(QMessageBox& box)
{
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QFont f = box.font();
    f.setPixelSize(17);
    box.setFont(f);
    for (QAbstractButton* b : box.buttons()) b->setFont(f);
    // A spacer in a new bottom row spanning every column keeps the box at least titleWidth() wide;
    // when the layout is not a grid, no spacer is added.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(Messages::titleWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}
}

namespace Messages {

void showBox(Kind kind, const QString& text, const QString& caption, const QString& details = QString())
{
    // Restores the busy cursor only after exec() has returned and the pointer goes out of scope.
    const NormalPointer pointer;
    createBox(kind, text, caption, details)->exec();
}

QString detailsButtonText() { return QStringLiteral("Ayrıntılar"); }

// Acts only when some override cursor is set: it pushes an arrow on top of it, and the destructor
// pops exactly that one, bringing the wait cursor back.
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
    // A disabled or hidden active window is not used as a parent; the box then has none.
    if (w && w->isEnabled() && w->isVisible()) return w;
    return nullptr;
}

int titleWidth(const QString& caption)
{
    // the frame's title font is the desktop's, often bold and larger than the program's; its
    // buttons and icon take about 150 pixels beside the title
    QFont f = QApplication::font();
    f.setBold(true);
    f.setPixelSize(16);
    // For example, a caption 200 pixels wide in the bold 16-pixel font asks for 350 pixels.
    return QFontMetrics(f).horizontalAdvance(caption) + 150;
}

std::unique_ptr<QMessageBox> createBox(Kind kind, const QString& text, const QString& caption, const QString& details)
{
    const QMessageBox::Icon icon = kind == Kind::Question ? QMessageBox::Question
                                   : kind == Kind::Warning ? QMessageBox::Warning
                                   : kind == Kind::Error   ? QMessageBox::Critical
                                                           : QMessageBox::Information;
    auto box = std::make_unique<QMessageBox>(icon, titleOr(caption), text,
                                             kind == Kind::Question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::StandardButtons(QMessageBox::Ok),
                                             parentWidget());
    if (kind == Kind::Question) {
        // With No as the default, pressing Enter without choosing answers No.
        box->setDefaultButton(QMessageBox::No);
        box->button(QMessageBox::Yes)->setText(QStringLiteral("Evet"));
        box->button(QMessageBox::No)->setText(QStringLiteral("Hayır"));
        box->button(QMessageBox::Yes)->setIcon(QIcon());
        box->button(QMessageBox::No)->setIcon(QIcon());
    } else {
        box->button(QMessageBox::Ok)->setText(QStringLiteral("Tamam"));
        box->button(QMessageBox::Ok)->setIcon(QIcon());
    }
    if (!details.isEmpty()) {
        box->setDetailedText(details);
        // the box names its details button itself and renames it at each click, after the
        // button's own signal has gone out: the name is put back once the box's row of buttons has
        // answered the click
        auto* row = box->findChild<QDialogButtonBox*>();
        // The details toggle is the box's ActionRole button; when no QDialogButtonBox is found,
        // only its first label is set.
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::ActionRole) {
                b->setText(detailsButtonText());
                if (row)
                    QObject::connect(row, &QDialogButtonBox::clicked, b, [b](QAbstractButton* clicked) {
                        if (clicked == b) b->setText(detailsButtonText());
                    });
            }
    }
    prepare(*box);
    return box;
}

void info(const QString& text, const QString& caption)
{
    record(Kind::Information, text, caption);
    if (!g_testMode) showBox(Kind::Information, text, caption);
}

void warning(const QString& text, const QString& caption, const QString& details)
{
    record(Kind::Warning, text, caption, details);
    if (!g_testMode) showBox(Kind::Warning, text, caption, details);
}

void error(const QString& text, const QString& caption, const QString& details)
{
    record(Kind::Error, text, caption, details);
    if (!g_testMode) showBox(Kind::Error, text, caption, details);
}

bool question(const QString& text, const QString& caption)
{
    record(Kind::Question, text, caption);
    if (g_testMode) {
        // A queued answer is used up; with none, the hook hears the question and the answer is No.
        if (!g_answers.isEmpty()) return g_answers.takeFirst();
        if (g_unanswered) g_unanswered(text);
        return false;
    }
    const Messages::NormalPointer pointer;
    return createBox(Kind::Question, text, caption)->exec() == QMessageBox::Yes;
}

int choice(const QString& text, const QStringList& buttons, const QString& caption)
{
    record(Kind::Question, text, caption);
    if (g_testMode) {
        if (!g_choices.isEmpty()) return g_choices.takeFirst();
        if (g_unanswered) g_unanswered(text);
        return -1;
    }
    const Messages::NormalPointer pointer;
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, titleOr(caption), text, QMessageBox::NoButton, parentWidget());
    QList<QAbstractButton*> pressable;
    // Every button has the accept role, so any press closes the box, and its position in pressable
    // tells which one it was.
    for (const QString& b : buttons) pressable << box->addButton(b, QMessageBox::AcceptRole);
    if (!pressable.isEmpty()) box->setDefaultButton(qobject_cast<QPushButton*>(pressable.first()));
    prepare(*box);
    box->exec();
    // When the box closes with no button pressed, the clicked button is not in the list and the
    // answer is -1.
    return int(pressable.indexOf(box->clickedButton()));
}

// Switching either way empties the queues and the record, but the unanswered-question hook stays
// set.
void setTestMode(bool on) { g_testMode = on; g_answers.clear(); g_choices.clear(); g_shown.clear(); }
bool testMode() { return g_testMode; }
void queueAnswer(bool yes) { g_answers.append(yes); }
void queueChoice(int index) { g_choices.append(index); }
void onUnansweredQuestion(std::function<void(const QString&)> handler) { g_unanswered = std::move(handler); }
QList<Shown> shown() { return g_shown; }
QStringList shownTexts()
{
    QStringList l;
    for (const auto& s : g_shown) l << s.text;
    return l;
}
// A null string when nothing has been recorded.
QString lastText() { return g_shown.isEmpty() ? QString() : g_shown.last().text; }
QString lastDetails() { return g_shown.isEmpty() ? QString() : g_shown.last().details; }
void clearShown() { g_shown.clear(); }

} // namespace Messages
