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
        // no such server here: stored only because the operator says so
        Messages::queueAnswer(true);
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

    // "Kaydet" tries the address first: one that connects is stored without a question; one that
    // does not is stored only when the operator, told why, says yes.
    void saveStoresOnlyWhatConnectedOrWasConfirmed_data()
    {
        QTest::addColumn<QString>("address");   // "%1": the test database's own location
        QTest::addColumn<bool>("needsServer");
        QTest::addColumn<int>("answer");         // -1: no question may be asked
        QTest::addColumn<QString>("failure");    // named in the question
        QTest::addColumn<bool>("stored");
        QTest::newRow("nobody there, no") << "host=/tmp/bu-klasorde-sunucu-yok dbname=veldoran" << false << 0 << "Sunucuya ulaşılamadı" << false;
        QTest::newRow("nobody there, yes") << "host=/tmp/bu-klasorde-sunucu-yok dbname=veldoran" << false << 1 << "Sunucuya ulaşılamadı" << true;
        QTest::newRow("unreadable text, no") << "host='sunucu dbname=veldoran" << false << 0 << "" << false;
        QTest::newRow("this program's database") << "%1" << true << -1 << "" << true;
        QTest::newRow("no such database, no") << "%1 dbname=yok_bu_veritabani" << true << 0 << "böyle bir veritabanı" << false;
        QTest::newRow("read-only session, no") << "%1 options='-c default_transaction_read_only=on'" << true << 0 << "kullanılamaz" << false;
    }
    void saveStoresOnlyWhatConnectedOrWasConfirmed()
    {
        QFETCH(QString, address);
        QFETCH(bool, needsServer);
        QFETCH(int, answer);
        QFETCH(QString, failure);
        QFETCH(bool, stored);
        if (needsServer && !TestEnv::onServer()) QSKIP("needs the test server");
        TestEnv env;
        qunsetenv("VELDORAN_VERITABANI");
        Settings::write(TFormSunucuBaglantisi::settingName(), QStringLiteral("service=onceki"));
        if (address.contains(QLatin1String("%1"))) address = address.arg(env.dbPath());
        auto* w = openServerConnection(env.session(), nullptr);
        w->findChild<QLineEdit*>(QStringLiteral("EditSunucu"))->setText(address);
        Messages::clearShown();
        if (answer >= 0) Messages::queueAnswer(answer == 1);
        w->findChild<QPushButton*>(QStringLiteral("ButtonKaydet"))->click();
        QList<Messages::Shown> questions;
        for (const Messages::Shown& m : Messages::shown())
            if (m.kind == Messages::Kind::Question) questions << m;
        if (answer < 0) {
            QCOMPARE(questions.size(), 0);
        } else {
            QCOMPARE(questions.size(), 1);
            QVERIFY2(questions[0].text.contains(QStringLiteral("bağlantı kurulamadı")), qPrintable(questions[0].text));
            QVERIFY2(questions[0].text.contains(failure), qPrintable(questions[0].text));
        }
        QCOMPARE(Settings::read(TFormSunucuBaglantisi::settingName()), stored ? address : QStringLiteral("service=onceki"));
        const QString result = w->findChild<QLabel*>(QStringLiteral("LabelSonuc"))->text();
        QVERIFY2(result.startsWith(stored ? QStringLiteral("Kaydedildi") : QStringLiteral("Kaydedilmedi")), qPrintable(result));
        w->close();
        delete w;
    }

    // A location whose sessions cannot write is no database for the desk, whatever makes it so:
    // the location's options or the database's own settings. The try says why; the desk's start
    // refuses it as well.
    void readOnlySessionIsUnusable_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("databaseSetting");
        QTest::newRow("options in the address") << " options='-c default_transaction_read_only=on'" << false;
        QTest::newRow("the database's setting") << "" << true;
    }
    void readOnlySessionIsUnusable()
    {
        QFETCH(QString, options);
        QFETCH(bool, databaseSetting);
        if (!TestEnv::onServer()) QSKIP("needs the test server");
        TestEnv env;
        if (databaseSetting) {
            const QString name = env.db()->scalar(QStringLiteral("SELECT current_database()")).toString();
            env.db()->exec(QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(name));
        }
        const QString address = env.dbPath() + options;
        auto* w = openServerConnection(env.session(), nullptr);
        w->findChild<QLineEdit*>(QStringLiteral("EditSunucu"))->setText(address);
        Messages::clearShown();
        w->findChild<QPushButton*>(QStringLiteral("ButtonDene"))->click();
        const QString result = w->findChild<QLabel*>(QStringLiteral("LabelSonuc"))->text();
        QVERIFY2(result.contains(QStringLiteral("kullanılamaz")) && result.contains(QStringLiteral("salt okunur")), qPrintable(result));
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(Messages::shown()[0].kind, Messages::Kind::Warning);
        try {
            Database::open(address);
            QFAIL("a read-only session was opened for the desk");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("kullanılamaz")), qPrintable(e.text()));
        }
        w->close();
        delete w;
    }

    // A role that may do anything on the server works, with a warning that names it, on the try
    // and on the save (stored without a question: it connected).
    void superuserRoleIsWarnedOf()
    {
        if (!TestEnv::onServer()) QSKIP("needs the test server");
        TestEnv env;
        QString address = env.dbPath();
        const qsizetype at = address.indexOf(QStringLiteral(" user="));
        QVERIFY(at > 0);
        address = address.left(at) + QStringLiteral(" user=postgres");
        auto* w = openServerConnection(env.session(), nullptr);
        w->findChild<QLineEdit*>(QStringLiteral("EditSunucu"))->setText(address);
        auto* label = w->findChild<QLabel*>(QStringLiteral("LabelSonuc"));
        for (const char* button : {"ButtonDene", "ButtonKaydet"}) {
            Messages::clearShown();
            w->findChild<QPushButton*>(QLatin1String(button))->click();
            QCOMPARE(Messages::shown().size(), 1);
            QCOMPARE(Messages::shown()[0].kind, Messages::Kind::Warning);
            QVERIFY2(Messages::lastText().contains(QStringLiteral("'postgres' kullanıcısı sunucunun yöneticisi")), qPrintable(Messages::lastText()));
            QVERIFY2(label->text().contains(QStringLiteral("superuser")), qPrintable(label->text()));
        }
        QCOMPARE(Settings::read(TFormSunucuBaglantisi::settingName()), address);
        // the program's own role gets no warning
        w->findChild<QLineEdit*>(QStringLiteral("EditSunucu"))->setText(env.dbPath());
        Messages::clearShown();
        w->findChild<QPushButton*>(QStringLiteral("ButtonDene"))->click();
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(Messages::shown()[0].kind, Messages::Kind::Information);
        w->close();
        delete w;
    }
};

QTEST_MAIN(TestFormSunucuBaglantisi)
#include "test_formsunucubaglantisi.moc"
