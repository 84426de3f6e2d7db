// The desk's start with a stored server that does not answer: the operator may try again, put
// the address right in the server window, or go on with this computer's file; closing the
// question is the only way the start ends without a database.
#include "Fixture.h"
#include "app/StartDatabase.h"
#include "data/Database.h"
#include "data/Settings.h"
#include "platform/Messages.h"
#include "security/FormSunucuBaglantisi.h"
#include <QTest>
#include <QTimer>

namespace {
const QString kNobody = QStringLiteral("host=/tmp/bu-klasorde-sunucu-yok dbname=veldoran");

QStringList questions()
{
    QStringList l;
    for (const Messages::Shown& m : Messages::shown())
        if (m.kind == Messages::Kind::Question) l << m.text;
    return l;
}
} // namespace

class TestStartDatabase : public QObject {
    Q_OBJECT
    QByteArray m_home;
    QTemporaryDir m_homeDir;
    // this computer's file, where the program keeps it when no server is set
    QString localFile() const { return m_homeDir.path() + QStringLiteral("/ZEMRAVELDORAN/veritabani.mdb"); }

private slots:
    void initTestCase()
    {
        m_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_homeDir.path()));
        qunsetenv("VELDORAN_VERITABANI");
    }
    void cleanupTestCase() { qputenv("HOME", m_home); }
    void init()
    {
        QDir().mkpath(QFileInfo(localFile()).absolutePath());
        QFile::remove(localFile());
    }

    // Each answer is one way on; the server stays stored for the next start whichever is taken.
    void serverThatDoesNotAnswerIsNeverADeadEnd_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QString>("opened");      // "file", or "" for none
        QTest::addColumn<int>("errors");          // error boxes shown on the way
        QTest::newRow("go on with the file") << QList<int>{StartDatabase::UseFile} << true << "file" << 0;
        QTest::newRow("try again, then the file") << QList<int>{StartDatabase::TryAgain, StartDatabase::TryAgain, StartDatabase::UseFile}
                                                  << true << "file" << 0;
        QTest::newRow("no file: asked again") << QList<int>{StartDatabase::UseFile, -1} << false << "" << 1;
        QTest::newRow("question closed") << QList<int>{-1} << true << "" << 0;
    }
    void serverThatDoesNotAnswerIsNeverADeadEnd()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, fileExists);
        QFETCH(QString, opened);
        QFETCH(int, errors);
        TestEnv env;
        if (fileExists) Database::create(localFile());
        Settings::write(TFormSunucuBaglantisi::settingName(), kNobody);
        Messages::clearShown();
        for (int a : answers) Messages::queueChoice(a);
        std::unique_ptr<Database> db = StartDatabase::open();
        QCOMPARE(bool(db), !opened.isEmpty());
        if (db) {
            QCOMPARE(db->path(), localFile());
            QVERIFY(!db->isServer());
        }
        const QStringList asked = questions();
        QCOMPARE(asked.size(), answers.size());
        for (const QString& q : asked) {
            QVERIFY2(q.contains(QStringLiteral("Sunucuya ulaşılamadı")), qPrintable(q));
            QVERIFY2(q.contains(QStringLiteral("host=/tmp/bu-klasorde-sunucu-yok")), qPrintable(q));
        }
        int errorBoxes = 0;
        for (const Messages::Shown& m : Messages::shown())
            if (m.kind == Messages::Kind::Error) ++errorBoxes;
        QCOMPARE(errorBoxes, errors);
        QCOMPARE(Settings::read(TFormSunucuBaglantisi::settingName()), kNobody);
    }

    // "Sunucu Bağlantısı" opens the server window before any main window; what the operator does
    // there is what the start tries next.
    void serverWindowPutsTheAddressRight_data()
    {
        QTest::addColumn<bool>("useServer");
        QTest::newRow("this computer's file") << false;
        QTest::newRow("the right server") << true;
    }
    void serverWindowPutsTheAddressRight()
    {
        QFETCH(bool, useServer);
        if (useServer && !TestEnv::onServer()) QSKIP("needs the test server");
        TestEnv env;
        Database::create(localFile());
        Settings::write(TFormSunucuBaglantisi::settingName(), kNobody);
        Messages::clearShown();
        Messages::queueChoice(StartDatabase::EditServer);
        const QString good = env.dbPath();
        bool driven = false;
        // the window is driven by its object names while the start waits for it to close
        QTimer::singleShot(0, [&] {
            TFormSunucuBaglantisi* w = FormSunucuBaglantisi.data();
            if (!w) return;
            driven = w->isVisible() && w->findChild<QLineEdit*>(QStringLiteral("EditSunucu"))->text() == kNobody;
            if (useServer) {
                w->findChild<QLineEdit*>(QStringLiteral("EditSunucu"))->setText(good);
                w->findChild<QPushButton*>(QStringLiteral("ButtonKaydet"))->click();
            } else {
                w->findChild<QPushButton*>(QStringLiteral("ButtonDosya"))->click();
            }
            w->findChild<QPushButton*>(QStringLiteral("ButtonKapat"))->click();
        });
        // a window nobody closed must not hold the test for ever
        QTimer::singleShot(30000, [] { if (FormSunucuBaglantisi) FormSunucuBaglantisi->close(); });
        std::unique_ptr<Database> db = StartDatabase::open();
        QVERIFY(driven);
        QVERIFY(db);
        QCOMPARE(questions().size(), 1);
        if (useServer) {
            QVERIFY(db->isServer());
            QCOMPARE(db->path(), good);
            QCOMPARE(Settings::read(TFormSunucuBaglantisi::settingName()), good);
        } else {
            QVERIFY(!db->isServer());
            QCOMPARE(db->path(), localFile());
            QVERIFY(Settings::read(TFormSunucuBaglantisi::settingName()).isEmpty());
        }
    }

    // A file location is opened as before: nothing is asked, its error goes to the caller.
    void fileLocationIsNotAsked()
    {
        TestEnv env;
        Database::create(localFile());
        Messages::clearShown();
        std::unique_ptr<Database> db = StartDatabase::open();
        QVERIFY(db);
        QCOMPARE(db->path(), localFile());
        QCOMPARE(Messages::shown().size(), 0);
    }
};

QTEST_MAIN(TestStartDatabase)
#include "test_startdatabase.moc"
