#include "app/Application.h"
#include "app/MdiForm.h"
#include "platform/SingleInstance.h"
#include "app/StartDatabase.h"
#include "data/Database.h"
#include "data/Settings.h"
#include "platform/Messages.h"
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

// Environment seams for scripted runs:
//   VELDORAN_ECHO_MESSAGES=1  messages are not shown in boxes but written to stderr, one a line,
//                             as "MESAJ|caption|text" (nothing waits for an answer)
//   VELDORAN_EXIT_AFTER_MS=N  the main window closes itself N ms after it was shown
namespace {

bool g_echo = false;

int finish(int code)
{
    if (g_echo) {
        for (const Messages::Shown& m : Messages::shown())
            std::fprintf(stderr, "MESAJ|%s|%s\n", m.caption.toUtf8().constData(), m.text.toUtf8().constData());
        std::fflush(stderr);
    }
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    Application app(argc, argv);
    g_echo = qEnvironmentVariableIntValue("VELDORAN_ECHO_MESSAGES") != 0;
    if (g_echo)
        Messages::setTestMode(true);

    SingleInstance instance;
    if (!instance.acquire()) {
        Messages::warning(QStringLiteral("UYARI ! Program kullanımda... "), Application::title());
        return finish(0);
    }

    // a settings lock or temporary file left by a killed run must not hold up the first write
    Settings::clearLeftovers();

    std::unique_ptr<Database> db;
    try {
        // a server that wants a password the password file does not hold asks for it once
        Database::setPasswordPrompt([](const QString& where) {
            bool ok = false;
            const QString pw = QInputDialog::getText(nullptr, Application::title(),
                                                     QStringLiteral("Veritabanı sunucusunun şifresi (%1):").arg(where),
                                                     QLineEdit::Password, QString(), &ok);
            return ok ? pw : QString();
        });
#ifdef Q_OS_WIN
        StartDatabase::prepareDesk();
#endif
        // a server that does not answer asks what to do; closing that question ends the run
        db = StartDatabase::open();
        if (!db) return finish(1);
    } catch (const AppError& e) {
        Messages::error(e.text(), Application::title(), e.details());
        return finish(1);
    }

    std::unique_ptr<TMdiForm> form;
    try {
        form = std::make_unique<TMdiForm>(std::move(db));
    } catch (const AppError& e) {
        Messages::error(e.text(), Application::title(), e.details());
        return finish(1);
    }
    form->show();

    bool ok = false;
    const int exitAfter = qEnvironmentVariableIntValue("VELDORAN_EXIT_AFTER_MS", &ok);
    if (ok && exitAfter >= 0)
        QTimer::singleShot(exitAfter, form.get(), &QWidget::close);

    const int code = app.exec();
    form.reset();
    Settings::flush();
    return finish(code);
}
