#include "app/StartDatabase.h"
#include "app/Application.h"
#include "data/Database.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "security/FormSunucuBaglantisi.h"
#include <QEventLoop>

namespace StartDatabase {

namespace {

// The server window on its own, before there is a main window or a session; returns when the
// operator has closed it.
void showServerWindow()
{
    TFormSunucuBaglantisi* w = openServerConnection(nullptr, nullptr);
    QEventLoop loop;
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

std::unique_ptr<Database> open(const std::function<void()>& editServer)
{
    QString location = Database::configuredLocation();
    if (!Database::isServerLocation(location)) return Database::open(location);
    for (;;) {
        QString problem;
        try {
            return Database::open(location);
        } catch (const AppError& e) {
            problem = e.text();
        }
        const int answer = Messages::choice(
            QStringLiteral("Veritabanı sunucusuna bağlanılamadı:\n%1\n\nSunucuyu yeniden deneyebilir, sunucu bağlantısını "
                           "düzeltebilir ya da bu açılışta bu bilgisayardaki veritabanı dosyasıyla devam edebilirsiniz.")
                .arg(problem),
            {QStringLiteral("Tekrar Dene"), QStringLiteral("Sunucu Bağlantısı"), QStringLiteral("Bu Bilgisayardaki Dosyayla Devam Et")},
            Application::title());
        if (answer == EditServer) {
            if (editServer) editServer();
            else showServerWindow();
        } else if (answer == UseFile) {
            // this run only: the stored server stays for the next start
            const QString file = Database::defaultPath();
            try {
                return Database::open(file);
            } catch (const AppError& e) {
                Messages::error(e.text(), Application::title(), e.details());
            }
        } else if (answer != TryAgain) {
            return nullptr;
        }
        location = Database::configuredLocation();
    }
}

} // namespace StartDatabase
