#pragma once
#include "data/Database.h"
#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

// A fresh temporary database (schema and shipped rows), a temporary settings store, a fixed
// clock (12.12.2026 10:00:00), message boxes in test mode and the working directory in a
// temporary folder. One per test function.
class Session;

class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    Database* db() { return m_db.get(); }
    // The session over this database (views open, shared reports made) for windows under test.
    Session* session();
    std::unique_ptr<Database> takeDb() { return std::move(m_db); }   // for the main window
    QString dir() const { return m_dir.path(); }
    // The database's location: a file, or on the test server a connection text.
    QString dbPath() const;
    // True when the suite runs on the test server (the same tests on the other back end).
    static bool onServer();
    static QDateTime fixedNow();
private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
    QString m_serverDb;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Session> m_session;
};

class TMdiForm;
// Shows the main window and passes its keypad lock with the factory password, as an operator
// does at start-up.
void showUnlocked(TMdiForm* form);
