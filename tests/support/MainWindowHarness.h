#pragma once
#include "Fixture.h"
#include "Rows.h"
#include "accounts/FormAylikOdemeler3.h"
#include "accounts/FormCariHesapEkstresi3.h"
#include "accounts/FormCariListesi.h"
#include "accounts/FormExcelSec.h"
#include "accounts/FormExceldenAktar.h"
#include "accounts/FormTahsilat3.h"
#include "app/MdiForm.h"
#include "data/Session.h"
#include "expenses/FormMasraflarGiderler.h"
#include "intake/FormTasarimDizayn.h"
#include "intake/FormUretimiptal.h"
#include "intake/FormUrunHazir.h"
#include "intake/FormKantarAyarlari.h"
#include "intake/IntakePanel.h"
#include "platform/Messages.h"
#include "security/FormGuvenlik.h"
#include "security/FormIsYeriAyari.h"
#include "security/FormSifreDegisimi.h"
#include <QCoreApplication>
#include <functional>
#include <memory>

// The main window on the fixture's database. `prepare` runs on the database before the main
// window opens its views, so rows it adds or deletes are part of what the views hold. Every
// tool window still open is freed before the main window and its connection go.
class MainWindowHarness {
public:
    explicit MainWindowHarness(const std::function<void(Database*)>& prepare = {})
    {
        if (prepare)
            prepare(env.db());
        db = env.db();
        rows.db = db;
        main = std::make_unique<TMdiForm>(env.takeDb());
        Messages::clearShown();
    }
    ~MainWindowHarness()
    {
        closeToolWindows();
        main.reset();
    }
    // Shown and past its keypad lock, as the operator has it after start-up.
    TMdiForm* unlocked()
    {
        showUnlocked(main.get());
        Messages::clearShown();
        return main.get();
    }

    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // The windows a window opened go before it.
    static void closeToolWindows()
    {
        delete FormTahsilat3.data();
        delete FormOdeme3.data();
        delete FormCariHesapEkstresi3.data();
        delete FormExceldenAktar.data();
        delete FormExcelSec.data();
        delete formAylikOdemeler3.data();
        delete FormCARI_LISTESI.data();
        delete FormUrunHazir.data();
        delete FormUretimiptal.data();
        delete FormMasraflarGiderler.data();
        delete FormTASARIMDIZAYN.data();
        delete FormIsYeriAyari.data();
        delete FormKantarAyarlari.data();
        delete formSifreDegisimi.data();
        delete FormGUVENLIK.data();
        flushDeletes();
    }

    TestEnv env;
    Database* db = nullptr;   // the main window's connection
    Rows rows{nullptr};
    std::unique_ptr<TMdiForm> main;
};
