/*
 * Prepares the desk's data folder and first database, then opens the database the run works on. A
 * file location is opened once, and its errors go to the caller. A server location is tried in a
 * loop: after each failure the operator chooses to retry, edit the server, or use this computer's
 * file. The loop ends only with an open database or an unanswered question.
 */
#include "app/StartDatabase.h"
#include "app/Application.h"
#include "data/Database.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "security/FormSunucuBaglantisi.h"
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

namespace StartDatabase {

namespace {

// The server window on its own, before there is a main window or a session; returns when the
// operator has closed it.
void showServerWindow()
{
    TFormSunucuBaglantisi* w = openServerConnection(nullptr, nullptr);
    // A local event loop keeps the caller waiting while the window still takes input. It stops
    // only when the window object is destroyed, so the window must delete itself on close or this
    // call never returns.
    QEventLoop loop;
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void prepareDesk()
{
    if (!qEnvironmentVariableIsEmpty("VELDORAN_VERITABANI")) return;   // a database chosen by hand: nothing to make
    const QString file = Database::defaultPath();
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) return;   // opening the database says what is wrong
    QDir::setCurrent(folder);
    // An existing file is kept. On a server location no local file is made, even on a first start.
    if (QFileInfo::exists(file) || Database::isServerLocation(Database::configuredLocation())) return;
    Database::create(file);
    const QString old = Database::legacyAccessPath();
    if (Database::isAccessFile(old))
        Messages::info(QStringLiteral("Bu bilgisayarda eski programın veritabanı bulundu: %1\n\nBu bir Microsoft Access (Jet) "
                                      "dosyasıdır. Program onu açmaz, değiştirmez ve taşımaz; içindeki kayıtlar bu sürümle "
                                      "okunamıyor. Yeni kayıtlar için boş bir veritabanı oluşturuldu:\n%2")
                           .arg(QDir::toNativeSeparators(old), QDir::toNativeSeparators(file)),
                       Application::title());
}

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
                // A fallback file that fails to open is reported, and the loop asks again instead
                // of ending the program.
                Messages::error(e.text(), Application::title(), e.details());
            }
        } else if (answer != TryAgain) {
            // Any other answer, such as closing the question, ends the start with null.
            return nullptr;
        }
        // Read again so that an address corrected in the server window is the one tried on the
        // next pass.
        location = Database::configuredLocation();
    }
}

} // namespace StartDatabase
