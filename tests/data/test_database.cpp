/*
 * Exercises Database's open and create paths against files that must be refused without being
 * changed: a missing path, foreign bytes, Jet/ACE headers, SQLite files with other tables or
 * columns, and network or read-only locations. For each refusal the tests compare the file's
 * bytes, or its folder listing, before and after the open. Other tests cover the schema upgrade
 * made on open, create refusing an existing file, shipped rows and column order against
 * Schema::tables(), Session views, an online backup while another connection writes, waiting on a
 * held lock, and refusing a backup onto the live file. Each test builds its own TestEnv, whose
 * dir() is a scratch folder and whose dbPath()/db() are the fixture's own database. Test hooks
 * such as setFileSystemNameForTests are reset by scope guards, so later tests see real values.
 */
#include "Fixture.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Session.h"
#include "data/Schema.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <sqlite3.h>
#include <unistd.h>
#include <QtTest>
#include <atomic>

// QtTest runs each private slot as a test; a slot named X_data supplies the rows that QFETCH reads
// in X.
class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    // Opening a path that does not exist must throw a DbError naming the file. It must not fall
    // back to SQLite's default of creating an empty database there, which the exists check at the
    // end catches.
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

    // The text row repeated 200 times gives a file of several kilobytes of non-database bytes; the
    // empty row gives a zero-length file, which SQLite itself treats as an empty database.
    void foreignFilesAreLeftUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a database") << QByteArray("Bu bir metin dosyası, veritabanı değil.\n").repeated(200);
        QTest::newRow("empty") << QByteArray();
    }
    // Writes the row's bytes, expects open to throw, then compares the file byte for byte and
    // checks that no -wal file appeared, so a refused open may not write a header or switch
    // journal mode.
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

    // The old program's Access file (Jet 4 / ACE header) is named as such and left as it was.
    void accessFileIsNamedAndLeftUntouched_data()
    {
        QTest::addColumn<QByteArray>("engine");
        QTest::newRow("Jet") << QByteArray("Standard Jet DB");
        QTest::newRow("ACE") << QByteArray("Standard ACE DB");
    }
    // The content is a 4-byte prefix, the 15-character engine name and filler up to 4096 bytes (4
    // + 15 = 19, hence 4096 - 19). isAccessFile must recognise it and open must refuse with a
    // message naming the format. The bytes must stay unchanged with no -wal beside them.
    void accessFileIsNamedAndLeftUntouched()
    {
        QFETCH(QByteArray, engine);
        TestEnv env;
        const QString p = env.dir() + QStringLiteral("/eski-program.mdb");
        const QByteArray content = QByteArray("\x00\x01\x00\x00", 4) + engine + QByteArray(4096 - 19, '\x5a');
        {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QVERIFY(Database::isAccessFile(p));
        try {
            Database::open(p);
            QFAIL("an Access file was opened");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("Microsoft Access (Jet)")), qPrintable(e.text()));
        }
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        QVERIFY(!QFile::exists(p + QStringLiteral("-wal")));
        QVERIFY(!Database::isAccessFile(env.dbPath()));   // ours is not one
    }

    // Builds a real program database, drops one of its tables, then expects open to refuse it and
    // name that table, so being a valid SQLite file is not enough.
    void otherSqliteDatabaseRefused()
    {
        TestEnv env;
        const QString p = env.dir() + QStringLiteral("/baska.mdb");
        {
            // The inner scope destroys the creating connection before the reopen below.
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

    // The program's table names with other columns: refused by name, not a byte changed (its
    // journal mode included), nothing created beside it.
    void foreignColumnsRefusedAndFileUnchanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("named");
        // Each row gives SQL that alters one table and the text the refusal must contain. The
        // third row keeps all four column names of Odemeler but declares OdemeMiktari REAL, so
        // column types are compared, not only names.
        QTest::newRow("column missing") << "DROP TABLE Odemeler; CREATE TABLE Odemeler (OdemeNo INTEGER PRIMARY KEY, MusteriNo INTEGER)" << "OdemeMiktari";
        QTest::newRow("column added") << "ALTER TABLE Musteriler ADD COLUMN Eposta TEXT" << "EPOSTA";
        QTest::newRow("other type")
            << "DROP TABLE Odemeler; CREATE TABLE Odemeler (OdemeNo INTEGER PRIMARY KEY, MusteriNo INTEGER, OdemeMiktari REAL, OdemeTarihi TEXT)"
            << "OdemeMiktari";
    }
    // The file is made by create, switched to DELETE journal mode through a raw SQLite handle and
    // then altered by the row's SQL. Open must refuse with a message holding the named column, the
    // not-this-program phrase and the file name. In the added-column row the message must show
    // EPOSTA in upper case, although the column was added as Eposta.
    void foreignColumnsRefusedAndFileUnchanged()
    {
        QFETCH(QString, change);
        QFETCH(QString, named);
        TestEnv env;
        const QString p = env.dir() + QStringLiteral("/baska.mdb");
        Database::create(p);
        {
            sqlite3* raw = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(p).constData(), &raw), SQLITE_OK);
            // With DELETE mode the altering write lands in the main file and leaves no -wal or
            // -shm behind, so the before copy and the -wal/-shm checks below reflect only what
            // open does.
            QCOMPARE(sqlite3_exec(raw, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_exec(raw, change.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        }
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        try {
            Database::open(p);
            QFAIL("a file with other columns opened");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(named) && e.text().contains(QStringLiteral("bu programın veritabanı değil")) && e.text().contains(QStringLiteral("baska.mdb")),
                     qPrintable(e.text()));
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QVERIFY(!QFile::exists(p + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(p + QStringLiteral("-shm")));
    }

    // The embedded database refuses a network folder at the start, says why and points to the
    // server; a local disk opens. Nothing is created beside a refused file.
    void networkFolderRefused_data()
    {
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<bool>("refused");
        // Names in the first loop must be refused and those in the second accepted; the empty
        // name, tagged unknown, is accepted too, so an unnamed file system is not counted as
        // network.
        for (const char* n : {"nfs", "cifs", "smb2", "smb", "fuse", "9p", "ceph"}) QTest::newRow(n) << QString::fromLatin1(n) << true;
        for (const char* n : {"ext4", "tmpfs", "btrfs", "xfs", "overlay", ""}) QTest::newRow(*n ? n : "unknown") << QString::fromLatin1(n) << false;
    }
    // Creates the database and lists the folder's files, then makes Database take the row's name
    // as the folder's file system. A refused row must throw with every listed part, among them the
    // upper-cased name in parentheses and the path in native separators, and must leave the folder
    // listing as it was. An accepted row must open.
    void networkFolderRefused()
    {
        QFETCH(QString, fileSystem);
        QFETCH(bool, refused);
        TestEnv env;
        const QString p = env.dir() + QStringLiteral("/paylasim/veritabani.mdb");
        Database::create(p);
        const QStringList beside = QDir(QFileInfo(p).absolutePath()).entryList(QDir::Files);
        Database::setFileSystemNameForTests(fileSystem);
        // The guard clears the override even when a failed check returns early, so no later test
        // sees a made-up file system.
        auto restore = qScopeGuard([] { Database::setFileSystemNameForTests(QString()); });
        std::unique_ptr<Database> db;
        QString text;
        try {
            db = Database::open(p);
        } catch (const DbError& e) {
            text = e.text();
        }
        // db stays null exactly when open threw, so !db must equal refused.
        QCOMPARE(!db, refused);
        if (!refused) return;
        for (const QString& part : {QStringLiteral("ağ klasöründe"), QStringLiteral("(") + fileSystem.toUpper() + QStringLiteral(")"),
                                    QStringLiteral("PostgreSQL sunucusu"), QStringLiteral("\"Sunucu\" ayarıyla"),
                                    QStringLiteral("aynı bilgisayardaki masalar"), QDir::toNativeSeparators(p)})
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" / ") + text));
        QCOMPARE(QDir(QFileInfo(p).absolutePath()).entryList(QDir::Files), beside);
    }

    // The test folders lie on a local disk, and the folder's file system is found by its name.
    void localFolderIsKnownAsLocal()
    {
        TestEnv env;
        // Asks the real lookup about the scratch folder; both NFS here and nfs in the rows above
        // count as network, so the check ignores case.
        const QString fs = Database::fileSystemName(env.dir());
        QVERIFY(!fs.isEmpty());
        QVERIFY2(!Database::isNetworkFileSystem(fs), qPrintable(fs));
        QVERIFY(Database::isNetworkFileSystem(QStringLiteral("NFS")));
    }

    // A file or folder the program can't write is refused at the start with a Turkish message and
    // nothing is created beside it (the administrator account ignores permission bits, so there
    // the file is made immutable instead).
    void readOnlyFileOrFolderRefused_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }
    // The row decides whether the file itself or its folder loses write access; the folder keeps
    // execute so the file inside can still be reached and read. As root, chattr +i is used instead
    // and the test is skipped when chattr fails. The guard undoes whichever change was made, so
    // the scratch folder is writable again afterwards.
    void readOnlyFileOrFolderRefused()
    {
        QFETCH(bool, folder);
        TestEnv env;
        const QString dir = env.dir() + QStringLiteral("/salt");
        QDir().mkpath(dir);
        const QString p = dir + QStringLiteral("/veritabani.mdb");
        Database::create(p);
        const QString target = folder ? dir : p;
#ifdef Q_OS_WIN
        const bool root = true;   // wine run by root writes past a read-only attribute; chattr is not there
#else
        const bool root = ::geteuid() == 0;
#endif
        if (root) {
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), target}) != 0)
                QSKIP("running as root on a file system without the immutable attribute: a read-only file can't be made here");
        } else {
            QFile::setPermissions(target, folder ? (QFile::ReadOwner | QFile::ExeOwner) : QFile::ReadOwner);
        }
        auto restore = qScopeGuard([&] {
            if (root) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), target});
            else QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        // The listing is taken after the permission change, so the comparison below shows only
        // files the open attempt might add.
        const QStringList beside = QDir(dir).entryList(QDir::Files);
        try {
            Database::open(p);
            QFAIL("a read-only database opened");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("yazılamıyor")), qPrintable(e.text()));
        }
        QCOMPARE(QDir(dir).entryList(QDir::Files), beside);
    }

    // Receipt numbers are unique in the file; an older file gets the rule when it opens, unless
    // its rows already break it (it still opens; the check tool names them).
    void olderFileGetsUniqueReceiptNumbers_data()
    {
        QTest::addColumn<bool>("duplicates");
        QTest::newRow("clean") << false;
        QTest::newRow("numbers stored twice") << true;
    }
    // Simulates an older file: the unique index is swapped for a plain one, user_version is set
    // back to 2 and, in one row, HizmetNo 7000002 is stored twice. After open, user_version must
    // equal Schema::version() either way. The unique index exists only for the clean file, where a
    // second 7000001 must be refused. The duplicate file keeps all 3 rows.
    void olderFileGetsUniqueReceiptNumbers()
    {
        QFETCH(bool, duplicates);
        TestEnv env;
        const QString p = env.dir() + QStringLiteral("/eski.mdb");
        {
            // createAndOpen gives a current-schema file; the scope closes it so the open below
            // runs the upgrade on a file no one else holds.
            auto d = Database::createAndOpen(p);
            d->exec(QStringLiteral("DROP INDEX ux_uretim_hizmet_HizmetNo"));
            d->exec(QStringLiteral("CREATE INDEX ix_uretim_hizmet_HizmetNo ON uretim_hizmet (HizmetNo)"));
            d->exec(QStringLiteral("PRAGMA user_version = 2"));
            d->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo) VALUES (7000001), (7000002)"));
            if (duplicates) d->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo) VALUES (7000002)"));
        }
        auto d = Database::open(p);
        QCOMPARE(d->scalar(QStringLiteral("PRAGMA user_version")).toInt(), Schema::version());
        const qint64 unique = d->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='ux_uretim_hizmet_HizmetNo'")).toLongLong();
        QCOMPARE(unique, duplicates ? 0 : 1);
        QCOMPARE(d->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet")).toInt(), duplicates ? 3 : 2);
        if (!duplicates)
            QVERIFY_THROWS_EXCEPTION(DbError, d->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo) VALUES (7000001)")));
        // the receipt number is always found by an index
        QVERIFY(d->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='uretim_hizmet' AND sql LIKE '%HizmetNo%'")).toLongLong() >= 1);
    }

    // Creating over the fixture's own database must throw and leave its single Kullanicilar row in
    // place.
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
        // Session::openAll opens the shared views on the fixture's database; the checks read the
        // first producer's number and the single user row, and confirm that dsMUSTERILERIM is
        // open.
        TestEnv env;
        Session v(env.db());
        v.openAll();
        QCOMPARE(v.tableUreticiler->fieldByName(QStringLiteral("UreticiNo")).asInteger(), qint64(1));
        QCOMPARE(v.tableKullanicilar->recordCount(), 1);
        QVERIFY(v.dsMUSTERILERIM->isOpen());
    }

    void backupOfADatabaseBeingWritten()
    {
        // A writer thread commits batches of 20 receipts on its own connection and counts them in
        // written; the backup starts once 5 batches exist. The copy must pass integrity_check and
        // hold whole batches, at least 5 and at most before + 1. The extra batch allows for one
        // committed but not yet counted when before was read.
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

    // A desk started while another holds the file for a moment (a write, a checkpoint) waits its
    // turn from its first read, as every later statement does, instead of refusing to start.
    void opensWhileAnotherDeskHoldsTheFile()
    {
        // The fixture's connection is released first so only the other thread holds the file. Open
        // must wait out the lock instead of throwing: it must take at least 200 of the 400 ms hold
        // and then read the current version.
        TestEnv env;
        if (TestEnv::onServer()) QSKIP("the server's locks are its own");
        env.takeDb().reset();
        const QByteArray path = QFile::encodeName(env.dbPath());
        std::atomic<bool> holding{false};
        QThread* other = QThread::create([&] {
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            char* err = nullptr;
            // a write that leaves the file as it was, made under a lock kept until the close
            const QByteArray sql = QByteArrayLiteral("PRAGMA locking_mode=EXCLUSIVE; BEGIN IMMEDIATE; PRAGMA user_version=")
                                   + QByteArray::number(Schema::version()) + QByteArrayLiteral("; COMMIT;");
            if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK)
                qWarning("the other desk could not write: %s", err);
            sqlite3_free(err);
            holding = true;
            QThread::msleep(400);
            sqlite3_close(db);
        });
        other->start();
        while (!holding) QThread::msleep(1);
        QElapsedTimer t;
        t.start();
        std::unique_ptr<Database> db;
        try {
            db = Database::open(env.dbPath());
        } catch (const DbError& e) {
            // The thread captures locals by reference, so it is joined and deleted before QFAIL
            // leaves the function.
            other->wait();
            delete other;
            QFAIL(qPrintable(QStringLiteral("refused after %1 ms: %2").arg(t.elapsed()).arg(e.text())));
        }
        other->wait();
        delete other;
        QVERIFY(t.elapsed() >= 200);   // it really met the held file
        QCOMPARE(db->scalar(QStringLiteral("PRAGMA user_version")).toInt(), Schema::version());
    }

    // A copy is never made over the open database or its -wal and -shm files.
    void backupOverTheOpenDatabaseIsRefused()
    {
        // The targets are the live file, its -wal and -shm, and the live file reached through a
        // path with a ./ segment, so the refusal must compare resolved paths rather than strings.
        // Each backupTo must throw; the KALAN row must still be readable and a fresh open must
        // pass integrity_check.
        TestEnv env;
        if (TestEnv::onServer()) QSKIP("the server's copy is its own");
        env.db()->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo, MusteriAdi) VALUES (7000001, 'KALAN')"));
        const QString live = env.dbPath();
        for (const QString& target : {live, live + QStringLiteral("-wal"), live + QStringLiteral("-shm"),
                                      QDir(env.dir()).filePath(QStringLiteral("./")) + QFileInfo(live).fileName()}) {
            QVERIFY_THROWS_EXCEPTION(DbError, env.db()->backupTo(target));
        }
        QCOMPARE(env.db()->scalar(QStringLiteral("SELECT MusteriAdi FROM uretim_hizmet")).toString(), QStringLiteral("KALAN"));
        QCOMPARE(Database::open(live)->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
};

// Creates a QCoreApplication without a GUI, then runs every slot of TestDatabase.
QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
