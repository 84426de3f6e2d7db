#pragma once
#include <QString>
#include <QVector>
#include <memory>

struct sqlite3;
class Database;

// Consistency check of a business database, for a technician: after a power cut or a crash,
// before and after restoring a backup, when a balance looks wrong. It only reads the file
// (opened read-only; a pending write-ahead log is read, never merged into the file) and writes
// nothing beside it, so a copy in a folder nobody may write is checked as well.
namespace DbCheck {

enum class Kind {
    Integrity,          // the engine's own check of the file; values not in the form the program stores
    Layout,             // not this program's database: tables, columns, layout version
    Balance,            // a customer's ToplamBorc differs from the effect of its movements
    Movement,           // a movement of an unknown kind or without a usable customer number
    ReceiptMovement,    // a receipt without exactly one matching purchase movement
    MovementReceipt,    // a purchase movement without its receipt
    DuplicateNumber,    // a receipt number used twice (live and cancelled receipts together)
    FinanceLink,        // a collection or payment movement without its matching Finans row
    ReceiptLines,       // a receipt whose money lines (price, deductions) do not add up to its amount
    NotChecked          // a check that could not run on this file
};

struct Finding {
    Kind kind;
    QString text;       // one line, Turkish, naming the rows concerned
};

enum class Depth {
    Full,               // the engine's complete integrity check (every index against its table), the
                        // stored form of every value
    Quick               // the engine's quick check (file structure), the stored form of the number
                        // columns; the ledger checks are the same
};

// Returns every problem found; empty when the database is sound. A file that is missing or
// that the engine can't read as a database at all raises DbError with a Turkish text.
// `location` may be a server connection: the same ledger checks run there, read in one
// read-only snapshot on a connection that writes nothing; the server's own storage is not
// checked (it has no check a client could run), and its column types already keep every
// number a number.
QVector<Finding> run(const QString& location, Depth depth = Depth::Full);

// The checks on an open server connection, inside the transaction it is in (the copy tool
// checks what it wrote before it commits).
QVector<Finding> runOnServer(Database* db, Depth depth = Depth::Full);

// A database file opened the way the check opens it: read-only, nothing written beside it, a
// pending log read. Raises DbError as run() does.
std::shared_ptr<sqlite3> openFileReadOnly(const QString& path);

// The one line printed when nothing was found.
QString cleanText();

} // namespace DbCheck
