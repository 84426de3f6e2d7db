#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
class QMessageBox;
class QWidget;

// All operator messages and yes/no questions. In test mode nothing is shown: texts are recorded
// and questions take the queued answers (No when none is queued).
namespace Messages {
enum class Kind { Information, Warning, Error, Question };
struct Shown { Kind kind; QString text; QString caption; QString details; };

// `details`: words for the technician (a server's own message), kept out of the operator's text
// in the box's "Ayrıntılar" part.
void info(const QString& text, const QString& caption = QString());
void warning(const QString& text, const QString& caption = QString(), const QString& details = QString());
void error(const QString& text, const QString& caption = QString(), const QString& details = QString());
bool question(const QString& text, const QString& caption = QString());
// A question with more than two answers, one button each: the index of the button pressed, or
// -1 when the box was closed without one.
int choice(const QString& text, const QStringList& buttons, const QString& caption = QString());

void setTestMode(bool on);
bool testMode();
void queueAnswer(bool yes);
void queueChoice(int index);   // the next choice() takes this button (-1: the box closed)
// Test mode: called when a question finds no queued answer (it is then answered No; a choice
// is then taken as the box closed).
void onUnansweredQuestion(std::function<void(const QString&)> handler);
QList<Shown> shown();
QStringList shownTexts();
QString lastText();
QString lastDetails();                 // the details of the last message ("" when it had none)
void clearShown();
QWidget* parentWidget();   // the active, enabled window, or null
// The box a message or question is shown in, not yet shown; at least titleWidth() wide.
std::unique_ptr<QMessageBox> createBox(Kind kind, const QString& text, const QString& caption,
                                       const QString& details = QString());
QString detailsButtonText();           // "Ayrıntılar"; the box's button that opens the details
int titleWidth(const QString& caption);   // room the window frame needs to show the title whole

// While it lives, a window that waits for the operator (a message, a preview) shows the normal
// pointer even when a busy handler has set the wait cursor.
class NormalPointer {
public:
    NormalPointer();
    ~NormalPointer();
    NormalPointer(const NormalPointer&) = delete;
    NormalPointer& operator=(const NormalPointer&) = delete;
private:
    bool m_busy;
};
}
