/*
 * Sets up each finance test: the constructor puts two window classes into a fixed screen width,
 * puts reporting in test mode with an empty print sink and a cleared record, and shares the
 * fixture's database with the Rows helper. open() shows the finance window for the fixture's
 * session, and the helpers write customers and purchases through Rows with amounts parsed from
 * text. The destructor deletes every window a test may have left open and runs the deferred
 * deletions before the fixture goes away.
 */
#pragma once
#include "Fixture.h"
#include "Rows.h"
#include "accounts/FormAylikOdemeler3.h"
#include "accounts/FormCariHesapEkstresi3.h"
#include "accounts/FormTahsilat3.h"
#include "data/Session.h"
#include "platform/Messages.h"
#include "platform/Money.h"
#include "platform/report/Report.h"
#include <QCoreApplication>
#include <QWidget>
#include <memory>

// The finance window over the fixture's session, opened by a stand-in main window, with helpers
// that store rows the way the other windows store them.
class AccountsHarness {
public:
    AccountsHarness()
    {
        // Both window classes lay out for a 1280-pixel width, so sizes checked by tests do not
        // depend on the machine's screen.
        TformAylikOdemeler3::screenWidthOverride = 1280;
        TFormCariHesapEkstresi3::screenWidthOverride = 1280;
        ReportOutput::setTestMode(true);
        ReportOutput::setPrintSink(QString());
        // Each test starts with no recorded report output.
        ReportOutput::clear();
        db = env.db();
        // Rows is built with a null database and only gets the fixture's one here, so no helper
        // may be called before this line.
        rows.db = db;
    }
    ~AccountsHarness()
    {
        // The windows are deleted before the members are destroyed, so none of them outlives env.
        delete FormTahsilat3.data();
        delete FormOdeme3.data();
        delete FormCariHesapEkstresi3.data();
        delete formAylikOdemeler3.data();
        // Deletions queued with deleteLater run now; the three open flags are then cleared for the
        // next test.
        flush();
        tahsilatAcik = odemeAcik = ekstreAcik = false;
    }
    // Runs queued DeferredDelete events at once, so windows closed by deleteLater are gone and
    // their QPointer globals read null.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    Session* session() { return env.session(); }
    TformAylikOdemeler3* open()
    {
        Session* s = session();
        fin = openFinanceWindow(s, &main);
        // Forgets any message shown while the finance window opened, so tests count only their own
        // messages.
        Messages::clearShown();
        return fin;
    }
    static Money m(const char* text) { return Money::parse(QString::fromUtf8(text)); }
    // Amount text such as "12,5" in the program's smallest money units.
    static qint64 u(const char* text) { return m(text).units(); }

    qint64 addCustomer(const QString& name, const QString& tel, const char* balance = nullptr)
    {
        // Without a balance text the customer's balance is stored as null.
        return rows.customer(name, tel, balance ? QVariant(u(balance)) : QVariant());
    }
    qint64 addPurchase(qint64 customer, const char* amount, const QString& day = QStringLiteral("2026-12-10"))
    {
        return rows.purchase(customer, u(amount), day);
    }
    qint64 balance(qint64 customer) { return rows.balance(customer); }
    QStringList dump() { return rows.dump(); }
    // The sum of the movements' effects of a customer: what its balance must be.
    qint64 ledgerEffect(qint64 customer)
    {
        // Purchases add Alacak, collections subtract Alacak and every other kind adds Borc; a
        // customer with no movements gives 0.
        return db->scalar(QStringLiteral("SELECT ifnull(sum(CASE HareketTipi WHEN 'FINDIK ALIMI' THEN ifnull(Alacak,0) "
                                         "WHEN 'Tahsilat' THEN -ifnull(Alacak,0) ELSE ifnull(Borc,0) END),0) FROM cariHareketleri WHERE MusteriNo=?"),
                          {QString::number(customer)})
            .toLongLong();
    }
    // Selects the customer in the finance window.
    bool select(qint64 customer) { return fin->dSetMusteriler->gotoKey(customer); }

    TestEnv env;
    Database* db = nullptr;
    // Built with a null database and set in the constructor body, after env has made it.
    Rows rows{nullptr};
    QWidget main;
    TformAylikOdemeler3* fin = nullptr;
};
