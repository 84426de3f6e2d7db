/*
 * Wraps the SQLite VFS that was the default when install() ran. Each opened file gets a FaultFile
 * header, with the platform VFS's own file object placed right behind it in the same allocation.
 * Writes, syncs and truncates of the main database, journal and WAL go through account(), which
 * counts them per operation, logs a line, and returns an error instead of calling the real file
 * for the one armed operation. All other calls are forwarded unchanged. The module-wide state g
 * holds the flags, counts and log; startCounting() and arm() clear them before a test step.
 */
#include "FaultVfs.h"
#include <sqlite3.h>
#include <cstring>

namespace {

// counting gates all accounting; armed and fired together make the failure happen once. counts is
// indexed by int(Op), so the enum order Write, Sync, Truncate must stay within these three slots.
struct State {
    bool counting = false;
    bool armed = false;
    bool fired = false;
    FaultVfs::Op op = FaultVfs::Op::Write;
    int n = 0;
    FaultVfs::Error error = FaultVfs::Error::IoError;
    int counts[3] = {0, 0, 0};
    QStringList log;
};
State g;

// The VFS found as default at install time; being non-null also marks install() as done.
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;

// What a file is, for counting: only the database, its journal and its WAL take part.
enum class Kind { Other, Main, Journal, Wal };

const char* kindName(Kind k)
{
    switch (k) {
    case Kind::Main: return "db";
    case Kind::Journal: return "journal";
    case Kind::Wal: return "wal";
    default: return "other";
    }
}

// base must stay the first member so that the sqlite3_file* SQLite hands in can be cast to
// FaultFile*.
struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;   // the platform's file, allocated right behind this struct
    Kind kind;
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

// DiskFull gives SQLITE_FULL whatever the operation; IoError gives the operation's extended code.
// The final return is reached only for a value outside the enum.
int failureCode(FaultVfs::Op op, FaultVfs::Error e)
{
    if (e == FaultVfs::Error::DiskFull) return SQLITE_FULL;
    switch (op) {
    case FaultVfs::Op::Write: return SQLITE_IOERR_WRITE;
    case FaultVfs::Op::Sync: return SQLITE_IOERR_FSYNC;
    case FaultVfs::Op::Truncate: return SQLITE_IOERR_TRUNCATE;
    }
    return SQLITE_IOERR;
}

// Counts the operation; returns the error code when it is the one that must fail, else SQLITE_OK.
int account(sqlite3_file* f, FaultVfs::Op op, const QString& detail)
{
    const Kind k = reinterpret_cast<FaultFile*>(f)->kind;
    if (!g.counting || k == Kind::Other) return SQLITE_OK;
    // The count is raised before the armed check, so n is 1-based. After arm(Write, 3, IoError),
    // the third counted write returns SQLITE_IOERR_WRITE; the fourth passes because fired is set.
    // Files of kind Other are not counted.
    const int n = ++g.counts[int(op)];
    QString line = FaultVfs::opName(op) + QLatin1Char(' ') + QLatin1String(kindName(k));
    if (!detail.isEmpty()) line += QLatin1Char(' ') + detail;
    if (g.armed && !g.fired && op == g.op && n == g.n) {
        g.fired = true;
        g.log << line + QStringLiteral(" FAILED");
        return failureCode(op, g.error);
    }
    g.log << line;
    return SQLITE_OK;
}

// The real file's pMethods stays null when its open failed, so its xClose is skipped. Clearing
// f->pMethods marks this file closed.
int xClose(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
int xRead(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) { return realOf(f)->pMethods->xRead(realOf(f), buf, amt, off); }
int xWrite(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off)
{
    // The detail reads amount@offset, e.g. "write wal 4096@32". A failure returns before the real
    // write, so none of the bytes reach the file.
    const int rc = account(f, FaultVfs::Op::Write, QStringLiteral("%1@%2").arg(amt).arg(off));
    if (rc != SQLITE_OK) return rc;
    return realOf(f)->pMethods->xWrite(realOf(f), buf, amt, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    const int rc = account(f, FaultVfs::Op::Truncate, QString::number(size));
    if (rc != SQLITE_OK) return rc;
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    // a failed sync has still written what came before it: only the flush is refused
    // Tests never cut the power (a crash is a copy of the files, see the tests), so the flush to
    // the device is left out: it only costs time.
    (void)flags;
    return account(f, FaultVfs::Op::Sync, QString());
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int xLock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); }
int xUnlock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
int xShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** p)
{
    return realOf(f)->pMethods->xShmMap(realOf(f), pg, sz, extend, p);
}
int xShmLock(sqlite3_file* f, int off, int n, int flags) { return realOf(f)->pMethods->xShmLock(realOf(f), off, n, flags); }
void xShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int xShmUnmap(sqlite3_file* f, int del) { return realOf(f)->pMethods->xShmUnmap(realOf(f), del); }
int xFetch(sqlite3_file* f, sqlite3_int64 off, int amt, void** p)
{
    // no memory-mapped reads: every page goes through xRead, and writes can never bypass xWrite
    (void)f; (void)off; (void)amt;
    *p = nullptr;
    return SQLITE_OK;
}
// xFetch never hands out a mapping, so there is nothing to release here.
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p)
{
    (void)f; (void)off; (void)p;
    return SQLITE_OK;
}

// Version 3 makes SQLite use the shared-memory and fetch entries. The entries are positional and
// must follow the order of sqlite3_io_methods.
const sqlite3_io_methods kMethods = {
    3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl, xSectorSize,
    xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch,
};

int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* ff = reinterpret_cast<FaultFile*>(f);
    // The real object lives in the extra szOsFile bytes behind FaultFile. Its pMethods is nulled
    // first so that xClose can tell whether the real open set it.
    ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
    ff->real->pMethods = nullptr;
    ff->kind = (flags & SQLITE_OPEN_MAIN_DB) ? Kind::Main
             : (flags & SQLITE_OPEN_MAIN_JOURNAL) ? Kind::Journal
             : (flags & SQLITE_OPEN_WAL) ? Kind::Wal
                                          : Kind::Other;
    const int rc = g_real->xOpen(g_real, name, ff->real, flags, outFlags);
    // the shared-memory methods the engine asks for are the platform file's own
    f->pMethods = ff->real->pMethods ? &kMethods : nullptr;
    return rc;
}
int vDelete(sqlite3_vfs*, const char* name, int syncDir) { return g_real->xDelete(g_real, name, syncDir); }
int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int vFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return g_real->xFullPathname(g_real, name, n, out); }
void* vDlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void vDlError(sqlite3_vfs*, int n, char* msg) { g_real->xDlError(g_real, n, msg); }
void (*vDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return g_real->xDlSym(g_real, h, sym); }
void vDlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int vRandomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int vSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int vCurrentTime(sqlite3_vfs*, double* t) { return g_real->xCurrentTime(g_real, t); }
// The real VFS may lack xGetLastError; 0 is returned then.
int vGetLastError(sqlite3_vfs*, int n, char* msg) { return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, msg) : 0; }
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return g_real->xCurrentTimeInt64(g_real, t); }

// Leaves counting, armed and the target untouched; each caller sets those itself.
void reset()
{
    g.fired = false;
    g.counts[0] = g.counts[1] = g.counts[2] = 0;
    g.log.clear();
}

} // namespace

namespace FaultVfs {

void install()
{
    // A second call does nothing, so the wrapper never wraps itself.
    if (g_real) return;
    g_real = sqlite3_vfs_find(nullptr);
    std::memset(&g_vfs, 0, sizeof g_vfs);
    // Version 2 covers xCurrentTimeInt64. The version 3 system-call entries stay null from the
    // memset.
    g_vfs.iVersion = 2;
    // Leaves room for FaultFile followed by the platform's own file object, which vOpen relies on.
    g_vfs.szOsFile = int(sizeof(FaultFile)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "veldoran-fault";
    g_vfs.xOpen = vOpen;
    g_vfs.xDelete = vDelete;
    g_vfs.xAccess = vAccess;
    g_vfs.xFullPathname = vFullPathname;
    g_vfs.xDlOpen = vDlOpen;
    g_vfs.xDlError = vDlError;
    g_vfs.xDlSym = vDlSym;
    g_vfs.xDlClose = vDlClose;
    g_vfs.xRandomness = vRandomness;
    g_vfs.xSleep = vSleep;
    g_vfs.xCurrentTime = vCurrentTime;
    g_vfs.xGetLastError = vGetLastError;
    g_vfs.xCurrentTimeInt64 = vCurrentTimeInt64;
    // The final argument 1 makes this the default VFS for every later open that names none.
    sqlite3_vfs_register(&g_vfs, 1);
}

void startCounting()
{
    reset();
    g.counting = true;
    g.armed = false;
}

void arm(Op op, int n, Error error)
{
    // Counts start again here, so n counts from this call onwards.
    reset();
    g.counting = true;
    g.armed = true;
    g.op = op;
    g.n = n;
    g.error = error;
}

void disarm()
{
    // Counts, fired and log stay readable after disarming.
    g.counting = false;
    g.armed = false;
}

int count(Op op) { return g.counts[int(op)]; }
bool fired() { return g.fired; }
QStringList log() { return g.log; }

QString opName(Op op)
{
    switch (op) {
    case Op::Write: return QStringLiteral("write");
    case Op::Sync: return QStringLiteral("sync");
    case Op::Truncate: return QStringLiteral("truncate");
    }
    return QString();
}

QString errorName(Error e) { return e == Error::DiskFull ? QStringLiteral("disk full") : QStringLiteral("I/O error"); }

}
