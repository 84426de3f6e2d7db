#include "platform/SingleInstance.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

// The rule that keeps a second copy of the program out, on the lock itself and on the program.
class TestSingleInstance : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;
    QByteArray m_oldTmp;

    // the lock's file: per user where the temporary folder is shared by every account
    static QString lockFile()
    {
#ifdef Q_OS_WIN
        return QStringLiteral("ZEMRAVELDORANTEK.EXE");
#else
        return QStringLiteral("ZEMRAVELDORANTEK.EXE.") + QString::number(::getuid());
#endif
    }

    QString program() const { return QCoreApplication::applicationDirPath() + QStringLiteral("/veldoran"); }

    QProcessEnvironment env(const QString& dbPath) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("TMPDIR"), m_tmp.path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("VELDORAN_ECHO_MESSAGES"), QStringLiteral("1"));
        e.insert(QStringLiteral("VELDORAN_VERITABANI"), dbPath);
        e.insert(QStringLiteral("HOME"), m_tmp.path());             // settings of the child stay here
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.path() + QStringLiteral("/config"));
        return e;
    }

    // the messages a child showed, "caption|text" each
    static QStringList messages(QProcess& p)
    {
        QStringList out;
        for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("MESAJ|")))
                out << line.mid(6);
        return out;
    }

    void makeDatabase(const QString& path)
    {
        QProcess tool;
        tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/veldoran-db"),
                   {QStringLiteral("create"), path});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(QFile::exists(path));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // QDir::tempPath() follows TMPDIR: the locks of this test never meet a real running program
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
        QCOMPARE(QDir::tempPath(), QDir(m_tmp.path()).canonicalPath());
    }
    void cleanupTestCase() { qputenv("TMPDIR", m_oldTmp); }

    void secondLockIsRefusedUntilTheFirstIsGone()
    {
        auto first = std::make_unique<SingleInstance>();
#ifdef Q_OS_WIN
        QCOMPARE(first->path(), lockFile());
#else
        QCOMPARE(first->path(), QDir::temp().filePath(lockFile()));
#endif
        QVERIFY(first->acquire());
        QVERIFY(first->acquire());   // asking again keeps it
        SingleInstance second;
        QVERIFY(!second.acquire());
        QVERIFY(!second.held());
        first.reset();
        QVERIFY(second.acquire());
        QVERIFY(second.held());
    }

    void secondStartWarnsAndLeavesTheFirstAlone()
    {
        QVERIFY2(QFile::exists(program()), "build the veldoran program first");
        const QString db = m_tmp.filePath(QStringLiteral("veritabani.mdb"));
        makeDatabase(db);
        if (QTest::currentTestFailed())
            return;

        QProcess first;
        first.setProcessEnvironment(env(db));
        first.start(program(), {});
        QVERIFY(first.waitForStarted());
#ifdef Q_OS_WIN
        auto held = [] {
            HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, L"ZEMRAVELDORANTEK.EXE");
            if (h) CloseHandle(h);
            return h != nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(held(), 10000);
#else
        const QString lock = m_tmp.filePath(lockFile());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 10000);
#endif

        // the second start is pointed at a database that does not exist: had it tried to open
        // it, it would report the engine's error instead of the warning
        const QString missing = m_tmp.filePath(QStringLiteral("yok/veritabani.mdb"));
        QProcess second;
        second.setProcessEnvironment(env(missing));
        second.start(program(), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(messages(second), QStringList{QStringLiteral("VELDORAN OTOMASYON PROGRAMI|UYARI ! Program kullanımda... ")});
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY(!QFile::exists(missing));
        QVERIFY(!QDir(m_tmp.filePath(QStringLiteral("yok"))).exists());

        QCOMPARE(first.state(), QProcess::Running);                    // not disturbed
        first.kill();
        QVERIFY(first.waitForFinished(10000));

        // a lock left behind by a program that died does not keep the next start out; this
        // start reaches the database and reports that it is missing
        QProcess third;
        third.setProcessEnvironment(env(missing));
        third.start(program(), {});
        QVERIFY(third.waitForFinished(20000));
        const QStringList shown3 = messages(third);
        QCOMPARE(shown3.size(), 1);
        QVERIFY2(!shown3[0].contains(QStringLiteral("UYARI")), qPrintable(shown3[0]));
        QVERIFY2(shown3[0].startsWith(QStringLiteral("VELDORAN OTOMASYON PROGRAMI|")), qPrintable(shown3[0]));
        QVERIFY(third.exitCode() != 0);
        QVERIFY(!QFile::exists(missing));
    }

    void normalEndReleasesTheLock()
    {
        const QString db = m_tmp.filePath(QStringLiteral("ikinci.mdb"));
        makeDatabase(db);
        if (QTest::currentTestFailed())
            return;
        QProcessEnvironment e = env(db);
        e.insert(QStringLiteral("VELDORAN_EXIT_AFTER_MS"), QStringLiteral("300"));
        for (int run = 0; run < 2; ++run) {
            QProcess p;
            p.setProcessEnvironment(e);
            p.start(program(), {});
            QVERIFY(p.waitForFinished(20000));
            QCOMPARE(messages(p), QStringList());
            QCOMPARE(p.exitCode(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
