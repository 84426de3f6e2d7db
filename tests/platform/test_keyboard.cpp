/*
 * Checks that keyboardProgramPath points at an executable named klavye in the working directory
 * and that launchKeyboardProgram runs it. Each test gets a fresh temporary directory that init
 * makes the working directory and cleanup undoes. One test writes a shell script that leaves a
 * marker file; the other launches a missing and then a non-executable script and expects no
 * marker.
 */
#include "platform/Keyboard.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestKeyboard : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_oldCwd;
    QTemporaryDir& dir() { return *m_tmp; }
private slots:
    void init()
    {
#ifdef Q_OS_WIN
        QSKIP("the stand-in keyboard program is a shell script");
#endif
        m_oldCwd = QDir::currentPath();
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // The path under test is compared against this directory, so it must be current before any
        // test body runs.
        QDir::setCurrent(dir().path());
    }
    void cleanup()
    {
        // Restores the old directory before the temporary one is deleted, so the process is never
        // left in a removed directory.
        QDir::setCurrent(m_oldCwd);
        m_tmp.reset();
    }

    void startsTheProgramOfTheWorkingDirectory()
    {
        QCOMPARE(keyboardProgramPath(), dir().path() + QStringLiteral("/klavye"));
        QFile f(dir().filePath(QStringLiteral("klavye")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // writes where it was started, so the marker also proves the working directory
        f.write("#!/bin/sh\necho started > klavye-calisti\n");
        f.close();
        // Without the owner execute bit the launch cannot run the script and no marker appears.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        launchKeyboardProgram();
        // The script runs apart from the test, so the marker is polled for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir().filePath(QStringLiteral("klavye-calisti"))), 5000);
    }

    void missingOrNotRunnableProgramIsIgnored()
    {
        launchKeyboardProgram();   // nothing there
        QFile f(dir().filePath(QStringLiteral("klavye")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho started > klavye-calisti\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);   // not executable
        launchKeyboardProgram();
        // A fixed wait gives a wrongly launched script time to write its marker before its absence
        // is checked.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(dir().filePath(QStringLiteral("klavye-calisti"))));
    }
};

QTEST_GUILESS_MAIN(TestKeyboard)
#include "test_keyboard.moc"
