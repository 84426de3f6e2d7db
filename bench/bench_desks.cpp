// Several desks (processes) posting into one database file at once.
#include "bench/bench_desks.h"
#include "bench/Figures.h"
#include "data/Database.h"
#include "data/DbCheck.h"
#include "data/Ledger.h"
#include "data/Settings.h"
#include "platform/Clock.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

// Units per lira: a posting of n liras is stored as n × 10,000 units.
constexpr qint64 kTl = 10000;
// These are the five kinds a desk can post. benchDeskPairs runs every pair of them, including each
// kind against itself, which makes 15 runs.
const QStringList kKinds = {QStringLiteral("purchase"), QStringLiteral("collection"), QStringLiteral("payment"),
                            QStringLiteral("cancel"), QStringLiteral("stmtcancel")};

QString customerName(int i) { return QStringLiteral("ÜRETİCİ %1").arg(i); }
// Only customers 0 to 3 are used, so their phones end in 0 to 3 and each name matches one phone.
QString customerPhone(int i) { return QStringLiteral("0532000000%1").arg(i); }

// Every purchase has the same quantity of 100 liras' worth of units and the same yield of 50; only
// the amount varies. The time comes from Clock.
Ledger::Purchase purchase(int who, qint64 liras)
{
    Ledger::Purchase p;
    p.name = customerName(who);
    p.phone = customerPhone(who);
    p.amount = Money::fromUnits(liras * kTl);
    p.quantity = Money::fromUnits(100 * kTl);
    p.yield = Money::fromUnits(50 * kTl);
    p.at = Clock::now();
    return p;
}

// The name on the posting is the same for every customer; only customerNo tells the customers
// apart.
Ledger::CashPosting cash(Ledger::Cash kind, qint64 customer, qint64 liras)
{
    Ledger::CashPosting c;
    c.kind = kind;
    c.customerNo = customer;
    c.customerName = QStringLiteral("ÜRETİCİ");
    c.type = QStringLiteral("Nakit");
    c.amount = Money::fromUnits(liras * kTl);
    c.at = Clock::now();
    return c;
}

// One posting of `kind` by this desk. A cancel picks a row the desk can see, as an operator picks
// one from a list another desk may be working on too.
void postOne(Ledger& l, const QString& kind, QRandomGenerator& r)
{
    Database* db = l.database();
    // Picks one of the four customers. Its number is looked up by phone, and a customer not stored
    // yet gives 0 because the empty result converts to 0.
    const int who = r.bounded(4);
    const qint64 cust = db->scalar(QStringLiteral("SELECT MusteriNo FROM Musteriler WHERE TelefonNumarasi=?"), {customerPhone(who)}).toLongLong();
    if (kind == QLatin1String("purchase")) {
        // A purchase goes by name and phone rather than by number.
        l.savePurchase(purchase(who, 1 + r.bounded(5000)));
    } else if (kind == QLatin1String("collection")) {
        l.postCash(cash(Ledger::Cash::Collection, cust, 1 + r.bounded(900)));
    } else if (kind == QLatin1String("payment")) {
        l.postCash(cash(Ledger::Cash::Payment, cust, 1 + r.bounded(900)));
    } else if (kind == QLatin1String("cancel")) {
        // the newest receipts: both desks often pick the same one
        const qint64 k = db->scalar(QStringLiteral("SELECT islemID FROM uretim_hizmet ORDER BY islemID DESC LIMIT 1 OFFSET ?"), {r.bounded(3)}).toLongLong();
        // An empty table gives 0, and then nothing is cancelled.
        if (k) l.cancelReceipt(k, Clock::now());
    } else {
        // Only movements of type Tahsilat or Ödeme are candidates, again among the three newest.
        const qint64 mv = db->scalar(QStringLiteral("SELECT no FROM cariHareketleri WHERE HareketTipi IN ('Tahsilat','Ödeme') "
                                                    "ORDER BY no DESC LIMIT 1 OFFSET ?"), {r.bounded(3)}).toLongLong();
        if (mv) l.cancelMovement(mv, Clock::now());
    }
}

} // namespace

QList<QProcess*> startDesks(const QList<QStringList>& arguments, QList<QByteArray>& out)
{
    QList<QProcess*> desks;
    for (const QStringList& a : arguments) {
        auto* p = new QProcess;
        // The children's stderr goes to this process's stderr; their stdout is read here for the
        // READY, HATA and DONE lines.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Each desk runs this same executable with its own argument list.
        p->start(QCoreApplication::applicationFilePath(), a);
        desks << p;
    }
    // One output buffer per desk, in the order of the argument lists.
    out = QList<QByteArray>(desks.size());
    for (int i = 0; i < desks.size(); ++i) {
        // Polls in steps of 100 ms until the desk prints READY. A desk that exits first ends its
        // own wait, and its output so far is kept.
        while (!out[i].contains("READY\n") && desks[i]->state() != QProcess::NotRunning) {
            desks[i]->waitForReadyRead(100);
            out[i] += desks[i]->readAllStandardOutput();
        }
    }
    // The caller owns the returned processes and must delete them.
    return desks;
}

int deskChild(const QString& path, const QString& settingsDir, int count, const QString& tag, const QString& kinds)
{
    // QSettings in both formats points into this desk's own folder, so no two desks share a
    // settings store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir);
    auto db = Database::open(path);
    Ledger ledger(db.get());
    const QStringList mine = kinds.split(QLatin1Char(','));
    // Seeded from the tag, so each desk's stream of choices repeats from run to run and differs
    // from the other desks' streams.
    QRandomGenerator r(qHash(tag));
    // Printed and flushed only after the database is open, which is the point startDesks waits
    // for.
    std::printf("READY\n");
    std::fflush(stdout);
    // the run's folder (the parent of every desk's settings) holds the start signal
    const QString go = QFileInfo(settingsDir).absolutePath() + QStringLiteral("/basla");
    while (!QFile::exists(go)) QThread::msleep(2);
    // and the signal that ends the run before `count`, for a caller that posts alongside
    const QString stop = QFileInfo(settingsDir).absolutePath() + QStringLiteral("/dur");
    // ok counts stored postings and conflicts counts the LedgerConflict refusals; a posting that
    // fails with any other AppError counts as neither.
    int ok = 0, conflicts = 0;
    for (int i = 0; i < count && !QFile::exists(stop); ++i) {
        // Kinds are used in turn: with "purchase,collection", postings 0, 2 and 4 are purchases
        // and postings 1, 3 and 5 are collections.
        const QString kind = mine.at(i % mine.size());
        try {
            postOne(ledger, kind, r);
            ++ok;
        } catch (const LedgerConflict&) {
            ++conflicts;     // another desk cancelled it first: the operator is told, nothing stored
        } catch (const AppError& e) {
            // runDesks counts these HATA lines as refused postings.
            std::printf("HATA %s: %s\n", kind.toUtf8().constData(), e.text().toUtf8().constData());
        }
    }
    // Settings are written out before DONE, so they are on disk before the parent reads the
    // result.
    Settings::flush();
    // runDesks parses this line as "DONE ok conflicts".
    std::printf("DONE %d %d\n", ok, conflicts);
    std::fflush(stdout);
    return 0;
}

DesksResult runDesks(const QStringList& deskKinds, int count, const QString& server)
{
    DesksResult res;
    QTemporaryDir work;
    // one file the desks share, or an empty database on the server
    const QString path = server.isEmpty() ? work.path() + QStringLiteral("/ortak.mdb") : server;
    {
        // four customers with receipts and collections and payments to cancel; the receipt
        // counter this writes goes to a settings store of the run's own
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, work.path() + QStringLiteral("/ayar-hazirlik"));
        // The setup uses a settings folder of its own, apart from every desk's folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, work.path() + QStringLiteral("/ayar-hazirlik"));
        // createAndOpen starts the file fresh for this run.
        auto db = Database::createAndOpen(path);
        Ledger l(db.get());
        // 40 purchases, ten per customer, with amounts of 1,000 to 1,039 liras.
        for (int i = 0; i < 40; ++i) l.savePurchase(purchase(i % 4, 1000 + i));
        // 20 cash postings, collections for even i and payments for odd i, so the cancel kinds
        // have rows to pick.
        for (int i = 0; i < 20; ++i) {
            const qint64 c = db->scalar(QStringLiteral("SELECT MusteriNo FROM Musteriler WHERE TelefonNumarasi=?"), {customerPhone(i % 4)}).toLongLong();
            l.postCash(cash(i % 2 ? Ledger::Cash::Payment : Ledger::Cash::Collection, c, 100 + i));
        }
        // The inner scope closes the setup's database before any desk opens the file.
        Settings::flush();
    }
    QList<QStringList> args;
    for (int d = 0; d < deskKinds.size(); ++d) {
        // Desk folders sit directly in the run's folder, which is the parent where deskChild looks
        // for the basla and dur files.
        const QString dir = work.path() + QStringLiteral("/ayar%1").arg(d);
        QDir().mkpath(dir);
        // After --desk come the arguments in the order deskChild takes them: path, settings
        // folder, count, tag and kinds.
        args << QStringList{QStringLiteral("--desk"), path, dir, QString::number(count), QStringLiteral("masa%1").arg(d), deskKinds[d]};
    }
    QList<QByteArray> out;
    QList<QProcess*> desks = startDesks(args, out);
    // Timing starts only after every desk is READY, so process start and file opening stay out of
    // the postings-per-second figure.
    QElapsedTimer t;
    t.start();
    // Creating basla releases all waiting desks at once; the temporary QFile closes it straight
    // away.
    QFile(work.path() + QStringLiteral("/basla")).open(QIODevice::WriteOnly);
    for (int i = 0; i < desks.size(); ++i) {
        QProcess* p = desks[i];
        // Each desk gets up to 600,000 ms. A timeout, a crash or a non-zero exit code marks the
        // run as crashed.
        if (!p->waitForFinished(600000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) res.crashed = true;
        out[i] += p->readAllStandardOutput();
        for (const QByteArray& line : out[i].split('\n')) {
            if (line.startsWith("HATA ")) {
                ++res.refused;
                std::fprintf(stderr, "refused: %s\n", line.constData());
            } else if (line.startsWith("DONE ")) {
                // A DONE line split on spaces gives ok and conflicts; a missing field reads as 0.
                const QList<QByteArray> f = line.split(' ');
                res.postings += f.value(1).toInt();
                res.conflicts += f.value(2).toInt();
            }
        }
        delete p;
    }
    // Covers the time from the release to the finish of the last desk waited on.
    res.ms = double(t.nsecsElapsed()) / 1e6;
    // The expected balance adds Alacak for FINDIK ALIMI rows, subtracts it for Tahsilat rows and
    // adds Borc for other rows. For example, two purchases of -1,000,000 and a Tahsilat of 500,000
    // must leave ToplamBorc at -2,500,000. MusteriNo is compared as text because movements store
    // it that way.
    auto db = Database::open(path);
    // a customer whose balance is off its movements lost an update
    res.lostUpdates = db->scalar(QStringLiteral(
        "SELECT count(*) FROM Musteriler m WHERE ifnull(m.ToplamBorc,0) <> ifnull((SELECT sum(CASE HareketTipi WHEN 'FINDIK ALIMI' THEN ifnull(Alacak,0) "
        "WHEN 'Tahsilat' THEN -ifnull(Alacak,0) ELSE ifnull(Borc,0) END) FROM cariHareketleri c WHERE c.MusteriNo = CAST(m.MusteriNo AS TEXT)),0)")).toLongLong();
    // Counts receipt numbers repeated within uretim_hizmet, numbers repeated within
    // uretim_hizmet_iptal, and numbers present in both tables.
    res.duplicates = db->scalar(QStringLiteral(
        "SELECT (SELECT count(*) - count(DISTINCT HizmetNo) FROM uretim_hizmet) + (SELECT count(*) - count(DISTINCT HizmetNo) FROM uretim_hizmet_iptal) "
        "+ (SELECT count(*) FROM uretim_hizmet h JOIN uretim_hizmet_iptal i ON i.HizmetNo = h.HizmetNo)")).toLongLong();
    // Counts cancelled receipts that lack MusteriAdi or Tutar.
    res.emptyCancelled = db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet_iptal WHERE MusteriAdi IS NULL OR Tutar IS NULL")).toLongLong();
    // The database is closed before DbCheck::run opens the file itself.
    db.reset();
    // Only the number of findings is kept.
    res.findings = DbCheck::run(path).size();
    return res;
}

int benchDesks(int procs, int count, const QString& server)
{
    // every desk posts a mixed stream
    QStringList kinds;
    // Each cycle has six postings: two purchases and one of each other kind.
    for (int d = 0; d < procs; ++d) kinds << QStringLiteral("purchase,collection,purchase,payment,cancel,stmtcancel");
    const DesksResult r = runDesks(kinds, count, server);
    // the server's figures are named apart from the file's
    const QByteArray pre = server.isEmpty() ? QByteArray() : QByteArray("pg_");
    // This lambda shadows the global print, so ::print is called with the prefixed name.
    auto print = [&](const char* name, double v, const char* unit) { ::print((pre + name).constData(), v, unit); };
    print("desks_postings", r.postings, "postings");
    print("desks_conflicts", r.conflicts, "postings");
    print("desks_refused", r.refused, "postings");
    print("desks_lost_updates", double(r.lostUpdates), "customers");
    print("desks_duplicates", double(r.duplicates), "receipts");
    print("desks_empty_cancelled", double(r.emptyCancelled), "receipts");
    print("desks_check_findings", double(r.findings), "findings");
    // Postings divided by the run's milliseconds; 0 when no time was measured.
    print("desks_postings_per_s", r.ms > 0 ? r.postings * 1000.0 / r.ms : 0, "postings/s");
    return r.sound() ? 0 : 1;
}

int benchDeskPairs(int count)
{
    // each kind against each kind, the two desks of a pair at once
    bool sound = true;
    // b starts at a, so each unordered pair runs once and each kind also runs against itself.
    for (int a = 0; a < kKinds.size(); ++a) {
        for (int b = a; b < kKinds.size(); ++b) {
            // Always on a fresh local file, because server is left empty.
            const DesksResult r = runDesks({kKinds[a], kKinds[b]}, count);
            std::printf("pair %s/%s: %d postings, %d conflicts, %d refused, %lld lost updates, %lld duplicates, %lld empty, %d findings\n",
                        kKinds[a].toUtf8().constData(), kKinds[b].toUtf8().constData(), r.postings, r.conflicts, r.refused,
                        static_cast<long long>(r.lostUpdates), static_cast<long long>(r.duplicates),
                        static_cast<long long>(r.emptyCancelled), r.findings);
            // One unsound pair makes the result 1, but every pair still runs and prints.
            sound = sound && r.sound();
        }
    }
    std::fflush(stdout);
    return sound ? 0 : 1;
}
