// The crash test's child: opens the given database and settings folder and saves through the
// real windows in an endless loop (purchases through the intake panel, collections and
// payments through their windows, cancellations through the past receipts window) until it is
// killed. After every save that returned without a message it prints what was stored, one line,
// flushed:
//   ACK PURCHASE <HizmetNo> <Tutar units> <MusteriNo>
//   ACK COLLECTION <FinansNo> <amount units> <discount units> <MusteriNo>
//   ACK PAYMENT <FinansNo> <amount units> <MusteriNo>
//   ACK CANCEL <HizmetNo>
// Anything unexpected prints "FAIL <text>" and ends the child with exit code 3.
//
// usage: crash_child DATABASE SETTINGS_FOLDER SEED
#include "accounts/FormAylikOdemeler3.h"
#include "accounts/FormTahsilat3.h"
#include "data/Database.h"
#include "data/Session.h"
#include "intake/FormUrunHazir.h"
#include "intake/IntakePanel.h"
#include "intake/ReceiptPrinting.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Money.h"
#include "platform/report/Report.h"
#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// Prints the reason and leaves with exit code 3 through std::_Exit, which skips destructors and
// atexit handlers. The explicit flush matters because whether _Exit flushes stdio buffers is left
// to the implementation, and the FAIL line could otherwise be lost.
[[noreturn]] void fail(const QString& text)
{
    std::printf("FAIL %s\n", text.toUtf8().constData());
    std::fflush(stdout);
    std::_Exit(3);
}

// Each line is flushed at once so that a save the child confirmed is already in the parent's pipe
// if the child is killed right after; a buffered ACK would die with the process.
void ack(const QString& line)
{
    std::printf("ACK %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Passes only when no non-question message was shown and exactly `questions` questions were asked.
// For example, a cash save that asked its one receipt question passes with questions 1, but the
// same save with an extra warning fails and lists the warning text.
void expectSilence(const char* what, int questions = 0)
{
    const QList<Messages::Shown> shown = Messages::shown();
    int asked = 0;
    QStringList other;
    for (const Messages::Shown& m : shown) {
        if (m.kind == Messages::Kind::Question) ++asked;
        else other << m.text;
    }
    if (!other.isEmpty() || asked != questions)
        fail(QStringLiteral("%1: %2 (questions %3)").arg(QLatin1String(what), other.join(QStringLiteral(" | "))).arg(asked));
}

// Runs pending deferred deletes now. The endless loop in main never returns to an event loop, so
// without this, objects scheduled with deleteLater would never be destroyed.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Drives one randomly chosen save per step against the open session; all randomness comes from one
// generator seeded from the command line.
class Worker {
public:
    // The intake panel is made once, as a child of main, and reused by every purchase.
    Worker(Session* s, QWidget* main, quint32 seed) : s(s), main(main), rng(seed)
    {
        intake = new IntakePanel(s, main);
    }

    // c in 0..7 gives one of eight fixed customers; 8 or 9 gives a fresh name and phone. Example:
    // c 3 gives "ÜRETİCİ 3" and phone "05320000003".
    void purchase()
    {
        // a few known customers and now and then a new one
        const int c = pick(0, 9);
        const QString name = c < 8 ? QStringLiteral("ÜRETİCİ %1").arg(c) : QStringLiteral("YENİ ÜRETİCİ %1").arg(rng() % 1000000);
        const QString tel = QStringLiteral("0532%1").arg(c < 8 ? c : int(rng() % 10000000), 7, 10, QLatin1Char('0'));
        const qint64 units = pick(1, 99999999);   // up to 9.999,9999 with four decimals
        // Clearing first means expectSilence judges only the messages of this one save.
        Messages::clearShown();
        intake->comboMusteriAdi->setText(name);
        intake->Edit5->setText(tel);
        intake->Edit6->setText(QStringLiteral("%1").arg(pick(1, 2000)));
        intake->Edit26->setText(QStringLiteral("%1,%2").arg(pick(40, 70)).arg(pick(0, 99)));
        intake->Edit1->setText(Money::fromUnits(units).plainText());
        intake->Button3->click();
        expectSilence("purchase");
        // The newest row by islemID must carry this amount and name, so an earlier receipt cannot
        // pass as this one.
        Statement st(s->baglanti, QStringLiteral("SELECT HizmetNo, Tutar, MusteriNo, MusteriAdi FROM uretim_hizmet ORDER BY islemID DESC LIMIT 1"));
        if (!st.step() || st.integer(1) != units || st.text(3) != name)
            fail(QStringLiteral("purchase of %1 for %2 not the newest receipt").arg(units).arg(name));
        // HizmetNo and MusteriNo are printed as the database assigned them, not as chosen here.
        ack(QStringLiteral("PURCHASE %1 %2 %3").arg(st.integer(0)).arg(units).arg(st.integer(2)));
    }

    void cash(bool collection)
    {
        const qint64 customers = s->baglanti->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong();
        // With no customers there is nobody to post cash for, so the step does nothing.
        if (customers == 0) return;
        // The customer is chosen uniformly by position in MusteriNo order, using an offset below
        // the count just read.
        const qint64 no = s->baglanti->scalar(QStringLiteral("SELECT MusteriNo FROM Musteriler ORDER BY MusteriNo LIMIT 1 OFFSET ?"),
                                             {pick(0, customers - 1)}).toLongLong();
        const qint64 amount = pick(1, 9999999);
        // Only collections get a discount, and then only when pick(0, 2) is 0, about one time in
        // three; payments always report 0.
        const qint64 discount = collection && pick(0, 2) == 0 ? pick(1, 99999) : 0;
        // Held in a QPointer so the close at the end is skipped if the window is already gone.
        QPointer<TformAylikOdemeler3> fin = openFinanceWindow(s, main);
        if (!fin->dSetMusteriler->gotoKey(no)) fail(QStringLiteral("customer %1 not in the finance window").arg(no));
        Messages::clearShown();
        (collection ? fin->BitBtn2 : fin->BitBtn3)->click();
        // The clicked button opens one of two windows; the matching global pointer is read, and a
        // null one ends the child.
        TCashWindow* w = collection ? static_cast<TCashWindow*>(FormTahsilat3.data()) : static_cast<TCashWindow*>(FormOdeme3.data());
        if (!w) fail(QStringLiteral("no cash window"));
        w->amountBox()->setText(Money::fromUnits(amount).plainText());
        // An empty text is written when there is no discount, so a value left in the box cannot be
        // saved.
        if (w->discountBox()) w->discountBox()->setText(discount ? Money::fromUnits(discount).plainText() : QString());
        w->TahsilatTipi->setCurrentIndex(0);   // "Nakit"
        // This answers the receipt question the save asks, which is why expectSilence below
        // expects exactly one question.
        Messages::queueAnswer(false);   // no receipt
        w->saveButton()->click();
        expectSilence(collection ? "collection" : "payment", 1);
        // The newest Finans row must belong to the chosen customer and hold the amount in
        // TahsilatMiktari for a collection or OdemeMiktari for a payment.
        Statement st(s->baglanti, QStringLiteral("SELECT FinansNo, MusteriNo, TahsilatMiktari, OdemeMiktari FROM Finans ORDER BY FinansNo DESC LIMIT 1"));
        if (!st.step() || st.integer(1) != no || st.integer(collection ? 2 : 3) != amount)
            fail(QStringLiteral("cash posting of %1 for customer %2 not the newest Finans row").arg(amount).arg(no));
        if (collection) ack(QStringLiteral("COLLECTION %1 %2 %3 %4").arg(st.integer(0)).arg(amount).arg(discount).arg(no));
        else ack(QStringLiteral("PAYMENT %1 %2 %3").arg(st.integer(0)).arg(amount).arg(no));
        if (fin) fin->close();
        flushDeletes();
    }

    void cancel()
    {
        const qint64 live = s->baglanti->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet")).toLongLong();
        // An empty uretim_hizmet leaves nothing to cancel.
        if (live < 1) return;
        const qint64 no = s->baglanti->scalar(QStringLiteral("SELECT HizmetNo FROM uretim_hizmet ORDER BY islemID LIMIT 1 OFFSET ?"),
                                             {pick(0, live - 1)}).toLongLong();
        QPointer<TFormUrunHazir> w = openPastReceipts(s, main);
        // Moving the window's dataset onto the receipt makes F2Click act on that row.
        if (!w->dsetUretimHizmet->locate(QStringLiteral("HizmetNo"), {no})) fail(QStringLiteral("receipt %1 not listed").arg(no));
        Messages::clearShown();
        // Confirms the cancel question; no other message may appear.
        Messages::queueAnswer(true);
        w->F2Click();
        expectSilence("cancel", 1);
        // The cancel counts as done only when the receipt is gone from uretim_hizmet and exactly
        // one row with its HizmetNo is in uretim_hizmet_iptal.
        const qint64 left = s->baglanti->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet WHERE HizmetNo=?"), {no}).toLongLong();
        const qint64 moved = s->baglanti->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet_iptal WHERE HizmetNo=?"), {no}).toLongLong();
        if (left != 0 || moved != 1) fail(QStringLiteral("receipt %1 after its cancel: %2 live, %3 cancelled").arg(no).arg(left).arg(moved));
        ack(QStringLiteral("CANCEL %1").arg(no));
        if (w) w->close();
        flushDeletes();
    }

    void step()
    {
        // r 0–54 gives a purchase (55%), 55–71 a collection (17%), 72–88 a payment (17%), and
        // 89–99 a cancel (11%).
        const int r = pick(0, 99);
        if (r < 55) purchase();
        else if (r < 72) cash(true);
        else if (r < 89) cash(false);
        else cancel();
    }

    // Both bounds are inclusive, as uniform_int_distribution gives them.
    qint64 pick(qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng); }

private:
    Session* s;
    QWidget* main;
    std::mt19937 rng;
    IntakePanel* intake = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4) {
        std::fprintf(stderr, "usage: crash_child DATABASE SETTINGS_FOLDER SEED\n");
        return 2;
    }
    // the fixture's isolation: settings in the given folder, the fixed clock, messages recorded
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, a[2]);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, a[2]);
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0, 0)));
    Messages::setTestMode(true);
    // A question shown with no queued answer ends the child with FAIL instead of waiting.
    Messages::onUnansweredQuestion([](const QString& text) { fail(QStringLiteral("unanswered question: ") + text); });
    ReportOutput::setTestMode(true);
    ReportOutput::setPrintSink(QString());
    // Gives the finance window a fixed width, independent of the machine's screen.
    TformAylikOdemeler3::screenWidthOverride = 1280;

    try {
        // Any AppError thrown while opening or saving ends in the catch below as a FAIL line with
        // exit code 3.
        std::unique_ptr<Database> db = Database::open(a[1]);
        Session session(db.get());
        session.openAll();
        createMainReports(&session);
        QWidget main;
        Worker w(&session, &main, a[3].toUInt());
        // Only a kill or a failure ends the loop.
        w.purchase();   // a restarted program takes a purchase at once
        for (;;) {
            w.step();
            // Report output is cleared each step so it does not pile up over the endless run.
            ReportOutput::clear();
        }
    } catch (const AppError& e) {
        fail(e.text());
    }
}
