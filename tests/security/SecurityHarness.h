#pragma once
#include "Fixture.h"
#include "app/MdiForm.h"
#include "data/Session.h"
#include "intake/IntakePanel.h"
#include "platform/Messages.h"
#include "security/FormGuvenlik.h"
#include "security/FormIsYeriAyari.h"
#include "security/FormSifreDegisimi.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <functional>
#include <memory>

// A main window on the fixture's database. `prepare` runs on the database before the main
// window opens its views, so rows it adds or deletes are part of what the views hold.
class SecurityHarness {
public:
    explicit SecurityHarness(const std::function<void(Database*)>& prepare = {})
    {
        if (prepare)
            prepare(env.db());
        main = std::make_unique<TMdiForm>(env.takeDb());
        MdiForm = main.get();
        Messages::clearShown();
    }
    ~SecurityHarness()
    {
        delete FormGUVENLIK.data();
        delete formSifreDegisimi.data();
        delete FormIsYeriAyari.data();
        flushDeletes();
        main.reset();
    }
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Standard MD5 of the Latin-1 bytes: the digest every digit password must have.
    static QString md5(const QString& text)
    {
        return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
    }

    TestEnv env;
    std::unique_ptr<TMdiForm> main;
};
