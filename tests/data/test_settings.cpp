#include "Fixture.h"
#include "platform/Errors.h"
#include "data/Settings.h"
#include <QSettings>
#include <QtTest>

namespace {
QSettings legacy() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("BELTUK"), QStringLiteral("FINDIK")); }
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
            QSettings other(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZEMRA"), QStringLiteral("VELDORAN"));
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
        QSettings cur(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZEMRA"), QStringLiteral("VELDORAN"));
        QCOMPARE(cur.value(QStringLiteral("Sayi")).toInt(), 42);
        QCOMPARE(cur.value(QStringLiteral("Ham")).toByteArray(), QByteArray("\x01\x02", 2));
        QVERIFY(cur.contains(QStringLiteral("Bos")));
        // gone: the next start finds nothing to move
        QVERIFY_THROWS_EXCEPTION(AppError, AnahtarTasi());
        QVERIFY(legacy().allKeys().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
