#include "app/Application.h"
#include "data/Errors.h"
#include "platform/Messages.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationDisplayName(title());
}

QString Application::title()
{
    return QStringLiteral("VELDORAN OTOMASYON PROGRAMI");
}

void Application::showError(const QString& text)
{
    Messages::error(text, title());
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError& e) {
        showError(e.text());
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    return false;
}
