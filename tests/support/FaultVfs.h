#pragma once
#include <QString>
#include <QStringList>

// A SQLite VFS for tests that passes everything to the platform's own VFS and can be armed to
// fail one write, sync or truncate of a database file, its -wal or its -journal, as a full disk
// or a failing device would. install() makes it the default VFS, so every connection opened
// afterwards with no VFS name (the program's own and a test's) goes through it. A sync that
// passes is not flushed to the device: tests never cut the power, they copy the files instead.
namespace FaultVfs {

enum class Op { Write, Sync, Truncate };
// DiskFull answers SQLITE_FULL; IoError answers SQLITE_IOERR_WRITE, _FSYNC or _TRUNCATE.
enum class Error { DiskFull, IoError };

void install();

// Counts the operations from now on, failing none.
void startCounting();
// Counts from now on; the nth operation of that kind (1-based) fails, once, and does not reach
// the file. Later operations pass again.
void arm(Op op, int n, Error error);
// Stops counting and failing.
void disarm();

int count(Op op);           // operations of that kind since counting started
bool fired();               // the armed failure has happened
// What was done since counting started, one line each: "write wal 4096@32", "sync wal", ...;
// the failed one is marked "FAILED".
QStringList log();

QString opName(Op op);
QString errorName(Error e);

}
