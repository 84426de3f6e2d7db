#include "Fixture.h"
#include "platform/Errors.h"
#include "data/Settings.h"
#include "platform/Messages.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtTest>

namespace {
QSettings legacy() { return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("BELTUK"), QStringLiteral("FINDIK")); }
}

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void absentReadsEmptyAndWritesAreSeenAtOnce()
    {
        TestEnv env;
        QCOMPARE(Settings::read(QStringLiteral("TEMA")), QString());
        Settings::write(QStringLiteral("HizmetNo"), QStringLiteral("7000001"));
        QCOMPARE(Settings::read(QStringLiteral("HizmetNo")), QStringLiteral("7000001"));
        // another writer of the same store is seen by the next read
        {
            QSettings other(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("ZEMRA"), QStringLiteral("VELDORAN"));
            other.setValue(QStringLiteral("HizmetNo"), QStringLiteral("7000009"));
        }
        QCOMPARE(Settings::read(QStringLiteral("HizmetNo")), QStringLiteral("7000009"));
    }

    void noLegacyKeyStopsAtFirstStep()
    {
        TestEnv env;
        try {
            AnahtarTasi();
            QFAIL("the move did not stop");
        } catch (const AppError& e) {
            QCOMPARE(e.text(), QStringLiteral("Taşınacak anahtar bulunamadı: Software\\BELTUK\\FINDIK"));
        }
    }

    void legacyValuesMoveAndKeyIsDeleted()
    {
        TestEnv env;
        Settings::write(QStringLiteral("YazdirmaAdedi"), QStringLiteral("5"));
        Settings::write(QStringLiteral("FisYazicisi2"), QStringLiteral("KALIR"));
        {
            QSettings l = legacy();
            l.setValue(QStringLiteral("TEMA"), QStringLiteral("0"));
            l.setValue(QStringLiteral("YazdirmaAdedi"), QStringLiteral("2"));
            l.setValue(QStringLiteral("Sayi"), 42);
            l.setValue(QStringLiteral("Ham"), QByteArray("\x01\x02", 2));
            l.setValue(QStringLiteral("Bos"), QByteArray());
            l.sync();
        }
        AnahtarTasi();
        QCOMPARE(Settings::read(QStringLiteral("TEMA")), QStringLiteral("0"));
        QCOMPARE(Settings::read(QStringLiteral("YazdirmaAdedi")), QStringLiteral("2"));   // replaced
        QCOMPARE(Settings::read(QStringLiteral("FisYazicisi2")), QStringLiteral("KALIR"));
        QSettings cur(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("ZEMRA"), QStringLiteral("VELDORAN"));
        QCOMPARE(cur.value(QStringLiteral("Sayi")).toInt(), 42);
        QCOMPARE(cur.value(QStringLiteral("Ham")).toByteArray(), QByteArray("\x01\x02", 2));
        QVERIFY(cur.contains(QStringLiteral("Bos")));
        // gone: the next start finds nothing to move
        QVERIFY_THROWS_EXCEPTION(AppError, AnahtarTasi());
        QVERIFY(legacy().allKeys().isEmpty());
    }

    // A program killed inside a settings write leaves an empty lock file (and possibly a temporary
    // copy); the next run's first write must neither wait for the lock to go stale nor leave them.
    void leftoversOfAKilledWriterAreClearedAtOnce_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("on the next write") << false;
        QTest::newRow("at start-up") << true;
    }
    void leftoversOfAKilledWriterAreClearedAtOnce()
    {
        QFETCH(bool, atStart);
#ifdef Q_OS_WIN
        QSKIP("on Windows the settings live in the registry: no file, no lock file left behind");
#endif
        TestEnv env;
        Settings::write(QStringLiteral("YazdirmaAdedi"), QStringLiteral("1"));
        const QString file = Settings::filePath();
        QVERIFY(QFileInfo::exists(file));
        const QString dir = QFileInfo(file).absolutePath();
        const QString name = QFileInfo(file).fileName();
        const QStringList leftovers = {file + QStringLiteral(".lock"), file + QStringLiteral(".aB3xYz")};
        for (const QString& p : leftovers) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));    // empty, as a kill between create and write leaves it
        }
        const QString neighbour = dir + QLatin1Char('/') + name + QStringLiteral(".yedek");
        QFile(neighbour).open(QIODevice::WriteOnly);
        QElapsedTimer t;
        t.start();
        if (atStart) {
            Settings::clearLeftovers();
            for (const QString& p : leftovers) QVERIFY2(!QFileInfo::exists(p), qPrintable(p));
        }
        Settings::write(QStringLiteral("HizmetNo"), QStringLiteral("7000042"));
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
        for (const QString& p : leftovers) QVERIFY2(!QFileInfo::exists(p), qPrintable(p));
        QVERIFY(QFileInfo::exists(neighbour));     // only the store's own leftovers go
        QSettings fresh(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("ZEMRA"), QStringLiteral("VELDORAN"));
        QCOMPARE(fresh.value(QStringLiteral("HizmetNo")).toString(), QStringLiteral("7000042"));
    }

    void backgroundWriteIsReadAtOnceAndReachesTheFile()
    {
        TestEnv env;
        Settings::write(QStringLiteral("HizmetNo"), QStringLiteral("7000001"));
        for (int i = 2; i <= 40; ++i) {
            Settings::writeSoon(QStringLiteral("HizmetNo"), QString::number(7000000 + i));
            QCOMPARE(Settings::read(QStringLiteral("HizmetNo")), QString::number(7000000 + i));
        }
        Settings::flush();
        QSettings fresh(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("ZEMRA"), QStringLiteral("VELDORAN"));
        QCOMPARE(fresh.value(QStringLiteral("HizmetNo")).toString(), QStringLiteral("7000040"));
        // a direct write after a background one of the same name is the one that stays
        Settings::writeSoon(QStringLiteral("HizmetNo"), QStringLiteral("7000050"));
        Settings::write(QStringLiteral("HizmetNo"), QStringLiteral("7000007"));
        Settings::flush();
        QSettings again(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("ZEMRA"), QStringLiteral("VELDORAN"));
        QCOMPARE(again.value(QStringLiteral("HizmetNo")).toString(), QStringLiteral("7000007"));
        QCOMPARE(Settings::read(QStringLiteral("HizmetNo")), QStringLiteral("7000007"));
    }

    // Several values in one reading: in the order asked, a value waiting for its background
    // write as this program sees it, a stored one as the file has it, an absent one empty.
    void severalValuesReadTogether()
    {
        TestEnv env;
        Settings::write(QStringLiteral("FisYazicisi2"), QStringLiteral("KASA"));
        Settings::write(QStringLiteral("HizmetNo"), QStringLiteral("7000001"));
        Settings::writeSoon(QStringLiteral("HizmetNo"), QStringLiteral("7000002"));
        QCOMPARE(Settings::read(QStringList{QStringLiteral("HizmetNo"), QStringLiteral("YokBoyleAyar"), QStringLiteral("FisYazicisi2")}),
                 (QStringList{QStringLiteral("7000002"), QString(), QStringLiteral("KASA")}));
        // written around this module meanwhile: read afresh, not remembered
        {
            QSettings other(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("ZEMRA"), QStringLiteral("VELDORAN"));
            other.setValue(QStringLiteral("FisYazicisi2"), QStringLiteral("DEPO"));
        }
        QCOMPARE(Settings::read(QStringList{QStringLiteral("FisYazicisi2")}), QStringList{QStringLiteral("DEPO")});
        Settings::flush();
    }

    // A background write that fails is told to the operator: once, from the GUI thread's event
    // loop (not from the writer), however often it fails; after a write succeeds again, the next
    // failure is told again.
    void failedBackgroundWriteIsToldOnce()
    {
#ifdef Q_OS_WIN
        QSKIP("the failure is made by removing the settings folder, which Windows refuses while the file is open; "
              "the registry the program uses there has no such failure");
#endif
        TestEnv env;
        Messages::clearShown();
        Settings::write(QStringLiteral("HizmetNo"), QStringLiteral("7000001"));
        const QString folder = QFileInfo(Settings::filePath()).absolutePath();
        // the store's folder replaced by a plain file: nothing can be written there
        auto block = [&] {
            QVERIFY(QDir(folder).removeRecursively());
            QFile f(folder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        block();
        for (int i = 2; i <= 4; ++i) {
            Settings::writeSoon(QStringLiteral("HizmetNo"), QString::number(7000000 + i));
            Settings::flush();
        }
        QCOMPARE(Messages::shown().size(), 0);          // nothing from the writer thread itself
        QCoreApplication::processEvents();
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(Messages::shown().at(0).kind, Messages::Kind::Warning);
        QVERIFY2(Messages::lastText().startsWith(QStringLiteral("Ayar yazılamadı: HizmetNo")), qPrintable(Messages::lastText()));
        QCOMPARE(Settings::read(QStringLiteral("HizmetNo")), QStringLiteral("7000004"));   // this program still has it

        QVERIFY(QFile::remove(folder));
        Settings::writeSoon(QStringLiteral("HizmetNo"), QStringLiteral("7000005"));
        Settings::flush();
        QCoreApplication::processEvents();
        QCOMPARE(Messages::shown().size(), 1);
        QSettings fresh(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("ZEMRA"), QStringLiteral("VELDORAN"));
        QCOMPARE(fresh.value(QStringLiteral("HizmetNo")).toString(), QStringLiteral("7000005"));

        block();
        Settings::writeSoon(QStringLiteral("HizmetNo"), QStringLiteral("7000006"));
        Settings::flush();
        QCoreApplication::processEvents();
        QCOMPARE(Messages::shown().size(), 2);
        QVERIFY(QFile::remove(folder));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
