// The server back end against the embedded one: the Turkish text rules give the same rows in the
// same order on both; several desks post at once; a server stopped mid-posting loses nothing
// acknowledged and keeps nothing half-stored. Runs on the test cluster only.
#include "Fixture.h"
#include "Rows.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/DbCheck.h"
#include "data/Ledger.h"
#include "data/PgBackend.h"
#include "platform/Clock.h"
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QElapsedTimer>
#include <algorithm>
#include <numeric>

namespace {
constexpr qint64 kTl = 10000;

// Names whose order and equality the Turkish rules decide: dotted and dotless i in both cases,
// the six Turkish letters around their base letters, punctuation, digits, spaces, empty.
const QStringList kNames = {
    QStringLiteral("ışık"), QStringLiteral("IŞIK"), QStringLiteral("İSMAİL"), QStringLiteral("ismail"), QStringLiteral("Ismail"),
    QStringLiteral("çiğdem"), QStringLiteral("CEM"), QStringLiteral("Ceyda"), QStringLiteral("Çağrı"), QStringLiteral("DENİZ"),
    QStringLiteral("ğ"), QStringLiteral("GÜL"), QStringLiteral("Gül"), QStringLiteral("gul"), QStringLiteral("HAKAN"),
    QStringLiteral("öZGÜR"), QStringLiteral("OSMAN"), QStringLiteral("Ömer"), QStringLiteral("şule"), QStringLiteral("SEDA"),
    QStringLiteral("Sinan"), QStringLiteral("ünal"), QStringLiteral("UMUT"), QStringLiteral("Zeki"), QStringLiteral("zehra"),
    QStringLiteral("Ali Veli"), QStringLiteral("Ali-Veli"), QStringLiteral("Ali_Veli"), QStringLiteral("Ali%Veli"), QStringLiteral("ali veli"),
    QStringLiteral("1. ÜRETİCİ"), QStringLiteral("10 ÜRETİCİ"), QStringLiteral("2 ÜRETİCİ"), QStringLiteral("[KOOP]"), QStringLiteral("Âdem"),
    QStringLiteral("adem"), QStringLiteral("O'NEIL"), QStringLiteral(""), QStringLiteral(" "), QStringLiteral("Iİıi"),
};

QString alphabet() { return QStringLiteral("aAbcCçÇdgGğĞhıIiİjoOöÖsSşŞuUüÜzZ _-%[]!1"); }

QString randomText(QRandomGenerator& r, int maxLen)
{
    const QString a = alphabet();
    QString s;
    const int n = r.bounded(maxLen + 1);
    for (int i = 0; i < n; ++i) s += a[r.bounded(a.size())];
    return s;
}

QString randomPattern(QRandomGenerator& r)
{
    static const QStringList parts = {QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("a"), QStringLiteral("I"),
                                      QStringLiteral("i"), QStringLiteral("ş"), QStringLiteral("Ç"), QStringLiteral("[a-d]"),
                                      QStringLiteral("[!ıi]"), QStringLiteral("[ç-ğ]"), QStringLiteral("[H-J]"), QStringLiteral("["),
                                      QStringLiteral("]"), QStringLiteral("[^S-U]"), QStringLiteral(" ")};
    QString p;
    const int n = 1 + r.bounded(4);
    for (int i = 0; i < n; ++i) p += parts[r.bounded(parts.size())];
    return p;
}

// Names of a view's rows in view order, and the number of rows.
QStringList namesOf(Dataset* v)
{
    QStringList out;
    for (v->first(); !v->eof(); v->next()) out << v->fieldByName(QStringLiteral("AdiSoyadi")).asString();
    return out;
}

} // namespace

class TestServer : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (!TestEnv::onServer()) QSKIP("runs on the test server only (tests/on-server)");
    }

    // The same customers, searched, sorted and filtered through views on both back ends, give the
    // same rows in the same order.
    void viewsGiveTheSameRowsOnBoth_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("sort");
        QTest::newRow("all by name") << QString() << QStringLiteral("AdiSoyadi");
        QTest::newRow("all by name, descending") << QString() << QStringLiteral("AdiSoyadi DESC");
        QTest::newRow("contains ş") << QStringLiteral("AdiSoyadi LIKE '%ş%'") << QStringLiteral("AdiSoyadi");
        QTest::newRow("contains i (dotted)") << QStringLiteral("AdiSoyadi LIKE '%i%'") << QStringLiteral("AdiSoyadi");
        QTest::newRow("contains ı (dotless)") << QStringLiteral("AdiSoyadi LIKE '%ı%'") << QStringLiteral("AdiSoyadi");
        QTest::newRow("starts C to D by class") << QStringLiteral("AdiSoyadi LIKE '[C-D]%'") << QStringLiteral("AdiSoyadi");
        QTest::newRow("not starting with a vowel") << QStringLiteral("AdiSoyadi LIKE '[!AEIİOÖUÜ]%'") << QStringLiteral("AdiSoyadi DESC");
        QTest::newRow("one letter then li") << QStringLiteral("AdiSoyadi LIKE '_LI%'") << QStringLiteral("AdiSoyadi");
        QTest::newRow("equal in any case") << QStringLiteral("AdiSoyadi = 'gül'") << QStringLiteral("MusteriNo");
        QTest::newRow("after G") << QStringLiteral("AdiSoyadi > 'G'") << QStringLiteral("AdiSoyadi");
        QTest::newRow("up to Ç") << QStringLiteral("AdiSoyadi <= 'ç'") << QStringLiteral("AdiSoyadi");
        QTest::newRow("empty or missing name") << QStringLiteral("AdiSoyadi = ''") << QStringLiteral("MusteriNo");
        QTest::newRow("not like") << QStringLiteral("AdiSoyadi NOT LIKE '%A%'") << QStringLiteral("AdiSoyadi");
        QTest::newRow("by telephone then name") << QString() << QStringLiteral("TelefonNumarasi, AdiSoyadi DESC");
    }
    void viewsGiveTheSameRowsOnBoth()
    {
        QFETCH(QString, filter);
        QFETCH(QString, sort);
        TestEnv env;
        QTemporaryDir dir;
        auto file = Database::createAndOpen(dir.filePath(QStringLiteral("gomulu.mdb")));
        QVERIFY(env.db()->isServer());
        QVERIFY(!file->isServer());
        for (Database* db : {env.db(), file.get()}) {
            Rows rows(db);
            for (int i = 0; i < kNames.size(); ++i)
                rows.customer(kNames[i], QStringLiteral("05%1").arg(i % 5), qint64(i) * kTl);
            db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi) VALUES (NULL, '0599')"));   // no name at all
        }
        QStringList seen[2];
        Database* dbs[2] = {env.db(), file.get()};
        for (int b = 0; b < 2; ++b) {
            Dataset v(dbs[b], QStringLiteral("Musteriler"));
            v.open();
            if (!sort.isEmpty()) v.setSort(sort);
            if (!filter.isEmpty()) {
                v.setFilter(filter);
                v.setFiltered(true);
            }
            seen[b] = namesOf(&v);
            // walked backwards from the end as a grid does
            QStringList back;
            for (v.last(); !v.bof(); v.prior()) back.prepend(v.fieldByName(QStringLiteral("AdiSoyadi")).asString());
            QCOMPARE(back, seen[b]);
        }
        QCOMPARE(seen[0], seen[1]);
        if (filter.isEmpty()) QCOMPARE(seen[0].size(), kNames.size() + 1);
    }

    // Random texts sort the same as the program's own comparison, and random LIKE patterns select
    // the same texts as its own matcher.
    void textRulesMatchTheProgramsOwn()
    {
        TestEnv env;
        QRandomGenerator r(20261213);
        QStringList texts;
        for (int i = 0; i < 600; ++i) texts << randomText(r, 6);
        texts << kNames << QStringLiteral("MERYEM KOÇ 10") << QStringLiteral("Ayşe Öztürk-Çelik") << QStringLiteral("HAVVA KOÇ 10");
        Database* db = env.db();
        {
            Transaction t(db);
            for (int i = 0; i < texts.size(); ++i)
                db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi) VALUES (?, ?)"), {texts[i], QString::number(i)});
            t.commit();
        }
        // order: ties (equal under the rules) broken by the key on both sides
        QVector<int> mine(texts.size());
        std::iota(mine.begin(), mine.end(), 0);
        std::stable_sort(mine.begin(), mine.end(), [&](int a, int b) { return TextRules::compare(texts[a], texts[b]) < 0; });
        QVector<int> server;
        Statement st(db, QStringLiteral("SELECT CAST(TelefonNumarasi AS INTEGER) FROM Musteriler ORDER BY %1, MusteriNo")
                             .arg(db->textKey(QStringLiteral("AdiSoyadi"))));
        while (st.step()) server << int(st.integer(0));
        QCOMPARE(server, mine);
        // equality
        for (int k = 0; k < 50; ++k) {
            const QString probe = texts[r.bounded(texts.size())];
            int expected = 0;
            for (const QString& t : texts) expected += TextRules::compare(t, probe) == 0;
            QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler WHERE tr_key(AdiSoyadi) = tr_key(?)"), {probe}).toInt(), expected);
        }
        // LIKE, read row by row and then through the index of letter triples that serves a search
        // for a part of a name on a large table
        QStringList patterns;
        for (int k = 0; k < 150; ++k) patterns << randomPattern(r);
        patterns << QStringLiteral("%ışı%") << QStringLiteral("%İSMA%") << QStringLiteral("%ÇAĞ%") << QStringLiteral("%Ü_ET%")
                 << QStringLiteral("%M KOÇ%") << QStringLiteral("%EM KOÇ 1%") << QStringLiteral("%meryem koç 10%")
                 << QStringLiteral("%E ÖZTÜRK-Ç%") << QStringLiteral("%K[Oo]Ç 1_") << QStringLiteral("%a koç%");
        auto likeAgrees = [&](const char* how) {
            for (const QString& pattern : patterns) {
                int expected = 0;
                for (const QString& t : texts) expected += TextRules::like(t, pattern);
                const int got = db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler WHERE ") + PgSql::foldedMatch(QStringLiteral("AdiSoyadi")),
                                           {PgSql::likeRegex(pattern)}).toInt();
                QVERIFY2(got == expected, qPrintable(QStringLiteral("%1 (%5): server %2, program %3 (%4)").arg(pattern).arg(got).arg(expected)
                                                          .arg(PgSql::likeRegex(pattern), QLatin1String(how))));
            }
        };
        likeAgrees("as planned");
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = 'ax_musteriler_adisoyadi'")).toInt(), 1);
        db->exec(QStringLiteral("SET enable_seqscan = off"));
        db->exec(QStringLiteral("SET enable_indexscan = off"));
        db->exec(QStringLiteral("DISCARD PLANS"));   // the statements above keep the plans made before
        QString plan;
        Statement ex(db, QStringLiteral("EXPLAIN SELECT count(*) FROM Musteriler WHERE ") + PgSql::foldedMatch(QStringLiteral("AdiSoyadi")));
        ex.bind(1, PgSql::likeRegex(QStringLiteral("%İSMA%")));
        while (ex.step()) plan += ex.text(0) + QLatin1Char('\n');
        QVERIFY2(plan.contains(QLatin1String("ax_musteriler_adisoyadi")), qPrintable(plan));
        likeAgrees("through the index");
        db->exec(QStringLiteral("RESET enable_seqscan"));
        db->exec(QStringLiteral("RESET enable_indexscan"));
        db->exec(QStringLiteral("DISCARD PLANS"));
    }

    // A second desk's commit is seen by the first without it asking for rows: views drop what they
    // hold, windows re-list.
    void anotherDesksCommitIsNoticed()
    {
        TestEnv env;
        auto other = Database::open(env.dbPath());
        const quint64 seen0 = env.db()->externalChanges();
        quint64 mark = seen0;
        QVERIFY(!env.db()->changedElsewhereSince(mark));
        Ledger(other.get()).savePurchase([] {
            Ledger::Purchase p;
            p.name = QStringLiteral("AYŞE");
            p.phone = QStringLiteral("05321112233");
            p.amount = Money::fromUnits(500 * kTl);
            p.quantity = Money::fromUnits(10 * kTl);
            p.yield = Money::fromUnits(50 * kTl);
            p.at = Clock::now();
            return p;
        }());
        bool noticed = false;
        QTRY_VERIFY_WITH_TIMEOUT(noticed || (noticed = env.db()->changedElsewhereSince(mark)), 3000);
        // its own writes are not another desk's
        Rows(env.db()).customer(QStringLiteral("KENDİ"), QStringLiteral("0500"));
        QTest::qWait(100);
        QVERIFY(!env.db()->changedElsewhereSince(mark));
    }

    // Another desk's commit counts, for what this desk keeps of a table, only when it touched
    // that table; a notice without a table name (a server side set up by an earlier build) counts
    // for all. The first desk of this build gives such a database the naming trigger function.
    void anotherDesksCommitCountsForTheTablesItTouched()
    {
        TestEnv env;
        Database* db = env.db();
        auto other = Database::open(env.dbPath());
        const QStringList receipts = {QStringLiteral("uretim_hizmet")}, expenses = {QStringLiteral("MasrafGiderler")};
        auto counts = [&](const QStringList& tables) {
            quint64 g = 0, e = 0;
            db->changeCounts(&g, &e, tables);
            return std::make_pair(g, e);
        };
        // waits for the other desk's notice to reach this one
        auto settled = [&](quint64 seenAll) {
            QElapsedTimer t;
            t.start();
            while (db->askForNotices(), db->externalChanges() == seenAll) {
                if (t.elapsed() > 3000) QFAIL("the other desk's notice did not come");
                QTest::qWait(5);
            }
        };

        quint64 all = db->externalChanges();
        const qint64 customer = Rows(other.get()).customer(QStringLiteral("AYŞE"), QStringLiteral("05321112233"));
        settled(all);
        auto r0 = counts(receipts), x0 = counts(expenses);
        all = db->externalChanges();
        Ledger(other.get()).addExpense(QStringLiteral("MAZOT"), QString(), Money::fromUnits(100 * kTl), Clock::now());
        settled(all);
        auto r1 = counts(receipts), x1 = counts(expenses);
        QCOMPARE(r1, r0);
        QVERIFY(x1.first > x0.first && x1.second > x0.second);
        QCOMPARE(db->generationFor(receipts), r1.first);

        all = db->externalChanges();
        Rows(other.get()).purchase(customer, 500 * kTl);
        settled(all);
        auto r2 = counts(receipts), x2 = counts(expenses);
        QVERIFY(r2.first > r1.first && r2.second > r1.second);
        QCOMPARE(x2, x1);

        // a notice that names nothing
        all = db->externalChanges();
        other->exec(QStringLiteral("SELECT pg_notify('veldoran_degisim', '')"));
        settled(all);
        auto r3 = counts(receipts), x3 = counts(expenses);
        QVERIFY(r3.first > r2.first && x3.first > x2.first);

        // an earlier build's trigger function is replaced by the next desk that opens the database
        other->exec(QStringLiteral("CREATE OR REPLACE FUNCTION veldoran_degisti() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $f$ BEGIN PERFORM pg_notify('veldoran_degisim', ''); RETURN NULL; END $f$"));
        auto third = Database::open(env.dbPath());
        QVERIFY(third->scalar(QStringLiteral("SELECT prosrc FROM pg_proc WHERE proname = 'veldoran_degisti'")).toString().contains(QLatin1String("TG_TABLE_NAME")));
    }

    // A desk whose connection was cut hears nothing of what other desks commit meanwhile: once
    // connected again, it takes everything it holds as changed elsewhere.
    void aReconnectedDeskTakesItsRowsAsChanged()
    {
        TestEnv env;
        Database* db = env.db();
        auto other = Database::open(env.dbPath());
        const qint64 pid = db->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        const quint64 seen = db->externalChanges(), generation = db->generationFor({QStringLiteral("Musteriler")});
        QVERIFY(other->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool());
        Rows(other.get()).customer(QStringLiteral("AYŞE"), QStringLiteral("05321112233"));
        // the first statement meets the cut connection (the operator is told), the next reconnects
        for (int attempt = 0;; ++attempt) {
            try {
                QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong(), qint64(1));
                break;
            } catch (const DbError&) {
                QVERIFY(attempt < 1);
            }
        }
        QVERIFY(db->externalChanges() > seen);
        QVERIFY(db->generationFor({QStringLiteral("Musteriler")}) > generation);
    }

    // A desk waiting for another desk's write lock waits a bounded time, then says so and stores
    // nothing.
    void aBlockedDeskGivesUpAndStoresNothing()
    {
        TestEnv env;
        auto other = Database::open(env.dbPath());
        Rows rows(env.db());
        const qint64 c = rows.customer(QStringLiteral("BEKİR"), QStringLiteral("0501"), qint64(0));
        const QStringList before = rows.dump();
        Transaction holding(other.get());    // the other desk is in the middle of a posting
        QElapsedTimer t;
        t.start();
        Ledger::CashPosting p;
        p.kind = Ledger::Cash::Collection;
        p.customerNo = c;
        p.customerName = QStringLiteral("BEKİR");
        p.type = QStringLiteral("Nakit");
        p.amount = Money::fromUnits(10 * kTl);
        p.at = Clock::now();
        try {
            Ledger(env.db()).postCash(p);
            QFAIL("the posting went through another desk's lock");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("başka bir masa")), qPrintable(e.text()));
        }
        QVERIFY(t.elapsed() >= 4000 && t.elapsed() < 15000);
        QCOMPARE(rows.dump(), before);
    }

    // The server stopped at once (as a power cut would) while a desk posts: every posting it was
    // told stored is there after the restart, nothing is half-stored, the next posting reconnects.
    void serverStoppedMidPostingsKeepsWhatWasAcknowledged()
    {
        const QByteArray dir = qgetenv("VELDORAN_SERVER_DIR");
        if (dir.isEmpty()) QSKIP("the cluster's folder is not known (VELDORAN_SERVER_DIR): started by scripts/test");
        const QString ctl = QStringLiteral(VELDORAN_SOURCE_DIR "/scripts/test-server");
        TestEnv env;
        Ledger ledger(env.db());
        QVector<qint64> acknowledged;
        qint64 acknowledgedSum = 0;
        bool stopped = false;
        int failedWhileDown = 0;
        QProcess stopper;
        for (int i = 0; i < 400; ++i) {
            if (i == 60) stopper.start(QStringLiteral("bash"), {ctl, QStringLiteral("stop"), QString::fromLocal8Bit(dir), QStringLiteral("immediate")});
            Ledger::Purchase p;
            p.name = QStringLiteral("ÜRETİCİ %1").arg(i % 3);
            p.phone = QStringLiteral("0532%1").arg(i % 3);
            p.amount = Money::fromUnits((100 + i) * kTl);
            p.quantity = Money::fromUnits(10 * kTl);
            p.yield = Money::fromUnits(50 * kTl);
            p.at = Clock::now();
            try {
                const auto done = ledger.savePurchase(p);
                acknowledged << done.receiptNo;
                acknowledgedSum += (100 + i) * kTl;
            } catch (const DbError& e) {
                stopped = true;
                ++failedWhileDown;
                QVERIFY2(e.text().contains(QStringLiteral("bağlan")), qPrintable(e.text()));
                if (failedWhileDown > 3) break;
            }
        }
        QVERIFY(stopper.waitForFinished(60000));
        QVERIFY(stopped);
        QProcess starter;
        starter.start(QStringLiteral("bash"), {ctl, QStringLiteral("restart"), QString::fromLocal8Bit(dir)});
        QVERIFY(starter.waitForFinished(60000));
        QCOMPARE(starter.exitCode(), 0);
        // the same connection object goes on: its next statement connects again
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            try { env.db()->scalar(QStringLiteral("SELECT 1")); return true; } catch (const DbError&) { return false; }
        }(), 20000);
        Database* db = env.db();
        for (qint64 no : acknowledged)
            QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet WHERE HizmetNo=?"), {no}).toInt(), 1);
        // nothing half-stored: every receipt has its movement, the balances add up
        const qint64 receipts = db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet")).toLongLong();
        QVERIFY(receipts == acknowledged.size() || receipts == acknowledged.size() + 1);   // the one in flight may have landed
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM cariHareketleri WHERE HareketTipi='FINDIK ALIMI'")).toLongLong(), receipts);
        const qint64 stored = -db->scalar(QStringLiteral("SELECT sum(ToplamBorc) FROM Musteriler")).toLongLong();
        QCOMPARE(stored, db->scalar(QStringLiteral("SELECT sum(Tutar) FROM uretim_hizmet")).toLongLong());
        QVERIFY(stored >= acknowledgedSum);
        // and the next posting goes through
        Ledger::Purchase p;
        p.name = QStringLiteral("SONRAKİ");
        p.phone = QStringLiteral("0532999");
        p.amount = Money::fromUnits(kTl);
        p.quantity = Money::fromUnits(kTl);
        p.yield = Money::fromUnits(50 * kTl);
        p.at = Clock::now();
        const auto after = ledger.savePurchase(p);
        QVERIFY(!acknowledged.contains(after.receiptNo));
    }
};

QTEST_MAIN(TestServer)
#include "test_server.moc"
