#include "app/Application.h"
#include "platform/Errors.h"
#include "platform/Guard.h"
#include "platform/Messages.h"
#include <QDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QKeyEvent>
#include <QPushButton>

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // Window titles are the captions alone: an empty display name keeps the platform from
    // adding the program's name to every title bar.
    setApplicationDisplayName(QString());
    Guard::setErrorDisplay(&Application::showError);
    Guard::setDetailedErrorDisplay([](const QString& text, const QString& details) { Messages::error(text, title(), details); });
    // Qt's own dialogs (file, print) speak Turkish when the translations are installed
    auto* tr = new QTranslator(this);
    if (tr->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(tr);
}

QString Application::title()
{
    return QStringLiteral("VELDORAN OTOMASYON PROGRAMI");
}

void Application::showError(const QString& text)
{
    Messages::error(text, title());
}

// Enter on a focused button presses it, as Space does: the operator tabs to "KAYDET" and
// presses Enter. Dialogs keep their own default-button rule.
static bool enterPressesButton(QObject* receiver, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    auto* b = qobject_cast<QPushButton*>(receiver);
    if (!b || !b->isEnabled() || !b->isVisible() || qobject_cast<QDialog*>(b->window())) return false;
    b->click();
    return true;
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        if (enterPressesButton(receiver, event)) return true;
        return QApplication::notify(receiver, event);
    } catch (const AppError& e) {
        showError(e.text());
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    return false;
}
