// The server connection window: the address is tried and saved for the next start, a password is
// never saved, and a try says in Turkish what is wrong.
#include "Fixture.h"
#include "data/Database.h"
#include "data/Settings.h"
#include "platform/Messages.h"
#include "security/FormSunucuBaglantisi.h"
#include <QTest>
#include <libpq-fe.h>

class TestFormSunucuBaglantisi : public QObject {
    Q_OBJECT
private slots:
    void addressIsCheckedBeforeAnythingIsTriedOrSaved_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty, try") << "" << "ButtonDene" << "Sunucu adresini yazınız";
        QTest::newRow("empty, save") << "  " << "ButtonKaydet" << "Sunucu adresini yazınız";
        QTest::newRow("a file path") << "/home/masa/veritabani.mdb" << "ButtonKaydet" << "Bu bir sunucu adresi değil";
        QTest::newRow("password in the address") << "postgresql://veldoran:gizli@sunucu/veldoran" << "ButtonKaydet" << "Adreste şifre var";
        QTest::newRow("password as a key") << "host=sunucu dbname=veldoran password=gizli" << "ButtonKaydet" << "Adreste şifre var";
        QTest::newRow("nobody there") << "host=/tmp/bu-klasorde-sunucu-yok dbname=veldoran" << "ButtonDene" << "Sunucuya ulaşılamadı";
    }
    void addressIsCheckedBeforeAnythingIsTriedOrSaved()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, message);
        TestEnv env;
        Settings::write(TFormSunucuBaglantisi::settingName(), QStringLiteral("service=onceki"));
        auto* w = openServerConnection(env.session(), nullptr);
        w->findChild<QLineEdit*>(QStringLiteral("EditSunucu"))->setText(typed);
        Messages::clearShown();
        w->findChild<QPushButton*>(button)->click();
        QVERIFY2(Messages::lastText().contains(message), qPrintable(Messages::lastText()));
        // nothing saved: the earlier address stays
        QCOMPARE(Settings::read(TFormSunucuBaglantisi::settingName()), QStringLiteral("service=onceki"));
        w->close();
        delete w;
    }

    void savedAddressIsWhereTheNextStartGoes()
    {
        TestEnv env;
        qunsetenv("VELDORAN_VERITABANI");
        auto* w = openServerConnection(env.session(), nullptr);
        w->findChild<QLineEdit*>(QStringLiteral("EditSunucu"))->setText(QStringLiteral(" postgresql://sunucu.yerel/veldoran?sslmode=verify-full "));
        w->findChild<QLineEdit*>(QStringLiteral("EditSifre"))->setText(QStringLiteral("gizli"));
        w->findChild<QPushButton*>(QStringLiteral("ButtonKaydet"))->click();
        QVERIFY(Messages::lastText().contains(QStringLiteral("yeniden açıldığında")));
        QCOMPARE(Settings::read(TFormSunucuBaglantisi::settingName()), QStringLiteral("postgresql://sunucu.yerel/veldoran?sslmode=verify-full"));
        QCOMPARE(Database::configuredLocation(), QStringLiteral("postgresql://sunucu.yerel/veldoran?sslmode=verify-full"));
        // the typed password went nowhere
        QFile f(Settings::filePath());
        if (f.open(QIODevice::ReadOnly)) QVERIFY(!f.readAll().contains("gizli"));
        // back to this computer's file
        w->findChild<QPushButton*>(QStringLiteral("ButtonDosya"))->click();
        QVERIFY(Settings::read(TFormSunucuBaglantisi::settingName()).isEmpty());
        QCOMPARE(Database::configuredLocation(), Database::defaultPath());
        w->close();
        delete w;
    }

    // On the test server: this program's database, an empty one and one of another program.
    void tryTellsWhatTheServerHolds()
    {
        if (!TestEnv::onServer()) QSKIP("needs the test server");
        TestEnv env;
        auto* w = openServerConnection(env.session(), nullptr);
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("EditSunucu"));
        auto* label = w->findChild<QLabel*>(QStringLiteral("LabelSonuc"));
        edit->setText(env.dbPath());
        w->findChild<QPushButton*>(QStringLiteral("ButtonDene"))->click();
        QVERIFY2(label->text().contains(QStringLiteral("Bağlantı kuruldu: veritabanı bu programın")), qPrintable(label->text()));
        // a database that does not exist
        QString missing = env.dbPath();
        missing.replace(QStringLiteral("dbname=vt_"), QStringLiteral("dbname=yok_"));
        edit->setText(missing);
        w->findChild<QPushButton*>(QStringLiteral("ButtonDene"))->click();
        QVERIFY2(label->text().contains(QStringLiteral("böyle bir veritabanı")), qPrintable(label->text()));
        // another program's tables
        env.db()->exec(QStringLiteral("DROP TABLE veldoran_bilgi"));
        edit->setText(env.dbPath());
        w->findChild<QPushButton*>(QStringLiteral("ButtonDene"))->click();
        QVERIFY2(label->text().contains(QStringLiteral("bu programın değil")), qPrintable(label->text()));
        w->close();
        delete w;
    }
};

QTEST_MAIN(TestFormSunucuBaglantisi)
#include "test_formsunucubaglantisi.moc"
