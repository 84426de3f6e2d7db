#include "Fixture.h"
#include "data/Session.h"
#include "data/Settings.h"
#include "intake/ReceiptPrinting.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include <QDir>
#include <QTest>
#include <QSettings>

TestEnv::TestEnv()
{
    m_oldCwd = QDir::currentPath();
    QDir().mkpath(m_dir.path() + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/settings"));
    QDir::setCurrent(m_dir.path());
    Clock::setFixed(fixedNow());
    Messages::setTestMode(true);
    // a question the test did not expect (and so did not answer) fails the test
    Messages::onUnansweredQuestion([](const QString& text) {
        QTest::qFail(qPrintable(QStringLiteral("unanswered question: ") + text), __FILE__, __LINE__);
    });
    Database::setFailingWrite(QString());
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
}

QString TestEnv::dbPath() const { return m_dir.path() + QStringLiteral("/veritabani.mdb"); }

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
