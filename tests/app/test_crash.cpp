/*
 * Runs the child program once per kill on one shared database and settings folder, reading its
 * standard output line by line and recording each "ACK" line through take(). The acknowledged
 * receipts, cancellations and cash entries build up in the test object over every run, so later
 * runs are checked against everything earlier runs acknowledged. After each kill, DbCheck runs a
 * full check, Stored::read takes a read-only snapshot of the tables, and lost() compares that
 * snapshot against the acknowledgements. Any check finding, lost save or unexpected output line
 * fails the run and reports the seed.
 */
#include "data/Database.h"
#include "data/DbCheck.h"
#include "data/Settings.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>
#include <random>

// A child program saves purchases, collections, payments and cancellations through the real
// windows and is killed at random moments, again and again, on the same database and settings.
// After every kill the database is sound, every save the child acknowledged is stored, and the
// restarted child takes its first purchase at once.
//
// VELDORAN_CRASH_SEED=n repeats a run; VELDORAN_CRASH_KILLS=n sets the number of kills.

namespace {

// Units and customer of one purchase, filled either from an acknowledgement or from a stored row,
// and compared field by field.
struct Receipt {
    qint64 units = 0;
    qint64 customer = 0;
};
// A payment is stored with collection false and discount 0, because take() reads no discount field
// for payments.
struct Cash {
    bool collection = true;
    qint64 amount = 0;
    qint64 discount = 0;
    qint64 customer = 0;
};

// What the database holds, read once per kill.
struct Stored {
    // Keyed by HizmetNo. A receipt cancelled in the database appears only in the second map, and
    // lost() treats a receipt found in both maps as a fault.
    QHash<qint64, Receipt> live, cancelled;
    // Keyed by FinansNo. The collection flag comes from whether TahsilatMiktari is set.
    QHash<qint64, Cash> finans;
    QHash<QString, int> movements;   // "<kind> <SatisNo>" -> count

    // When the open fails, this sets the error and returns an empty snapshot. When a query throws,
    // it returns whatever was read so far along with the error. The handle is closed on both
    // paths, so the caller must check the error before trusting the snapshot.
    static Stored read(const QString& path, QString* error)
    {
        Stored s;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close_v2(db);
            return s;
        }
        try {
            for (const char* table : {"uretim_hizmet", "uretim_hizmet_iptal"}) {
                Statement st(db, QStringLiteral("SELECT HizmetNo, Tutar, MusteriNo FROM %1").arg(QLatin1String(table)));
                // The same loop fills both maps, choosing the target by the table name.
                auto& into = qstrcmp(table, "uretim_hizmet") == 0 ? s.live : s.cancelled;
                while (st.step()) into.insert(st.integer(0), {st.integer(1), st.integer(2)});
            }
            // The amount is TahsilatMiktari when set, otherwise OdemeMiktari. A null discount
            // reads as 0.
            Statement f(db, QStringLiteral("SELECT FinansNo, TahsilatMiktari IS NOT NULL, ifnull(TahsilatMiktari, OdemeMiktari), ifnull(indirim,0), MusteriNo FROM Finans"));
            while (f.step()) s.finans.insert(f.integer(0), {f.integer(1) != 0, f.integer(2), f.integer(3), f.integer(4)});
            // Keys are built as kind, a space, then the number, which is the same form lost()
            // looks them up by.
            Statement m(db, QStringLiteral("SELECT HareketTipi || ' ' || SatisNo, count(*) FROM cariHareketleri GROUP BY HareketTipi COLLATE BINARY, SatisNo COLLATE BINARY"));
            while (m.step()) s.movements.insert(m.text(0), int(m.integer(1)));
        } catch (const AppError& e) {
            *error = e.text();
        }
        sqlite3_close_v2(db);
        return s;
    }
};

} // namespace

// The acknowledgement maps live for the whole test method and are never cleared between kills.
class TestCrash : public QObject {
    Q_OBJECT

    QHash<qint64, Receipt> m_receipts;       // acknowledged purchases
    QSet<qint64> m_cancels;                  // acknowledged cancellations
    QHash<qint64, Cash> m_cash;              // acknowledged collections and payments
    // Counts every line passed to take(), including ones it rejects.
    int m_acks = 0;

    // One acknowledgement line of the child; false (with the reason) when it contradicts an
    // earlier one.
    bool take(const QString& line, QString* why)
    {
        // Field 0 is "ACK" and field 1 the kind. For example, "ACK PURCHASE 17 500 3" records
        // receipt 17 with 500 units for customer 3.
        const QStringList f = line.split(QLatin1Char(' '));
        ++m_acks;
        // The field count must match exactly; otherwise the line falls through to the unreadable
        // case.
        if (f.value(1) == QLatin1String("PURCHASE") && f.size() == 5) {
            const qint64 no = f[2].toLongLong();
            if (m_receipts.contains(no)) {
                *why = QStringLiteral("receipt number %1 acknowledged twice").arg(no);
                return false;
            }
            m_receipts.insert(no, {f[3].toLongLong(), f[4].toLongLong()});
            return true;
        }
        if (f.value(1) == QLatin1String("CANCEL") && f.size() == 3) {
            // A repeated cancellation is not an error; the set just keeps one entry.
            m_cancels.insert(f[2].toLongLong());
            return true;
        }
        // COLLECTION carries number, amount, discount and customer; PAYMENT carries number, amount
        // and customer. In both forms the customer is the last field, so "ACK PAYMENT 9 2000 4"
        // stores amount 2000, discount 0 and customer 4.
        const bool collection = f.value(1) == QLatin1String("COLLECTION") && f.size() == 6;
        if (collection || (f.value(1) == QLatin1String("PAYMENT") && f.size() == 5)) {
            const qint64 no = f[2].toLongLong();
            if (m_cash.contains(no)) {
                *why = QStringLiteral("finance number %1 acknowledged twice").arg(no);
                return false;
            }
            m_cash.insert(no, {collection, f[3].toLongLong(), collection ? f[4].toLongLong() : 0, f.last().toLongLong()});
            return true;
        }
        *why = QStringLiteral("unreadable line: ") + line;
        return false;
    }

    // Every acknowledged save against what the file holds.
    QStringList lost(const Stored& s)
    {
        // Returns one message per mismatch. An empty list means every acknowledged save is stored
        // as acknowledged.
        QStringList out;
        for (auto it = m_receipts.cbegin(); it != m_receipts.cend(); ++it) {
            const qint64 no = it.key();
            const bool cancelAcked = m_cancels.contains(no);
            const bool live = s.live.contains(no), gone = s.cancelled.contains(no);
            // a cancellation stored just before a kill may be unacknowledged
            if (cancelAcked ? (live || !gone) : (live == gone))
                out << QStringLiteral("receipt %1: live %2, cancelled %3, cancel acknowledged %4").arg(no).arg(live).arg(gone).arg(cancelAcked);
            // When the receipt is in neither table, this yields a zeroed Receipt, but the check
            // below skips it.
            const Receipt r = live ? s.live.value(no) : s.cancelled.value(no);
            if ((live || gone) && (r.units != it->units || r.customer != it->customer))
                out << QStringLiteral("receipt %1: stored %2 for customer %3, acknowledged %4 for %5")
                           .arg(no).arg(r.units).arg(r.customer).arg(it->units).arg(it->customer);
            // Only live receipts need exactly one purchase movement; cancelled receipts are not
            // checked for movements.
            if (live && s.movements.value(QStringLiteral("FINDIK ALIMI %1").arg(no)) != 1)
                out << QStringLiteral("receipt %1: no purchase movement").arg(no);
        }
        // A cancellation acknowledged for a receipt with no acknowledged purchase must still have
        // left that receipt only among the cancelled ones.
        for (qint64 no : m_cancels)
            if (!m_receipts.contains(no) && (s.live.contains(no) || !s.cancelled.contains(no)))
                out << QStringLiteral("cancelled receipt %1 not among the cancelled receipts").arg(no);
        for (auto it = m_cash.cbegin(); it != m_cash.cend(); ++it) {
            // A missing row gets the opposite collection flag, so the comparison below always
            // reports it.
            const Cash c = s.finans.value(it.key(), Cash{!it->collection, -1, -1, -1});
            if (c.collection != it->collection || c.amount != it->amount || c.discount != it->discount || c.customer != it->customer)
                out << QStringLiteral("finance %1: stored %2/%3/%4/%5, acknowledged %6/%7/%8/%9")
                           .arg(it.key()).arg(c.collection).arg(c.amount).arg(c.discount).arg(c.customer)
                           .arg(it->collection).arg(it->amount).arg(it->discount).arg(it->customer);
            const QString kind = it->collection ? QStringLiteral("Tahsilat") : QStringLiteral("Ödeme");
            // Exactly one movement of the matching kind must exist for each acknowledged finance
            // number.
            if (s.movements.value(kind + QLatin1Char(' ') + QString::number(it.key())) != 1)
                out << QStringLiteral("finance %1: no %2 movement").arg(it.key()).arg(kind);
        }
        return out;
    }

private slots:
    void killedAtRandomMoments()
    {
        bool ok = false;
        // The seed comes from the environment when given, otherwise from the system generator. It
        // is printed so the run can be repeated.
        quint32 seed = qEnvironmentVariableIntValue("VELDORAN_CRASH_SEED", &ok);
        if (!ok) seed = QRandomGenerator::system()->generate();
        int kills = qEnvironmentVariableIntValue("VELDORAN_CRASH_KILLS", &ok);
        if (!ok) kills = 150;
        qInfo("crash test: seed %u, %d kills (VELDORAN_CRASH_SEED=%u repeats this run)", seed, kills, seed);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString db = dir.path() + QStringLiteral("/veritabani.mdb");
        const QString settings = dir.path() + QStringLiteral("/settings");
        QVERIFY(QDir().mkpath(settings));
        Database::create(db);
        // Both settings formats are pointed at the temporary folder, so Settings::write and the
        // lock file path below use it instead of the user's own settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("4"));   // no receipt print

        // The lock sits beside the settings file of this organisation and application name, with
        // ".lock" appended.
        const QString lockFile = QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("ZEMRA"), QStringLiteral("VELDORAN")).fileName() +
                                 QStringLiteral(".lock");
        std::mt19937 rng(seed);
        // Inclusive range. Because the generator is seeded with the run's seed, kill timings
        // repeat for the same seed.
        auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        QElapsedTimer total;
        total.start();
        qint64 slowestStart = 0, checkMs = 0;
        int early = 0;
        int planted = 0;
        for (int i = 0; i < kills; ++i) {
            // A kill between creating the settings lock and writing into it leaves it empty; too
            // rare to meet by chance, so every tenth start finds one left like that.
            if (i % 10 == 5) {
                // Runs 5, 15, 25 and so on start with the lock truncated to zero bytes.
                QFile lock(lockFile);
                QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
                lock.close();
                ++planted;
            }
            QProcess p;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            e.insert(QStringLiteral("VELDORAN_TEST"), QStringLiteral("1"));
            p.setProcessEnvironment(e);
            // Each child gets the database, the settings folder and its own seed, seed + i, so the
            // children differ while the whole run stays repeatable.
            p.start(QStringLiteral(VELDORAN_CRASH_CHILD), {db, settings, QString::number(seed + quint32(i))});
            QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
            QElapsedTimer t;
            t.start();

            QByteArray pending;
            QStringList failures;
            bool purchased = false;
            // Waits up to ms for output and keeps any partial last line in pending for the next
            // call. Any line that is not an acknowledgement counts as a failure. The first "ACK
            // PURCHASE" sets purchased even if take() rejected that line.
            auto pump = [&](int ms) {
                p.waitForReadyRead(ms);
                pending += p.readAllStandardOutput();
                int nl;
                while ((nl = pending.indexOf('\n')) >= 0) {
                    const QString line = QString::fromUtf8(pending.left(nl));
                    pending.remove(0, nl + 1);
                    QString why;
                    if (line.startsWith(QLatin1String("ACK "))) {
                        if (!take(line, &why)) failures << why;
                        if (line.startsWith(QLatin1String("ACK PURCHASE"))) purchased = true;
                    } else {
                        failures << line;
                    }
                }
            };

            // one run in five is killed while it starts or takes its first purchase
            const bool killEarly = between(0, 4) == 0 && i % 10 != 5;
            if (killEarly) {
                ++early;
                // The kill falls 0 to 700 ms after the start, whether or not a purchase has been
                // made.
                const int at = between(0, 700);
                while (t.elapsed() < at && p.state() == QProcess::Running) pump(qMax(1, int(at - t.elapsed())));
            } else {
                while (!purchased && t.elapsed() < 5000 && p.state() == QProcess::Running && failures.isEmpty()) pump(20);
                const qint64 first = t.elapsed();
                slowestStart = qMax(slowestStart, first);
                QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("run %1: %2").arg(i).arg(failures.join(QStringLiteral("; ")))));
                QVERIFY2(purchased, qPrintable(QStringLiteral("run %1: no purchase within %2 ms of the start%3 (seed %4); stderr: %5")
                                                   .arg(i).arg(first)
                                                   .arg(i % 10 == 5 ? QStringLiteral(", with an empty settings lock left by a killed run") : QString())
                                                   .arg(seed).arg(QString::fromLocal8Bit(p.readAllStandardError()))));
                QElapsedTimer d;
                d.start();
                // After the first purchase, the child runs 0 to 500 ms more before the kill.
                const int at = between(0, 500);
                while (d.elapsed() < at && p.state() == QProcess::Running) pump(qMax(1, int(at - d.elapsed())));
            }
            // The state is read before the kill, because after it the child is never running. A
            // child that ended by itself fails below.
            const bool running = p.state() == QProcess::Running;
            p.kill();
            QVERIFY(p.waitForFinished(10000));
            // Drains output written just before the kill, so those saves count as acknowledged and
            // must be stored.
            pump(0);
            QVERIFY2(running, qPrintable(QStringLiteral("run %1: the child ended by itself (exit %2): %3 %4")
                                             .arg(i).arg(p.exitCode()).arg(failures.join(QStringLiteral("; ")), QString::fromLocal8Bit(p.readAllStandardError()))));
            QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("run %1 (seed %2): %3").arg(i).arg(seed).arg(failures.join(QStringLiteral("; ")))));

            QElapsedTimer c;
            c.start();
            QVector<DbCheck::Finding> found;
            try {
                found = DbCheck::run(db, DbCheck::Depth::Full);
            } catch (const AppError& err) {
                QFAIL(qPrintable(QStringLiteral("run %1: check could not read the file: %2").arg(i).arg(err.text())));
            }
            QStringList problems;
            for (const DbCheck::Finding& f : found) problems << f.text;
            QString error;
            const Stored stored = Stored::read(db, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // Check findings and lost saves go into one report for the kill.
            problems << lost(stored);
            checkMs += c.elapsed();
            QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("after kill %1 (seed %2):\n%3").arg(i).arg(seed).arg(problems.join(QLatin1Char('\n')))));
        }
        qInfo("crash test: %d kills (%d during start-up, %d after an empty settings lock) in %.1f s, %d saves acknowledged (%d receipts, %d cancels, %d cash), "
              "slowest first purchase %lld ms, checks %.1f s",
              kills, early, planted, total.elapsed() / 1000.0, m_acks, int(m_receipts.size()), int(m_cancels.size()), int(m_cash.size()),
              slowestStart, checkMs / 1000.0);
        // With the default 150 kills, at least 76 receipts must have been acknowledged across all
        // runs.
        QVERIFY(m_receipts.size() > kills / 2);   // the runs did work between the kills
    }
};

QTEST_MAIN(TestCrash)
#include "test_crash.moc"
