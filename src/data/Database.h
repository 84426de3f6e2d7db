#pragma once
#include <QElapsedTimer>
#include <QDateTime>
#include "platform/Errors.h"
#include "data/Schema.h"
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class QObject;
class Database;
struct PgStatement;
struct PgConnection;

// A prepared statement with bound parameters. Values: QString, qint64/int, double, null QVariant.
// A moment's stored form, "2026-12-12 10:00:00" (empty for an invalid one), and back (an invalid
// moment for a text of another form): every row shown and every value saved passes here.
namespace StoredMoment {
QString text(const QDateTime& at);
QDateTime parse(const QString& text);
}

// The SQL is written once, as for the embedded engine; on the server it is carried over (see
// Database::serverSql).
class Statement {
public:
    Statement(sqlite3* db, const QString& sql);          // the embedded engine only
    Statement(Database* db, const QString& sql, bool keep = false);   // either back end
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
    // A text column's bytes as the embedded engine holds them (UTF-8, none for null), valid
    // until the next step or reset: a reader of many rows can match repeated texts without
    // converting each. False on the server, where text() is the way.
    bool utf8(int col, QByteArrayView* out) const;
    bool isNull(int col) const;
    QString columnName(int col) const;
    sqlite3_stmt* handle() const { return m_stmt; }       // null on the server
    bool writes() const;
    // Statements run so far on every connection (a run is counted at its first step): lets a
    // test or the benchmark count what an operation costs.
    static quint64 executions();
private:
    friend class Database;
    void prepareEmbedded(const QString& sql);
    void initServer(Database* db, const QString& sql, bool keep);
    void pgBind(int index, const QVariant& value);
    bool pgStep();
    void pgReset();
    int pgColumnCount() const;
    bool pgIsNull(int col) const;
    QVariant pgValue(int col) const;
    QString pgColumnName(int col) const;
    qint64 pgChanges() const;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::unique_ptr<PgStatement> m_pg;
};

// A statement lent from a connection's cache. While it is held nobody else gets it and the
// cache never drops it; it goes back (reset) when the holder is done.
class PreparedStatement {
public:
    PreparedStatement(PreparedStatement&& o) noexcept
        : m_st(std::move(o.m_st)), m_entry(std::move(o.m_entry)), m_inUse(o.m_inUse) { o.m_inUse = nullptr; }
    PreparedStatement& operator=(PreparedStatement&&) = delete;
    ~PreparedStatement();
    Statement& operator*() const { return *m_st; }
    Statement* operator->() const { return m_st.get(); }
    void bind(int index, const QVariant& value) { m_st->bind(index, value); }
    void bindAll(const QVariantList& values) { m_st->bindAll(values); }
    bool step() { return m_st->step(); }
    void reset() { m_st->reset(); }
    QVariant value(int col) const { return m_st->value(col); }
    qint64 integer(int col) const { return m_st->integer(col); }
    QString text(int col) const { return m_st->text(col); }
    bool isNull(int col) const { return m_st->isNull(col); }
private:
    friend class Database;
    PreparedStatement(std::shared_ptr<Statement> st, std::shared_ptr<void> entry, bool* inUse)
        : m_st(std::move(st)), m_entry(std::move(entry)), m_inUse(inUse) {}
    std::shared_ptr<Statement> m_st;
    std::shared_ptr<void> m_entry;      // keeps the cache entry (and its flag) alive
    bool* m_inUse;
};

// Told when the connection rolls a transaction back: whatever it fixed from the database since
// may name rows that no longer exist.
class RollbackListener {
public:
    virtual ~RollbackListener();
    virtual void rolledBack() = 0;
protected:
    void listenTo(Database* db);
private:
    friend class Database;
    Database* m_listenedDb = nullptr;
};

// The one connection to the business database: the embedded file of one desk, or the
// PostgreSQL server that several desks share. Everything above this class is written once for
// both.
class Database {
public:
    enum class Backend { Embedded, Server };
    ~Database();
    // Opens an existing database; a missing, unreadable or foreign file, or one written by a newer
    // version of the program, raises DbError with a clear text and is left untouched. Never
    // creates a file.
    static std::unique_ptr<Database> open(const QString& path);
    // Creates a new database with the schema and the shipped rows; refuses an existing file.
    static void create(const QString& path);
    // A server connection for the database check: reads only (every transaction read-only),
    // never upgrades, refuses nothing about the layout (the check reports it).
    static std::unique_ptr<Database> openServerForReading(const QString& location);
    // Temporary database for tests and benchmarks (schema and shipped rows).
    static std::unique_ptr<Database> createAndOpen(const QString& path);

    static QString defaultPath();      // VELDORAN_VERITABANI, else the per-platform fixed place
    // The old program's database on a Windows desk (an Access file), and whether a file is one:
    // such a file is never opened, written or moved.
    static QString legacyAccessPath();
    static bool isAccessFile(const QString& path);

    // A server connection ("postgresql://host/db", "postgres://...", "service=name",
    // "host=... dbname=...") rather than a file path.
    static bool isServerLocation(const QString& location);
    // Where this desk's database is: VELDORAN_VERITABANI, else the server saved in this desk's
    // settings ("Sunucu"), else the fixed file place.
    static QString configuredLocation();
    // A password written into a server location (it belongs in the password file instead).
    static bool locationHasPassword(const QString& location);
    // The location as it may be shown or logged: any password in it left out.
    static QString shownLocation(const QString& location);
    // Checks a server connection for the settings window: empty when it is this program's
    // database and usable, else what is wrong, in Turkish. `password` is used once, never kept.
    // A location whose sessions are read-only is not usable. `warning` (if given) gets what is
    // usable but unwise (a superuser role), empty otherwise.
    static QString tryServer(const QString& location, const QString& password = QString(), QString* warning = nullptr);
    // Asked when the server wants a password and none is in the password or service file; the
    // answer is used for this connection only.
    static void setPasswordPrompt(std::function<QString(const QString& location)> prompt);

    Backend backend() const { return m_pgc ? Backend::Server : Backend::Embedded; }
    bool isServer() const { return m_pgc != nullptr; }
    // SQL that differs between the back ends, for the code that writes SQL itself:
    //   textKey: the value that orders and compares a text the Turkish way (letters folded,
    //            Ç after C, ...); the embedded engine does it through the column's collation
    //   orderTerm: an ORDER BY term with empty values where the embedded engine puts them (first
    //            in ascending order); a column that is never empty (a key) gets no such clause,
    //            so that the server walks its plain index in order
    QString textKey(const QString& expr) const;
    QString orderTerm(const QString& expr, bool isText, bool desc, bool neverEmpty = false) const;
    // The statement's text as the server takes it: parameters numbered, names of the schema
    // quoted as stored, the row key named, an INSERT returning its new key.
    static QString serverSql(const QString& sql);

    // The file system a folder lies on, by its common name ("ext4", "nfs", "cifs", "smb2",
    // "fuse", ...; empty when unknown). The embedded database refuses a network file system:
    // its write-ahead log needs memory shared between the desks, which such a file system does
    // not give between machines.
    static QString fileSystemName(const QString& folder);
    static bool isNetworkFileSystem(const QString& name);
    // Test seam: every folder reads as lying on this file system (empty: the real one).
    static void setFileSystemNameForTests(const QString& name);

    const QString& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Runs a statement to its end; the number of rows it changed (0 for a read).
    qint64 exec(const QString& sql, const QVariantList& params = {});
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    qint64 lastInsertId() const;

    // Transactions nest: only the outermost commit stores; a rollback anywhere drops it all.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    // Grows with every write on this connection, every rollback and every commit of another
    // connection (another desk) to the file; views use it to know when the values they hold went
    // stale.
    quint64 generation();
    // Grows each time another connection's commit to the file is seen: a window compares it to
    // know whether the rows it lists may have changed.
    quint64 externalChanges();
    // On the server: one round trip, after which every notice of a commit another desk finished
    // before it has arrived (the server sends them before it says it is ready again). Nothing to
    // do on the file, whose version is read directly.
    void askForNotices();
    // The server connection was made anew: the notices other desks sent meanwhile are lost, so
    // everything this connection holds counts as changed elsewhere.
    void serverReconnected()
    {
        ++m_externalChanges;
        ++m_generation;
    }
    // Like generation(), but another desk's commit counts only when it may have touched one of
    // `tables`. The server names the tables in its notices; a notice without names (from an
    // older build of the server side) and every commit to the file count for all tables. Only
    // whether it moved tells anything: a commit may move it by more than one.
    quint64 generationFor(const QStringList& tables);
    // Both counts from one look at the file or the server's notices; with tables, counted as
    // generationFor counts.
    void changeCounts(quint64* generationNow, quint64* externalNow, const QStringList& tables = {});
    // True when other connections have committed since `seen` was last brought up to date here
    // (it is, by this call).
    bool changedElsewhereSince(quint64& seen)
    {
        askForNotices();
        const quint64 n = externalChanges();
        if (n == seen) return false;
        seen = n;
        return true;
    }

    // Counts of rows remembered by statement text, valid until anything is written to the file
    // (on this connection or any other): views over the same rows count them once.
    bool rememberedCount(const QString& key, qint64& n);
    void rememberCount(const QString& key, qint64 n);
    // Likewise the complete, small key list of a statement (the rows a narrowed view fixes).
    struct RememberedKeys {
        std::vector<qint64> keys;
        QVariantList tail;      // sort values of the last row
    };
    bool rememberedKeys(const QString& key, RememberedKeys& out);
    void rememberKeys(const QString& key, RememberedKeys rows);

    // Consistent copy of the live database into a new file (online backup); throws DbError.
    // On the server the copy is the server's own (pg_dump): refused here with a message.
    void backupTo(const QString& targetPath);

    // A statement prepared once and kept: reset, bindings cleared, ready to bind and step. A
    // statement still held elsewhere (the same SQL run again while the first run is being read)
    // is never handed out twice: the second holder gets a fresh one.
    PreparedStatement prepared(const QString& sql);
    int cachedStatements() const { return int(m_statements.size()); }
    // Statements of this connection that are part way through their rows (each holds a read).
    int openReads() const;
    QStringList openReadTexts() const;   // the text of each statement still reading

    // Test seams: a write whose SQL contains this text fails as if the engine refused it; a
    // backup fails at the moment it would replace its target.
    static void setFailingWrite(const QString& sqlFragment);
    static void setFailingBackupRename(bool on);

    // A failed commit's frames could not be dropped at once (another desk was reading): they
    // are dropped from the event loop as soon as nobody reads.
    void dropFailedFramesLater();

    // The server connection's own: the server's process id, and whether it was lost (the next
    // statement outside a transaction connects again).
    PgConnection* server() const { return m_pgc.get(); }

private:
    Database();
    static std::unique_ptr<Database> connectedToServer(const QString& location);
    static std::unique_ptr<Database> openServer(const QString& location);
    static void createServer(const QString& location);
    void serverBegin();
    void serverCommit();
    void serverRollback();
    void serverPoll();
    friend class Statement;
    static void registerFunctions(sqlite3* db);
    void ensureUniqueIndexes();
    void tellRolledBack();
    struct Cached {
        std::shared_ptr<Statement> st;
        bool inUse = false;
    };
    sqlite3* m_db = nullptr;
    QString m_path;
    QHash<QString, std::shared_ptr<Cached>> m_statements;
    std::vector<RollbackListener*> m_listeners;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    bool m_commitFailed = false;     // the -wal may hold the failed commit's frames
    bool m_dropPending = false;      // a retry of dropping them is scheduled
    std::unique_ptr<QObject> m_retryContext;
    quint64 m_generation = 1;
    QHash<QString, qint64> m_counts;
    QHash<QString, RememberedKeys> m_keyLists;
    void dropStaleMemos();
    quint64 m_countsGen = 0;
    sqlite3_stmt* m_dataVersion = nullptr;
    qint64 m_seenDataVersion = -1;
    quint64 m_versionAskedAtCommits = 0;   // the program's commit count when the file was last asked
    QElapsedTimer m_versionAsked;          // since the file was last asked for its data version
    quint64 m_externalChanges = 0;
    quint64 m_namedExternal = 0;                 // of those, seen with the names of their tables
    QHash<QString, quint64> m_externalByTable;   // how many of the named ones touched each table
    qint64 dataVersion();
    void endOpenReads();
    void refreshPlannerStatistics();
    std::unique_ptr<PgConnection> m_pgc;
    friend class Transaction;
    friend class RollbackListener;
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
