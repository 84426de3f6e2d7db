#pragma once
// The server back end's own state: only Database.cpp and PgBackend.cpp see it.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;
class Database;

struct PgConnection {
    PGconn* conn = nullptr;
    QString location;          // as configured; a password is never part of what is kept
    QByteArray password;       // typed at start, for this run's reconnects only
    quint64 epoch = 1;         // grows with each new session: kept statements prepare again
    int pid = 0;               // the server process of this session
    qint64 lastInsertId = 0;
    quint64 writes = 0;        // statements run here that changed rows
    quint64 nextName = 0;
    bool aborted = false;      // a statement failed inside the open transaction
    ~PgConnection();
};

struct PgStatement {
    Database* db = nullptr;
    QString original;          // as written, for the failing-write seam and messages
    QByteArray sql;            // as the server takes it
    bool keep = false;         // prepared once on the server and run again
    bool writes = false;
    bool returning = false;    // an INSERT that returns its new key
    QByteArray afterKeyed;     // an INSERT naming its own key: moves the auto-number past it
    int paramCount = 0;
    QByteArray name;
    quint64 epoch = 0;
    std::vector<QByteArray> params;
    std::vector<char> nulls;
    PGresult* res = nullptr;
    int row = -1;
    int rows = 0;
    qint64 changes = 0;
    ~PgStatement();
};

namespace PgSql {
struct Translated {
    QString text;
    bool writes = false;
    bool insert = false;
    QString keyColumn;         // of the statement's table, for an INSERT's RETURNING
    QString keyedTable;        // an INSERT that gives the key itself: its table
    int paramCount = 0;
};
Translated translate(const QString& sql);
// Folded LIKE pattern ('%', '_', [class], [!class], [a-z] by Turkish letter order) as an anchored
// regular expression the server matches against tr_fold(value).
QString likeRegex(const QString& pattern);
// "the folded value of `expr` matches the regular expression bound to the next parameter", in
// the form the letter-triple indexes serve.
QString foldedMatch(const QString& expr);
// The server's own functions, tables, indexes and triggers, and the shipped rows.
QStringList createStatements();
QStringList functionStatements();
// The trigger function whose notices name the table a commit changed.
QString noticeFunctionStatement();
// What a database of an older layout version lacks: created where missing.
QStringList upgradeStatements(int fromVersion);
// The program's indexes dropped and built again as this build makes them.
QStringList indexRebuildStatements();
// Refreshes the planner's figures of the program's tables (and, with vacuum, their visibility).
QString statisticsStatement(bool vacuum);
// Moves each auto-number past the highest stored key.
QStringList keyCounterStatements();
}

// The test seam and the statement count, shared with the embedded back end.
bool g_pgFailingWriteArmed();
const QString& pgFailingWrite();
quint64& pgExecutions();
