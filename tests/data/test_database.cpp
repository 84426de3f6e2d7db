#include "Fixture.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Session.h"
#include <QFile>
#include <QThread>
#include <QtTest>
#include <atomic>

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void missingFileIsNotCreated()
    {
        TestEnv env;
        const QString p = env.dir() + QStringLiteral("/yok.mdb");
        try {
            Database::open(p);
            QFAIL("a missing database opened");
        } catch (const DbError& e) {
            QVERIFY(e.text().contains(QStringLiteral("yok.mdb")));
        }
        QVERIFY(!QFile::exists(p));
    }

    void foreignFilesAreLeftUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a database") << QByteArray("Bu bir metin dosyası, veritabanı değil.\n").repeated(200);
        QTest::newRow("empty") << QByteArray();
    }
    void foreignFilesAreLeftUntouched()
    {
        QFETCH(QByteArray, content);
        TestEnv env;
        const QString p = env.dir() + QStringLiteral("/yabanci.mdb");
        {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QVERIFY_THROWS_EXCEPTION(DbError, Database::open(p));
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        QVERIFY(!QFile::exists(p + QStringLiteral("-wal")));
    }

    void otherSqliteDatabaseRefused()
    {
        TestEnv env;
        const QString p = env.dir() + QStringLiteral("/baska.mdb");
        {
            auto d = Database::createAndOpen(p);
            d->exec(QStringLiteral("DROP TABLE Tablo3"));
        }
        try {
            Database::open(p);
            QFAIL("a database without the program's tables opened");
        } catch (const DbError& e) {
            QVERIFY(e.text().contains(QStringLiteral("Tablo3")));
        }
    }

    void createRefusesExistingFile()
    {
        TestEnv env;
        QVERIFY_THROWS_EXCEPTION(DbError, Database::create(env.dbPath()));
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT count(*) FROM Kullanicilar")).toInt(), 1);
    }

    void shippedRowsAndStoredColumnOrder()
    {
        TestEnv env;
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT Sifre FROM Kullanicilar WHERE no=1")).toString(),
                 QStringLiteral("c4ca4238a0b923820dcc509a6f75849b"));
        QVERIFY(!env.db()->scalar(QStringLiteral("SELECT UreticiAdi FROM Ureticiler WHERE UreticiNo=1")).toString().isEmpty());
        for (const TableInfo& t : Schema::tables()) {
            Statement st(env.db()->handle(), QStringLiteral("PRAGMA table_info(\"%1\")").arg(t.name));
            QStringList cols;
            while (st.step()) cols << st.text(1);
            QStringList expected;
            for (const auto& c : t.columns) expected << c.name;
            QCOMPARE(cols, expected);
        }
        const QStringList cancelled = [&] {
            QStringList l;
            for (const auto& c : Schema::table(QStringLiteral("uretim_hizmet_iptal"))->columns) l << c.name;
            return l;
        }();
        QCOMPARE(cancelled.indexOf(QStringLiteral("İptal_Tarihi")), cancelled.indexOf(QStringLiteral("HizmetNo")) + 1);
    }

    void sharedViewsOpen()
    {
        TestEnv env;
        Session v(env.db());
        v.openAll();
        QCOMPARE(v.tableUreticiler->fieldByName(QStringLiteral("UreticiNo")).asInteger(), qint64(1));
        QCOMPARE(v.tableKullanicilar->recordCount(), 1);
        QVERIFY(v.dsMUSTERILERIM->isOpen());
    }

    void backupOfADatabaseBeingWritten()
    {
        TestEnv env;
        const QString target = env.dir() + QStringLiteral("/yedek12.12.2026.mdb");
        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        // another connection keeps writing receipts while the copy is taken
        QThread* writer = QThread::create([&] {
            auto w = Database::open(env.dbPath());
            while (!stop) {
                Transaction t(w.get());
                for (int i = 0; i < 20; ++i)
                    w->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo, MusteriAdi) VALUES (?, 'YAZAN')"), {7000000 + written.load() * 20 + i});
                t.commit();
                ++written;
            }
        });
        writer->start();
        while (written < 5) QThread::msleep(1);
        env.db()->backupTo(target);
        const int before = written;
        stop = true;
        writer->wait();
        delete writer;
        auto copy = Database::open(target);
        QCOMPARE(copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const int rows = copy->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet")).toInt();
        QVERIFY(rows % 20 == 0);          // whole transactions only
        QVERIFY(rows >= 5 * 20);
        QVERIFY(rows <= (before + 1) * 20);
        copy.reset();
        // a second copy of the same day replaces the first
        env.db()->exec(QStringLiteral("DELETE FROM uretim_hizmet"));
        env.db()->backupTo(target);
        QCOMPARE(Database::open(target)->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
