#pragma once
#include "platform/Errors.h"
#include "data/Schema.h"
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement with bound parameters. Values: QString, qint64/int, double, null QVariant.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void bind(int index, const QVariant& value);          // 1-based
    void bindAll(const QVariantList& values);
    bool step();                                          // true while a row is available
    void reset();
    int columnCount() const;
    QVariant value(int col) const;                        // by storage class
    qint64 integer(int col) const;
    double real(int col) const;
    QString text(int col) const;
    bool isNull(int col) const;
    QString columnName(int col) const;
    sqlite3_stmt* handle() const { return m_stmt; }
private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// The one connection to the business database.
class Database {
public:
    ~Database();
    // Opens an existing database; a missing, unreadable or foreign file raises DbError with the
    // engine's text and is left untouched. Never creates a file.
    static std::unique_ptr<Database> open(const QString& path);
    // Creates a new database with the schema and the shipped rows; refuses an existing file.
    static void create(const QString& path);
    // Temporary database for tests and benchmarks (schema and shipped rows).
    static std::unique_ptr<Database> createAndOpen(const QString& path);

    static QString defaultPath();      // VELDORAN_VERITABANI, else the per-platform fixed place

    const QString& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    void exec(const QString& sql, const QVariantList& params = {});
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    qint64 lastInsertId() const;

    // Transactions nest: only the outermost commit stores; a rollback anywhere drops it all.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    // Bumped by every write and rollback; views use it to know when their cursor went stale.
    quint64 generation() const { return m_generation; }
    void touch() { ++m_generation; }

    // Consistent copy of the live database into a new file (online backup); throws DbError.
    void backupTo(const QString& targetPath);

    // A statement prepared once and kept: reset, bindings cleared, ready to bind and step.
    // Callers finish with it before the next call that may use the same SQL.
    Statement& prepared(const QString& sql);

    QString lastErrorText() const;
    [[noreturn]] void raise(const QString& context = QString()) const;

    // Test seam: a write whose SQL contains this text fails as if the engine refused it.
    static void setFailingWrite(const QString& sqlFragment);

private:
    Database() = default;
    static void registerFunctions(sqlite3* db);
    sqlite3* m_db = nullptr;
    QString m_path;
    QHash<QString, std::shared_ptr<Statement>> m_statements;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    quint64 m_generation = 1;
    friend class Transaction;
};

// All or nothing: commits only when commit() is called, rolls back when left otherwise.
class Transaction {
public:
    explicit Transaction(Database* db) : m_db(db) { m_db->begin(); }
    ~Transaction() { if (!m_done) { try { m_db->rollback(); } catch (...) {} } }
    void commit() { m_db->commit(); m_done = true; }
private:
    Database* m_db;
    bool m_done = false;
};

// Text helpers registered on the connection, usable outside SQL too.
namespace TextRules {
QString fold(const QString& s);                                  // TurkceBuyukHarf
int compare(const QString& a, const QString& b);                 // Turkish alphabetical, case-insensitive
bool like(const QString& value, const QString& pattern);         // %, _, [abc], [a-z], [!abc]
}
