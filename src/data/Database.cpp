#include "data/Database.h"
#include "data/PgBackend.h"
#include "platform/Regional.h"
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <sqlite3.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <mutex>
#include <system_error>
#include <vector>
#if defined(Q_OS_LINUX)
#include <sys/vfs.h>
#elif defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

QString g_failingWrite;
bool g_failingWriteArmed = false;
bool g_failingBackupRename = false;
QString g_fileSystemForTests;
quint64 g_executions = 0;

// --- Turkish text rules on code points -------------------------------------------------------

// Sort weight in Turkish alphabetical order: A B C Ç D E F G Ğ H I İ J ... O Ö ... S Ş ... U Ü ...
inline quint32 weight(char32_t folded)
{
    switch (folded) {
    case 0x00C7: return 'C' * 4 + 1;
    case 0x011E: return 'G' * 4 + 1;
    case 0x0130: return 'I' * 4 + 1;
    case 0x00D6: return 'O' * 4 + 1;
    case 0x015E: return 'S' * 4 + 1;
    case 0x00DC: return 'U' * 4 + 1;
    default: return quint32(folded) * 4;
    }
}

// Decodes UTF-8 and folds, appending to out.
void foldUtf8(const unsigned char* s, int n, std::vector<char32_t>& out)
{
    out.clear();
    out.reserve(n);
    int i = 0;
    while (i < n) {
        unsigned char b = s[i];
        char32_t cp;
        if (b < 0x80) { cp = b; i += 1; }
        else if ((b & 0xE0) == 0xC0 && i + 1 < n) { cp = ((b & 0x1F) << 6) | (s[i + 1] & 0x3F); i += 2; }
        else if ((b & 0xF0) == 0xE0 && i + 2 < n) { cp = ((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F); i += 3; }
        else if ((b & 0xF8) == 0xF0 && i + 3 < n) { cp = ((b & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F); i += 4; }
        else { cp = b; i += 1; }
        out.push_back(turkceBuyukHarf(cp));
    }
}

std::vector<char32_t> foldQString(const QString& s)
{
    std::vector<char32_t> out;
    const QByteArray u = s.toUtf8();
    foldUtf8(reinterpret_cast<const unsigned char*>(u.constData()), u.size(), out);
    return out;
}

int compareFolded(const std::vector<char32_t>& a, const std::vector<char32_t>& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const quint32 wa = weight(a[i]), wb = weight(b[i]);
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int collateTurkce(void*, int na, const void* a, int nb, const void* b)
{
    // the same bytes are the same letters: the common case when a sorted index is walked
    if (na == nb && std::memcmp(a, b, size_t(na)) == 0) return 0;
    thread_local std::vector<char32_t> fa, fb;
    foldUtf8(static_cast<const unsigned char*>(a), na, fa);
    foldUtf8(static_cast<const unsigned char*>(b), nb, fb);
    return compareFolded(fa, fb);
}

// A compiled LIKE pattern: literal runs, '%', '_' and classes.
struct LikePattern {
    enum Kind { Lit, Any, One, Class };
    struct Tok { Kind kind; char32_t c = 0; std::vector<std::pair<char32_t, char32_t>> ranges; bool negate = false; };
    std::vector<Tok> toks;
    bool simpleContains = false;      // %literal%
    std::vector<char32_t> literal;

    explicit LikePattern(const std::vector<char32_t>& p)
    {
        for (size_t i = 0; i < p.size(); ++i) {
            const char32_t c = p[i];
            if (c == '%') { if (toks.empty() || toks.back().kind != Any) toks.push_back({Any}); }
            else if (c == '_') toks.push_back({One});
            else if (c == '[') {
                size_t j = i + 1;
                Tok t{Class};
                if (j < p.size() && (p[j] == '!' || p[j] == '^')) { t.negate = true; ++j; }
                const size_t start = j;
                while (j < p.size() && (p[j] != ']' || j == start)) {
                    if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') { t.ranges.push_back({p[j], p[j + 2]}); j += 3; }
                    else { t.ranges.push_back({p[j], p[j]}); ++j; }
                }
                if (j >= p.size()) { toks.push_back({Lit, '['}); continue; }   // no closing bracket: literal
                toks.push_back(t);
                i = j;
            } else toks.push_back({Lit, c});
        }
        if (toks.size() >= 2 && toks.front().kind == Any && toks.back().kind == Any) {
            simpleContains = true;
            for (size_t k = 1; k + 1 < toks.size(); ++k) {
                if (toks[k].kind != Lit) { simpleContains = false; break; }
                literal.push_back(toks[k].c);
            }
        }
    }

    static bool classMatch(const Tok& t, char32_t c)
    {
        bool in = false;
        for (const auto& r : t.ranges) {
            if (r.first == r.second ? c == r.first : (weight(c) >= weight(r.first) && weight(c) <= weight(r.second))) { in = true; break; }
        }
        return in != t.negate;
    }

    bool match(const std::vector<char32_t>& v) const
    {
        if (simpleContains) {
            if (literal.empty()) return true;
            if (literal.size() > v.size()) return false;
            return std::search(v.begin(), v.end(), literal.begin(), literal.end()) != v.end();
        }
        return matchAt(v);
    }

    static bool matchesOne(const Tok& t, char32_t c)
    {
        return t.kind == One || (t.kind == Lit && c == t.c) || (t.kind == Class && classMatch(t, c));
    }

    // Every token but '%' takes one letter, so on a mismatch only the latest '%' needs to take
    // one more letter: no '%' before it can do better. Linear in the tokens times the letters,
    // where trying every split at every '%' grows exponentially with the number of '%'.
    bool matchAt(const std::vector<char32_t>& v) const
    {
        constexpr size_t none = size_t(-1);
        size_t ti = 0, vi = 0, anyTi = none, anyVi = 0;
        while (vi < v.size()) {
            if (ti < toks.size() && toks[ti].kind == Any) { anyTi = ti++; anyVi = vi; continue; }
            if (ti < toks.size() && matchesOne(toks[ti], v[vi])) { ++ti; ++vi; continue; }
            if (anyTi == none) return false;
            ti = anyTi + 1;
            vi = ++anyVi;
        }
        while (ti < toks.size() && toks[ti].kind == Any) ++ti;
        return ti == toks.size();
    }
};

void likeFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // tr_like(value, pattern)
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    auto* pat = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 1));
    if (!pat) {
        std::vector<char32_t> p;
        foldUtf8(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), p);
        pat = new LikePattern(p);
        sqlite3_set_auxdata(ctx, 1, pat, [](void* x) { delete static_cast<LikePattern*>(x); });
        pat = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 1));
        if (!pat) { // auxdata was dropped; match once with a temporary pattern
            LikePattern tmp(p);
            thread_local std::vector<char32_t> v;
            foldUtf8(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), v);
            sqlite3_result_int(ctx, tmp.match(v) ? 1 : 0);
            return;
        }
    }
    thread_local std::vector<char32_t> v;
    foldUtf8(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), v);
    sqlite3_result_int(ctx, pat->match(v) ? 1 : 0);
}

std::filesystem::path fsPath(const QString& p)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(p.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(p).toStdString());
#endif
}

QString engineText(sqlite3* db) { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("bellek yetersiz"); }

// What the operator reads when the engine refuses: the conditions a desk can meet get a Turkish
// sentence saying what to do, with the engine's own words kept for the technician.
QString failureText(int rc, sqlite3* db)
{
    const QString e = engineText(db);
    // only a plain busy answer comes after the busy timeout: the others come at once
    if (rc == SQLITE_BUSY_SNAPSHOT)
        return QStringLiteral("Veritabanı bu işlem hazırlanırken başka bir masada değişti; hiçbir şey kaydedilmedi. "
                              "Lütfen tekrar deneyiniz. (%1)").arg(e);
    switch (rc & 0xff) {
    case SQLITE_BUSY:
        return QStringLiteral("Veritabanı şu anda başka bir program tarafından kullanılıyor; birkaç saniye beklendi, "
                              "işlem yapılamadı ve hiçbir şey kaydedilmedi. Lütfen tekrar deneyiniz. (%1)").arg(e);
    case SQLITE_LOCKED:
        return QStringLiteral("Veritabanındaki bir tablo bu programın başka bir işlemi tarafından kilitli; hiçbir şey kaydedilmedi. "
                              "Lütfen tekrar deneyiniz. (%1)").arg(e);
    case SQLITE_FULL:
        return QStringLiteral("Diskte yer kalmadı; işlem kaydedilmedi. (%1)").arg(e);
    case SQLITE_READONLY:
        return QStringLiteral("Veritabanı dosyasına yazılamıyor (salt okunur); işlem kaydedilmedi. (%1)").arg(e);
    case SQLITE_IOERR:
        return QStringLiteral("Disk okuma/yazma hatası; işlem kaydedilmedi. (%1)").arg(e);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Veritabanı dosyası bozuk ya da bir veritabanı dosyası değil. (%1)").arg(e);
    case SQLITE_CANTOPEN:
        return QStringLiteral("Veritabanı dosyası açılamadı. (%1)").arg(e);
    default:
        return e;
    }
}

// A write whose flush failed may have left all its frames in the -wal: the program goes on
// without them, but a crash now would have the next start recover them, and a save the operator
// was told failed would be stored. Copying the committed frames into the file and emptying the
// -wal drops them for good. Emptying it must wait until no other desk reads from it; the
// operator's window waits at most a moment for that (`waitMs`), never the whole busy time.
// True when the -wal was emptied.
bool dropFailedFrames(sqlite3* db, int waitMs)
{
    int busyMs = 0;
    sqlite3_exec(db, "PRAGMA busy_timeout",
                 [](void* out, int n, char** v, char**) {
                     if (n > 0 && v[0]) *static_cast<int*>(out) = std::atoi(v[0]);
                     return 0;
                 },
                 &busyMs, nullptr);
    sqlite3_busy_timeout(db, waitMs);
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(db, busyMs);
    return rc == SQLITE_OK;
}

constexpr int kBusyWaitMs = 5000;
// how long a view may go on with values another desk has changed since (generation())
constexpr qint64 kVersionAskNs = 5'000'000;
// commits made by every connection of this program, for the others to notice at once
std::atomic<quint64> g_commitsInProgram{0};
constexpr int kCleanupWaitMs = 100;
constexpr int kCleanupRetryMs = 250;

// Which Database owns a connection: a cleanup that could not finish is retried by its owner.
std::mutex g_ownersMutex;
QHash<sqlite3*, Database*> g_owners;

} // namespace

// --- Statement -----------------------------------------------------------------------------------

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db) { prepareEmbedded(sql); }

Statement::Statement(Database* db, const QString& sql, bool keep)
{
    if (db->isServer()) {
        initServer(db, sql, keep);
        return;
    }
    m_db = db->handle();
    prepareEmbedded(sql);
}

bool Statement::writes() const { return m_pg ? m_pg->writes : !sqlite3_stmt_readonly(m_stmt); }

bool g_pgFailingWriteArmed() { return g_failingWriteArmed; }
const QString& pgFailingWrite() { return g_failingWrite; }
quint64& pgExecutions() { return g_executions; }

void Statement::prepareEmbedded(const QString& sql)
{
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, u.constData(), u.size(), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QString e = failureText(rc, m_db);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(QStringLiteral("Veritabanı komutu hazırlanamadı: %1").arg(e));
    }
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

void Statement::bind(int i, const QVariant& v)
{
    if (m_pg) return pgBind(i, v);
    int rc;
    if (!v.isValid() || v.isNull()) rc = sqlite3_bind_null(m_stmt, i);
    else {
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        case QMetaType::Long: case QMetaType::Short:
            rc = sqlite3_bind_int64(m_stmt, i, v.toLongLong()); break;
        case QMetaType::Bool: rc = sqlite3_bind_int64(m_stmt, i, v.toBool() ? 1 : 0); break;
        case QMetaType::Double: case QMetaType::Float: rc = sqlite3_bind_double(m_stmt, i, v.toDouble()); break;
        default: {
            const QByteArray u = v.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, i, u.constData(), u.size(), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK) throw DbError(engineText(m_db));
}

void Statement::bindAll(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i) bind(i + 1, values[i]);
}

namespace {
// The failing-write test seam, kept off the path of every write: a program that never arms it
// pays one flag test per step.
Q_DECL_COLD_FUNCTION Q_NEVER_INLINE void failIfArmed(sqlite3_stmt* st)
{
    if (sqlite3_stmt_readonly(st)) return;
    if (QString::fromUtf8(sqlite3_sql(st)).contains(g_failingWrite))
        throw DbError(QStringLiteral("disk I/O error (yazma başarısız)"));
}
} // namespace

bool Statement::step()
{
    if (m_pg) return pgStep();
    if (Q_UNLIKELY(g_failingWriteArmed)) failIfArmed(m_stmt);
    if (!sqlite3_stmt_busy(m_stmt)) ++g_executions;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const QString e = engineText(m_db);
    const QString text = failureText(rc, m_db);
    sqlite3_reset(m_stmt);
    if (((rc & 0xff) == SQLITE_IOERR || (rc & 0xff) == SQLITE_FULL) && sqlite3_get_autocommit(m_db)
        && !dropFailedFrames(m_db, kCleanupWaitMs)) {
        std::lock_guard<std::mutex> l(g_ownersMutex);
        if (Database* owner = g_owners.value(m_db)) owner->dropFailedFramesLater();
    }
    if (rc == SQLITE_CONSTRAINT || (rc & 0xff) == SQLITE_CONSTRAINT) {
        if (e.contains(QLatin1String("length(")))
            throw DbError(QStringLiteral("Alana girilen değer çok uzun (%1).").arg(e));
        throw DbError(QStringLiteral("Kayıt kuralına uymayan değer: %1").arg(e));
    }
    throw DbError(text);
}

void Statement::reset()
{
    if (m_pg) return pgReset();
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}
quint64 Statement::executions() { return g_executions; }
int Statement::columnCount() const { return m_pg ? pgColumnCount() : sqlite3_column_count(m_stmt); }
qint64 Statement::integer(int c) const { return m_pg ? pgValue(c).toLongLong() : sqlite3_column_int64(m_stmt, c); }
double Statement::real(int c) const { return m_pg ? pgValue(c).toDouble() : sqlite3_column_double(m_stmt, c); }
bool Statement::isNull(int c) const { return m_pg ? pgIsNull(c) : sqlite3_column_type(m_stmt, c) == SQLITE_NULL; }
QString Statement::columnName(int c) const { return m_pg ? pgColumnName(c) : QString::fromUtf8(sqlite3_column_name(m_stmt, c)); }
QString Statement::text(int c) const
{
    if (m_pg) return pgIsNull(c) ? QString() : pgValue(c).toString();
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, c)) : QString();
}
bool Statement::utf8(int c, QByteArrayView* out) const
{
    if (m_pg) return false;
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
    *out = p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, c)) : QByteArrayView();
    return true;
}
QVariant Statement::value(int c) const
{
    if (m_pg) return pgValue(c);
    switch (sqlite3_column_type(m_stmt, c)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(m_stmt, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, c));
    default: return QVariant(text(c));
    }
}

// --- Database ------------------------------------------------------------------------------------

Database::Database() = default;

Database::~Database()
{
    if (m_pgc) {
        m_retryContext.reset();
        for (RollbackListener* l : m_listeners) l->m_listenedDb = nullptr;
        m_statements.clear();
        return;
    }
    {
        std::lock_guard<std::mutex> l(g_ownersMutex);
        g_owners.remove(m_db);
    }
    m_retryContext.reset();
    for (RollbackListener* l : m_listeners) l->m_listenedDb = nullptr;
    m_statements.clear();
    sqlite3_finalize(m_dataVersion);
    if (m_db) sqlite3_close_v2(m_db);
}

// A statement left stepping holds a read of an older state of the file: a write transaction begun
// on it could not take the write lock once another desk has committed, and would fail at once
// instead of waiting its turn. Kept statements nobody holds are put back to rest first.
void Database::endOpenReads()
{
    if (m_pgc) return;   // the server's rows are read whole: nothing holds a read
    for (auto it = m_statements.cbegin(); it != m_statements.cend(); ++it) {
        const auto& c = it.value();
        if (!c->inUse && c->st && sqlite3_stmt_busy(c->st->handle())) c->st->reset();
    }
}

QStringList Database::openReadTexts() const
{
    QStringList texts;
    if (m_pgc) return texts;
    for (sqlite3_stmt* s = sqlite3_next_stmt(m_db, nullptr); s; s = sqlite3_next_stmt(m_db, s))
        if (sqlite3_stmt_busy(s)) texts << QString::fromUtf8(sqlite3_sql(s)).left(200);
    return texts;
}

int Database::openReads() const
{
    if (m_pgc) return 0;
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(m_db, nullptr); s; s = sqlite3_next_stmt(m_db, s))
        if (sqlite3_stmt_busy(s)) ++n;
    return n;
}

PreparedStatement::~PreparedStatement()
{
    if (m_st) m_st->reset();
    if (m_inUse) *m_inUse = false;
}

PreparedStatement Database::prepared(const QString& sql)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end() && it.value()->inUse) {
        // the cached one is being read by an outer caller: this run gets its own
        return PreparedStatement(std::make_shared<Statement>(this, sql), nullptr, nullptr);
    }
    if (it == m_statements.end()) {
        if (m_statements.size() > 200) {
            // make room, but never under a statement somebody holds
            for (auto e = m_statements.begin(); e != m_statements.end();)
                e = e.value()->inUse ? std::next(e) : m_statements.erase(e);
        }
        auto c = std::make_shared<Cached>();
        c->st = std::make_shared<Statement>(this, sql, true);
        it = m_statements.insert(sql, c);
    }
    std::shared_ptr<Cached> c = it.value();
    c->st->reset();
    c->inUse = true;
    return PreparedStatement(c->st, c, &c->inUse);
}

void Database::refreshPlannerStatistics()
{
    // Without statistics the planner takes any equality on a leading index column as narrow,
    // e.g. "Teslimat=0 and Hazir=0", which holds nearly every receipt. Tables of some size are
    // sampled again whenever their size has changed much since they were last sampled.
    constexpr qint64 kSmall = 1000;
    if (m_pgc) return;   // the server keeps its own statistics
    try {
        bool haveStats = false;
        {
            Statement st(m_db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='sqlite_stat1'"));
            haveStats = st.step();
        }
        QStringList stale;
        for (const auto& t : Schema::tables()) {
            if (t.indexes.isEmpty()) continue;
            qint64 rows = 0;
            {
                Statement st(m_db, QStringLiteral("SELECT ifnull(max(rowid),0) FROM \"%1\"").arg(t.name));
                if (st.step()) rows = st.integer(0);
            }
            if (rows < kSmall) continue;
            qint64 sampled = -1;
            int sampledIndexes = 0;
            if (haveStats) {
                Statement st(m_db, QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE tbl=? AND idx IS NOT NULL"));
                st.bindAll({t.name});
                while (st.step()) {
                    sampled = st.text(0).section(QLatin1Char(' '), 0, 0).toLongLong();
                    ++sampledIndexes;
                }
            }
            // an index added since the last sampling has no figures: the planner would guess
            if (sampledIndexes < t.indexes.size() || sampled <= 0 || rows > sampled * 2 || rows * 2 < sampled) stale << t.name;
        }
        if (stale.isEmpty()) return;
        exec(QStringLiteral("PRAGMA analysis_limit=1000"));
        for (const QString& t : stale) exec(QStringLiteral("ANALYZE \"%1\"").arg(t));
    } catch (const DbError&) {
        // statistics only speed the planner up; a file that cannot take them still works
    }
}

qint64 Database::dataVersion()
{
    // asked on every read of a view's values: kept prepared, and not counted among the
    // statements an operation costs (it reads no table)
    if (!m_dataVersion && sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &m_dataVersion, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_dataVersion);
        m_dataVersion = nullptr;
        return -1;
    }
    const qint64 v = sqlite3_step(m_dataVersion) == SQLITE_ROW ? sqlite3_column_int64(m_dataVersion, 0) : -1;
    sqlite3_reset(m_dataVersion);
    return v;
}

void Database::dropStaleMemos()
{
    const quint64 gen = generation();
    if (m_countsGen != gen || m_counts.size() > 64 || m_keyLists.size() > 16) {
        m_counts.clear();
        m_keyLists.clear();
        m_countsGen = gen;
    }
}

bool Database::rememberedCount(const QString& key, qint64& n)
{
    if (m_counts.isEmpty()) return false;
    dropStaleMemos();
    auto it = m_counts.constFind(key);
    if (it == m_counts.constEnd()) return false;
    n = *it;
    return true;
}

void Database::rememberCount(const QString& key, qint64 n)
{
    dropStaleMemos();
    m_counts.insert(key, n);
}

bool Database::rememberedKeys(const QString& key, RememberedKeys& out)
{
    if (m_keyLists.isEmpty()) return false;
    dropStaleMemos();
    auto it = m_keyLists.constFind(key);
    if (it == m_keyLists.constEnd()) return false;
    out = *it;
    return true;
}

void Database::rememberKeys(const QString& key, RememberedKeys rows)
{
    dropStaleMemos();
    m_keyLists.insert(key, std::move(rows));
}

quint64 Database::generation()
{
    if (m_pgc) {
        serverPoll();
        return m_generation + m_pgc->writes;
    }
    // Writes through any statement of this connection count, not only those through exec(); the
    // file's data version moves when another connection commits. Asking the file is a read of
    // its shared index, too dear for every value a view reads (a report or an export reads
    // hundreds of thousands): it is asked again once another connection of this program has
    // committed, and otherwise at most every few milliseconds, so another desk's commit is
    // seen that much later at most.
    const quint64 commits = g_commitsInProgram.load(std::memory_order_acquire);
    if (commits != m_versionAskedAtCommits || !m_versionAsked.isValid() || m_versionAsked.nsecsElapsed() >= kVersionAskNs) {
        m_versionAskedAtCommits = commits;
        m_versionAsked.start();
        const qint64 dv = dataVersion();
        if (dv != m_seenDataVersion) {
            if (m_seenDataVersion >= 0) ++m_externalChanges;
            m_seenDataVersion = dv;
            ++m_generation;
        }
    }
    return m_generation + quint64(sqlite3_total_changes64(m_db));
}

quint64 Database::externalChanges()
{
    generation();
    return m_externalChanges;
}

quint64 Database::generationFor(const QStringList& tables)
{
    quint64 g = 0, e = 0;
    changeCounts(&g, &e, tables);
    return g;
}

void Database::changeCounts(quint64* generationNow, quint64* externalNow, const QStringList& tables)
{
    *generationNow = generation();
    *externalNow = m_externalChanges;
    if (!m_pgc || tables.isEmpty()) return;
    // a named notice counts once for each of these tables it names, and not at all otherwise
    quint64 touched = 0;
    for (const QString& t : tables) touched += m_externalByTable.value(t.toLower());
    *generationNow = *generationNow - m_namedExternal + touched;
    *externalNow = *externalNow - m_namedExternal + touched;
}

RollbackListener::~RollbackListener()
{
    if (!m_listenedDb) return;
    auto& v = m_listenedDb->m_listeners;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void RollbackListener::listenTo(Database* db)
{
    if (m_listenedDb == db) return;
    if (m_listenedDb) {
        auto& v = m_listenedDb->m_listeners;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    m_listenedDb = db;
    if (db) db->m_listeners.push_back(this);
}

void Database::tellRolledBack()
{
    // a listener may open or close other listeners while it is told: walk a copy and skip the gone
    const std::vector<RollbackListener*> all = m_listeners;
    for (RollbackListener* l : all) {
        if (std::find(m_listeners.begin(), m_listeners.end(), l) == m_listeners.end()) continue;
        try { l->rolledBack(); } catch (...) {}
    }
}

void Database::registerFunctions(sqlite3* db)
{
    sqlite3_create_collation(db, "TURKCE", SQLITE_UTF8, nullptr, collateTurkce);
    sqlite3_create_function(db, "tr_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunc, nullptr, nullptr);
}

QString Database::defaultPath()
{
    const QByteArray env = qgetenv("VELDORAN_VERITABANI");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
#ifdef Q_OS_WIN
    // the user's own local application data: writable without an administrator, kept out of a
    // roaming profile (a season's database is large), beside the user's own settings in the
    // registry. C:\ZEMRAVELDORAN\veritabani.mdb is the old program's Access file: never ours.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/ZEMRAVELDORAN/veritabani.db");
#else
    return QDir::homePath() + QStringLiteral("/ZEMRAVELDORAN/veritabani.mdb");
#endif
}

QString Database::legacyAccessPath() { return QStringLiteral("C:/ZEMRAVELDORAN/veritabani.mdb"); }

bool Database::isAccessFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // a Jet or ACE database names its engine at byte 4 of its first page
    const QByteArray head = f.read(32);
    return head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
}

namespace {

// The declared type a column of this kind has in the program's own files.
QString storedType(ColType t)
{
    switch (t) {
    case ColType::Text: case ColType::Memo: case ColType::DateTime: return QStringLiteral("TEXT");
    default: return QStringLiteral("INTEGER");
    }
}

// Why the file is not the program's database, or empty when every table has exactly the
// program's columns (by name and declared type, in any order).
QString foreignLayout(Database* d, qint64 version)
{
    for (const auto& t : Schema::tables()) {
        Statement st(d->handle(), QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
        st.bind(1, t.name);
        QHash<QString, QString> present;
        while (st.step()) present.insert(st.text(0).toUpper(), st.text(1).toUpper());
        // a table of a later layout is made by the upgrade on open
        if (present.isEmpty() && t.since > version) continue;
        if (present.isEmpty())
            return QStringLiteral("'%1' tablosu yok").arg(t.name);
        for (const auto& c : t.columns) {
            auto it = present.find(c.name.toUpper());
            if (it == present.end())
                return QStringLiteral("'%1' tablosunda '%2' sütunu yok").arg(t.name, c.name);
            if (*it != storedType(c.type))
                return QStringLiteral("'%1' tablosunun '%2' sütunu farklı türde (%3)").arg(t.name, c.name, *it);
            present.erase(it);
        }
        if (!present.isEmpty())
            return QStringLiteral("'%1' tablosunda programın tanımadığı sütun var: %2").arg(t.name, present.keys().join(QStringLiteral(", ")));
    }
    return QString();
}

bool writableFolder(const QString& file)
{
    return QFileInfo(QFileInfo(file).absolutePath()).isWritable();
}

} // namespace

std::unique_ptr<Database> Database::open(const QString& path)
{
    if (isServerLocation(path)) return openServer(path.trimmed());
    std::unique_ptr<Database> d(new Database);
    d->m_path = path;
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo fi(path);
    if (!fi.isFile())
        throw DbError(QStringLiteral("Veritabanı dosyası bulunamadı: %1").arg(shown));
    if (isAccessFile(path))
        throw DbError(QStringLiteral("Veritabanı açılamadı: %1 eski programın Microsoft Access (Jet) veritabanı dosyasıdır. "
                                     "Bu program o dosyayı açmaz, değiştirmez ve taşımaz; içindeki kayıtlar bu sürümle "
                                     "okunamıyor.").arg(shown));
    // A file the program can't write would open read-only and fail at the first save, after the
    // operator typed it all; the engine would also leave its side files beside it.
    if (!fi.isWritable())
        throw DbError(QStringLiteral("Veritabanı dosyasına yazılamıyor (salt okunur): %1. "
                                     "Dosyanın yazma iznini kontrol ediniz; program kapatılıyor.").arg(shown));
    if (!writableFolder(path))
        throw DbError(QStringLiteral("Veritabanının bulunduğu klasöre yazılamıyor: %1. "
                                     "Klasörün yazma iznini kontrol ediniz; program kapatılıyor.").arg(QDir::toNativeSeparators(fi.absolutePath())));
    const QString fs = fileSystemName(fi.absolutePath());
    if (isNetworkFileSystem(fs))
        throw DbError(QStringLiteral("Veritabanı bir ağ klasöründe duruyor (%1): %2. Ağ klasöründeki bir veritabanını "
                                     "birden çok bilgisayar kullanırsa dosya bozulabilir; aynı dosyayı yalnızca aynı "
                                     "bilgisayardaki masalar birlikte kullanabilir. Farklı bilgisayarlardaki masalar "
                                     "birlikte çalışacaksa bir PostgreSQL sunucusu kurulmalı ve her masa programın "
                                     "\"Sunucu\" ayarıyla bu sunucuya bağlanmalıdır. Veritabanını bu bilgisayarın "
                                     "kendi diskine taşıyınız; program kapatılıyor.").arg(fs.toUpper(), shown));
    const QByteArray u = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(u.constData(), &d->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(QStringLiteral("Veritabanı açılamadı: %1 (%2)").arg(failureText(rc, d->m_db), shown));
    sqlite3_extended_result_codes(d->m_db, 1);
    // another desk writing the same file is waited for this long before the operator is told;
    // from the very first read, which may meet a desk that is just writing
    sqlite3_busy_timeout(d->m_db, kBusyWaitMs);
    {
        std::lock_guard<std::mutex> l(g_ownersMutex);
        g_owners.insert(d->m_db, d.get());
    }
    if (sqlite3_db_readonly(d->m_db, "main") == 1)
        throw DbError(QStringLiteral("Veritabanı dosyasına yazılamıyor (salt okunur): %1. "
                                     "Dosyanın yazma iznini kontrol ediniz; program kapatılıyor.").arg(shown));
    registerFunctions(d->m_db);
    // Nothing is written before the file is known to be ours: the layout version first, then
    // every table and column.
    qint64 version = 0;
    QString foreign;
    try {
        Statement st(d->m_db, QStringLiteral("PRAGMA user_version"));
        if (st.step()) version = st.integer(0);
        if (version >= 1 && version <= Schema::version()) foreign = foreignLayout(d.get(), version);
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("Veritabanı açılamadı: %1 (%2)").arg(e.text(), shown), e.details());
    }
    // a newer program's file may hold what this one would misread or break
    if (version > Schema::version())
        throw DbError(QStringLiteral("Veritabanı açılamadı: dosya programın daha yeni bir sürümüyle oluşturulmuş "
                                     "(veritabanı sürümü %1, bu program en çok %2 sürümünü açabilir). Lütfen programı güncelleyiniz. (%3)")
                          .arg(version).arg(Schema::version()).arg(shown));
    if (version < 1)
        throw DbError(QStringLiteral("Veritabanı açılamadı: dosya bu programın veritabanı değil (sürüm bilgisi yok) (%1)").arg(shown));
    if (!foreign.isEmpty())
        throw DbError(QStringLiteral("Veritabanı açılamadı: %1, dosya bu programın veritabanı değil (%2)").arg(foreign, shown));

    d->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    d->exec(QStringLiteral("PRAGMA synchronous=FULL"));
    d->exec(QStringLiteral("PRAGMA cache_size=-16000"));
    if (version < Schema::version()) {
        // an older layout differs only in missing tables and indexes: add them, then mark the
        // file current, all in one transaction
        try {
            Transaction t(d.get());
            for (const QString& s : Schema::upgradeStatements(int(version))) d->exec(s);
            for (const QString& s : Schema::indexStatements()) d->exec(s);
            d->exec(QStringLiteral("PRAGMA user_version = %1").arg(Schema::version()));
            t.commit();
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("Veritabanı güncellenemedi: %1 (%2)").arg(e.text(), shown), e.details());
        }
    }
    d->ensureUniqueIndexes();
    d->refreshPlannerStatistics();
    return d;
}

void Database::ensureUniqueIndexes()
{
    if (m_pgc) return;
    const QStringList wanted = Schema::uniqueIndexStatements();
    const QStringList replaced = Schema::replacedIndexStatements();
    for (int i = 0; i < wanted.size(); ++i) {
        // the name sits between the first pair of quotes
        const QString name = wanted[i].section(QLatin1Char('"'), 1, 1);
        if (scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND name=?1"), {name}).toLongLong() > 0)
            continue;
        try {
            Transaction t(this);
            exec(wanted[i]);
            if (i < replaced.size()) exec(replaced[i]);
            t.commit();
        } catch (const DbError&) {
            // rows stored twice by an older version: the program still opens (each new number is
            // drawn under the write lock), and the check tool lists them for the technician
        }
    }
}

void Database::create(const QString& path)
{
    if (isServerLocation(path)) return createServer(path.trimmed());
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("Dosya zaten var, üzerine yazılmadı: %1").arg(QDir::toNativeSeparators(path)));
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    const QByteArray u = QFile::encodeName(path);
    if (sqlite3_open_v2(u.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr) != SQLITE_OK) {
        const QString e = engineText(db);
        sqlite3_close_v2(db);
        throw DbError(QStringLiteral("Veritabanı oluşturulamadı: %1").arg(e));
    }
    registerFunctions(db);
    QString err;
    auto run = [&](const QString& sql) {
        char* msg = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
            err = QString::fromUtf8(msg ? msg : "?");
            sqlite3_free(msg);
            return false;
        }
        return true;
    };
    bool ok = run(QStringLiteral("PRAGMA journal_mode=WAL")) && run(QStringLiteral("BEGIN"));
    for (const QString& s : Schema::createStatements()) {
        if (!ok) break;
        ok = run(s);
    }
    ok = ok && run(QStringLiteral("COMMIT"));
    sqlite3_close_v2(db);
    if (!ok) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        throw DbError(QStringLiteral("Veritabanı oluşturulamadı: %1").arg(err));
    }
}

std::unique_ptr<Database> Database::createAndOpen(const QString& path)
{
    create(path);
    return open(path);
}

qint64 Database::exec(const QString& sql, const QVariantList& params)
{
    // transaction control is never kept prepared: it must not hold a statement open
    const bool control = sql.startsWith(QLatin1String("BEGIN")) || sql == QLatin1String("COMMIT") || sql.startsWith(QLatin1String("PRAGMA"));
    if (control && m_pgc) {
        if (sql.startsWith(QLatin1String("PRAGMA"))) return 0;   // the embedded engine's own settings
        throw DbError(QStringLiteral("İşlem komutları sunucuda begin/commit ile verilir."));
    }
    if (control) {
        Statement st(m_db, sql);
        st.bindAll(params);
        while (st.step()) {}
        return 0;
    }
    PreparedStatement st = prepared(sql);
    st.bindAll(params);
    const bool writes = st->writes();
    try {
        while (st.step()) {}
    } catch (...) {
        st.reset();
        if (writes) ++m_generation;
        throw;
    }
    const qint64 changed = m_pgc ? st->pgChanges() : 0;
    st.reset();
    if (!writes) return 0;
    ++m_generation;
    if (!m_pgc && m_depth == 0) g_commitsInProgram.fetch_add(1, std::memory_order_release);
    return m_pgc ? changed : sqlite3_changes64(m_db);
}

QVariant Database::scalar(const QString& sql, const QVariantList& params)
{
    PreparedStatement st = prepared(sql);
    st.bindAll(params);
    QVariant v;
    if (st.step()) v = st.value(0);
    st.reset();
    return v;
}

qint64 Database::lastInsertId() const { return m_pgc ? m_pgc->lastInsertId : sqlite3_last_insert_rowid(m_db); }

void Database::begin()
{
    if (m_depth == 0 && m_pgc) {
        serverBegin();
        m_rollbackOnly = false;
    } else if (m_depth == 0) {
        endOpenReads();
        try {
            exec(QStringLiteral("BEGIN IMMEDIATE"));
        } catch (const DbError& e) {
            // The engine does not wait for the write lock while this connection still reads
            // (waiting could deadlock two desks): the reads a caller still holds are named for
            // the technician.
            const QStringList held = openReadTexts();
            if (held.isEmpty()) throw;
            throw DbError(e.text(), QStringLiteral("Yazma kilidi istenirken açık kalan okumalar: ") + held.join(QStringLiteral(" | ")));
        }
        m_rollbackOnly = false;
    }
    ++m_depth;
}

void Database::commit()
{
    if (m_depth <= 0) throw DbError(QStringLiteral("Açık bir işlem yok."));
    if (m_depth == 1) {
        if (m_rollbackOnly) {
            rollback();
            throw DbError(QStringLiteral("İşlem geri alındı."));
        }
        try {
            if (m_pgc) serverCommit();
            else {
                exec(QStringLiteral("COMMIT"));
                g_commitsInProgram.fetch_add(1, std::memory_order_release);
            }
        } catch (...) {
            // the caller rolls back; until then the frames written for this commit sit in the -wal
            m_commitFailed = true;
            throw;
        }
    }
    --m_depth;
}

void Database::rollback()
{
    if (m_depth <= 0) return;
    if (m_depth == 1 && m_pgc) {
        m_depth = 0;
        m_commitFailed = false;
        serverRollback();
        ++m_generation;
        tellRolledBack();
        return;
    }
    if (m_depth == 1) {
        m_depth = 0;
        char* msg = nullptr;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, &msg);
        sqlite3_free(msg);
        if (m_commitFailed) {
            m_commitFailed = false;
            if (!dropFailedFrames(m_db, kCleanupWaitMs)) dropFailedFramesLater();
        }
        ++m_generation;
        tellRolledBack();
        return;
    }
    m_rollbackOnly = true;   // an inner failure dooms the outer transaction
    --m_depth;
}

void Database::dropFailedFramesLater()
{
    // another desk is reading: try again from the event loop, each time without waiting
    QCoreApplication* app = QCoreApplication::instance();
    if (m_dropPending || !app) return;
    if (!m_retryContext) m_retryContext = std::make_unique<QObject>();   // the timers die with the connection
    m_dropPending = true;
    QTimer::singleShot(kCleanupRetryMs, m_retryContext.get(), [this] {
        m_dropPending = false;
        if (!sqlite3_get_autocommit(m_db) || !dropFailedFrames(m_db, 0)) dropFailedFramesLater();
    });
}

void Database::backupTo(const QString& targetPath)
{
    if (m_pgc)
        throw DbError(QStringLiteral("Veritabanı sunucuda duruyor: yedeği sunucuda alınır (pg_dump ya da sunucunun yedekleme "
                                     "düzeni). Bu masadan dosyaya yedek alınmaz; hiçbir şey değiştirilmedi."));
    // a copy made over the open database (or its -wal or -shm) would put another file under the
    // connections that have it open
    const QString live = QFileInfo(m_path).absoluteFilePath(), target = QFileInfo(targetPath).absoluteFilePath();
    const QString liveReal = QFileInfo(m_path).canonicalFilePath(), targetReal = QFileInfo(targetPath).canonicalFilePath();
    for (const QString& own : {live, live + QStringLiteral("-wal"), live + QStringLiteral("-shm"), live + QStringLiteral("-journal")})
        if (target == own || (!targetReal.isEmpty() && !liveReal.isEmpty() && targetReal == QFileInfo(own).canonicalFilePath()))
            throw DbError(QStringLiteral("Yedek, açık olan veritabanının üzerine yazılamaz; başka bir ad seçiniz. Hiçbir şey değiştirilmedi."));
    const QString tmp = targetPath + QStringLiteral(".yedek-tmp");
    QFile::remove(tmp);
    sqlite3* dst = nullptr;
    const QByteArray u = QFile::encodeName(tmp);
    if (sqlite3_open_v2(u.constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const QString e = engineText(dst);
        sqlite3_close_v2(dst);
        QFile::remove(tmp);
        throw DbError(e);
    }
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", m_db, "main");
    if (!b) {
        const QString e = engineText(dst);
        sqlite3_close_v2(dst);
        QFile::remove(tmp);
        throw DbError(e);
    }
    int rc;
    do {
        rc = sqlite3_backup_step(b, -1);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    const bool ok = rc == SQLITE_DONE;
    // the copy is a single self-contained file
    if (ok) sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    const QString e = engineText(dst);
    sqlite3_close_v2(dst);
    if (!ok) {
        QFile::remove(tmp);
        throw DbError(e);
    }
    // one step from the new copy to the target: the old backup stays until the new one is in place
    std::error_code ec;
    if (g_failingBackupRename) ec = std::make_error_code(std::errc::permission_denied);
    else std::filesystem::rename(fsPath(tmp), fsPath(targetPath), ec);
    if (ec) {
        QFile::remove(tmp);
        throw DbError(QStringLiteral("Yedek dosyası yazılamadı, önceki yedek yerinde duruyor: %1 (%2)")
                          .arg(QDir::toNativeSeparators(targetPath), QString::fromLocal8Bit(ec.message().c_str())));
    }
}

QString Database::fileSystemName(const QString& folder)
{
    if (!g_fileSystemForTests.isEmpty()) return g_fileSystemForTests;
#if defined(Q_OS_LINUX)
    struct statfs st;
    if (::statfs(QFile::encodeName(folder).constData(), &st) != 0) return QString();
    static const struct { quint64 magic; const char* name; } known[] = {
        {0x6969, "nfs"}, {0x517B, "smb"}, {0xFF534D42, "cifs"}, {0xFE534D42, "smb2"}, {0x65735546, "fuse"},
        {0x564C, "ncp"}, {0x5346414F, "afs"}, {0x73757245, "coda"}, {0x00C36400, "ceph"}, {0x01021997, "9p"},
        {0xEF53, "ext4"}, {0x01021994, "tmpfs"}, {0x9123683E, "btrfs"}, {0x58465342, "xfs"},
        {0x794C7630, "overlay"}, {0x4D44, "vfat"}, {0x5346544E, "ntfs"}, {0x2011BAB0, "exfat"}, {0xF2F52010, "f2fs"},
    };
    const quint64 magic = quint64(quint32(st.f_type));
    for (const auto& k : known)
        if (k.magic == magic) return QString::fromLatin1(k.name);
    return QStringLiteral("0x%1").arg(magic, 0, 16);
#elif defined(Q_OS_WIN)
    const QString native = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
    if (native.startsWith(QLatin1String("\\\\"))) return QStringLiteral("smb");
    const QString root = native.left(3);   // "C:\"
    if (GetDriveTypeW(reinterpret_cast<const wchar_t*>(root.utf16())) == DRIVE_REMOTE) return QStringLiteral("smb");
    return QStringLiteral("local");
#else
    Q_UNUSED(folder);
    return QString();
#endif
}

bool Database::isNetworkFileSystem(const QString& name)
{
    static const QStringList network{QStringLiteral("nfs"), QStringLiteral("smb"), QStringLiteral("cifs"), QStringLiteral("smb2"),
                                     QStringLiteral("fuse"), QStringLiteral("ncp"), QStringLiteral("afs"), QStringLiteral("coda"),
                                     QStringLiteral("ceph"), QStringLiteral("9p")};
    return network.contains(name, Qt::CaseInsensitive);
}

void Database::setFileSystemNameForTests(const QString& name) { g_fileSystemForTests = name; }

void Database::setFailingWrite(const QString& fragment)
{
    g_failingWrite = fragment;
    g_failingWriteArmed = !fragment.isEmpty();
}
void Database::setFailingBackupRename(bool on) { g_failingBackupRename = on; }

// Written and read by hand: the general date formatter and parser cost many times more.
namespace StoredMoment {
QString text(const QDateTime& at)
{
    if (!at.isValid()) return QString();
    const QDate d = at.date();
    const QTime t = at.time();
    if (d.year() < 1 || d.year() > 9999) return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString stored(19, Qt::Uninitialized);
    QChar* out = stored.data();
    const auto put = [&](int pos, int value, int width) {
        for (int k = width - 1; k >= 0; --k, value /= 10) out[pos + k] = QChar(u'0' + value % 10);
    };
    put(0, d.year(), 4);
    out[4] = u'-';
    put(5, d.month(), 2);
    out[7] = u'-';
    put(8, d.day(), 2);
    out[10] = u' ';
    put(11, t.hour(), 2);
    out[13] = u':';
    put(14, t.minute(), 2);
    out[16] = u':';
    put(17, t.second(), 2);
    return stored;
}

QDateTime parse(const QString& text)
{
    const auto digits = [&](int from, int len, int* out) {
        int v = 0;
        for (int k = from; k < from + len; ++k) {
            const char16_t c = text[k].unicode();
            if (c < u'0' || c > u'9') return false;
            v = v * 10 + (c - u'0');
        }
        *out = v;
        return true;
    };
    int y, mo, d, h, mi, sec;
    // a longer text (fractions of a second from another program) is read by its first 19
    // characters; the ISO 'T' between day and time is taken as the blank
    if (text.size() >= 19 && text[4] == u'-' && text[7] == u'-' && (text[10] == u' ' || text[10] == u'T') && text[13] == u':' && text[16] == u':'
        && digits(0, 4, &y) && digits(5, 2, &mo) && digits(8, 2, &d) && digits(11, 2, &h) && digits(14, 2, &mi)
        && digits(17, 2, &sec)) {
        const QDate day(y, mo, d);
        const QTime time(h, mi, sec);
        if (day.isValid() && time.isValid()) return QDateTime(day, time);
    }
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace StoredMoment

namespace PgSql {
QString foldedMatch(const QString& expr)
{
    // Under the database's own collation, not the columns' byte order: the regular expression
    // then sorts letters into word and non-word characters as the letter-triple index does
    // (under "C" a Ç is no letter to it, and the index would miss names that hold one). The
    // expression only uses literal letters, '.' and ranges, which match alike under both.
    return QStringLiteral("(tr_fold(%1) COLLATE \"default\" ~ ?)").arg(expr);
}

QString likeRegex(const QString& pattern)
{
    auto esc = [](char32_t c, bool inClass) {
        static const QString outside = QStringLiteral("\\^$.|?*+()[]{}");
        static const QString inside = QStringLiteral("\\]^-[");
        const QString ch = QString::fromUcs4(&c, 1);
        return ((inClass ? inside : outside).contains(ch) ? QStringLiteral("\\") : QString()) + ch;
    };
    static const char32_t turkish[] = {0x00C7, 0x011E, 0x0130, 0x00D6, 0x015E, 0x00DC};
    const LikePattern p(foldQString(pattern));
    QString r = QStringLiteral("^");
    for (const auto& t : p.toks) {
        switch (t.kind) {
        case LikePattern::Any: r += QStringLiteral(".*"); break;
        case LikePattern::One: r += QLatin1Char('.'); break;
        case LikePattern::Lit: r += esc(t.c, false); break;
        case LikePattern::Class: {
            // a range runs in Turkish letter order: Ç lies between C and D, not at its code point
            std::vector<std::pair<char32_t, char32_t>> spans;
            for (const auto& rg : t.ranges) {
                if (rg.first == rg.second) { spans.push_back(rg); continue; }
                const quint32 wa = weight(rg.first), wb = weight(rg.second);
                if (wa > wb) continue;
                char32_t lo = char32_t((wa + 3) / 4), hi = char32_t(wb / 4);
                for (char32_t tl : turkish)
                    if (weight(tl) >= wa && weight(tl) <= wb) spans.push_back({tl, tl});
                // the plain letters of the span, without the Turkish ones' code points
                std::vector<char32_t> cuts;
                for (char32_t tl : turkish)
                    if (tl >= lo && tl <= hi) cuts.push_back(tl);
                std::sort(cuts.begin(), cuts.end());
                for (char32_t cut : cuts) {
                    if (cut > lo) spans.push_back({lo, cut - 1});
                    lo = cut + 1;
                }
                if (lo <= hi) spans.push_back({lo, hi});
            }
            if (spans.empty()) { r += t.negate ? QStringLiteral(".") : QStringLiteral("(?!.)."); break; }
            r += t.negate ? QStringLiteral("[^") : QStringLiteral("[");
            for (const auto& sp : spans)
                r += sp.first == sp.second ? esc(sp.first, true) : esc(sp.first, true) + QLatin1Char('-') + esc(sp.second, true);
            r += QLatin1Char(']');
            break;
        }
        }
    }
    return r + QLatin1Char('$');
}
} // namespace PgSql

namespace TextRules {
QString fold(const QString& s) { return TurkceBuyukHarf(s); }
int compare(const QString& a, const QString& b) { return compareFolded(foldQString(a), foldQString(b)); }
bool like(const QString& value, const QString& pattern)
{
    LikePattern p(foldQString(pattern));
    return p.match(foldQString(value));
}
}
