#include "Fixture.h"
#include "data/Session.h"
#include "data/Settings.h"
#include "intake/ReceiptPrinting.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QSettings>
#include <libpq-fe.h>

namespace {
// VELDORAN_TEST_SERVER names a throwaway PostgreSQL cluster ("host=/tmp/x port=N"): every test
// then gets a fresh database of its own there, owned by the program's plain role, instead of a
// temporary file.
QString serverBase() { return QString::fromLocal8Bit(qgetenv("VELDORAN_TEST_SERVER")).trimmed(); }
QString serverRole()
{
    const QString r = QString::fromLocal8Bit(qgetenv("VELDORAN_TEST_SERVER_ROLE"));
    return r.isEmpty() ? QStringLiteral("veldoran") : r;
}

void adminRun(const QString& sql)
{
    const QByteArray info = (serverBase() + QStringLiteral(" dbname=postgres user=postgres")).toUtf8();
    PGconn* c = PQconnectdb(info.constData());
    if (PQstatus(c) != CONNECTION_OK) {
        const QString e = QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        qFatal("test server: %s", qPrintable(e));
    }
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString e = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    PQfinish(c);
    if (!ok) qFatal("test server: %s: %s", qPrintable(sql), qPrintable(e));
}
} // namespace

bool TestEnv::onServer() { return !serverBase().isEmpty(); }

TestEnv::TestEnv()
{
    m_oldCwd = QDir::currentPath();
    QDir().mkpath(m_dir.path() + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/settings"));
#ifdef Q_OS_WIN
    // the registry is one for every test and every test program running at once: each test's
    // settings go to files of its own instead
    QSettings::setDefaultFormat(QSettings::IniFormat);
#endif
    QDir::setCurrent(m_dir.path());
    Clock::setFixed(fixedNow());
    Messages::setTestMode(true);
    // a question the test did not expect (and so did not answer) fails the test
    Messages::onUnansweredQuestion([](const QString& text) {
        QTest::qFail(qPrintable(QStringLiteral("unanswered question: ") + text), __FILE__, __LINE__);
    });
    Database::setFailingWrite(QString());
    if (onServer()) {
        static int n = 0;
        m_serverDb = QStringLiteral("vt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
        adminRun(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_serverDb));
        adminRun(QStringLiteral("CREATE DATABASE %1 OWNER %2 TEMPLATE template0 ENCODING 'UTF8'").arg(m_serverDb, serverRole()));
    }
    m_db = Database::createAndOpen(dbPath());
}

Session* TestEnv::session()
{
    if (!m_session) {
        m_session = std::make_unique<Session>(m_db.get());
        m_session->openAll();
        createMainReports(m_session.get());
    }
    return m_session.get();
}

TestEnv::~TestEnv()
{
    Settings::flush();      // before the folder it writes into goes away
    m_session.reset();
    m_db.reset();
    Database::setFailingWrite(QString());
    Clock::setFixed(QDateTime());
    QDir::setCurrent(m_oldCwd);
    if (!m_serverDb.isEmpty()) adminRun(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_serverDb));
}

QString TestEnv::dbPath() const
{
    if (!m_serverDb.isEmpty()) return QStringLiteral("%1 dbname=%2 user=%3").arg(serverBase(), m_serverDb, serverRole());
    return m_dir.path() + QStringLiteral("/veritabani.mdb");
}

QDateTime TestEnv::fixedNow() { return QDateTime(QDate(2026, 12, 12), QTime(10, 0, 0)); }

#include "app/MdiForm.h"
#include "data/Session.h"
#include "intake/IntakePanel.h"
#include "security/FormGuvenlik.h"
#include <QApplication>

void showUnlocked(TMdiForm* form)
{
    form->show();
    if (FormGUVENLIK) {
        FormGUVENLIK->BitBtn1->click();    // "1", the factory password
        FormGUVENLIK->BitBtn11->click();   // "SİSTEME GİR"
    }
    QApplication::processEvents();
    QApplication::setActiveWindow(form);
}
