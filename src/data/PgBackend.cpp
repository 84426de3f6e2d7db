// The PostgreSQL back end: the same engine contract as the embedded file, on a server that
// several desks share. SQL is written once, as the embedded engine takes it; here it is carried
// over (parameters numbered, schema names quoted as the server stores them, the row key named)
// and the Turkish text rules run as the server functions tr_fold, tr_key and regular
// expressions made from LIKE patterns.
#include "data/PgBackend.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/Settings.h"
#include "platform/Regional.h"
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QVarLengthArray>
#include <libpq-fe.h>
#include <cstring>
#include <mutex>

namespace {

constexpr qint64 kWriteLock = 0x56454C44;     // the advisory lock every posting takes first
const char* const kChannel = "veldoran_degisim";
std::function<QString(const QString&)> g_prompt;

QString asciiLower(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    return out;
}

struct Names {
    QSet<QString> all;                       // tables and columns, ASCII-lowered
    QHash<QString, QString> keyOf;           // table -> its auto-number column, lowered
    QSet<QString> tables;
};

const Names& names()
{
    static const Names n = [] {
        Names r;
        for (const TableInfo& t : Schema::tables()) {
            const QString tl = asciiLower(t.name);
            r.all.insert(tl);
            r.tables.insert(tl);
            if (!t.keyColumn().isEmpty()) r.keyOf.insert(tl, asciiLower(t.keyColumn()));
            for (const ColumnInfo& c : t.columns) r.all.insert(asciiLower(c.name));
        }
        return r;
    }();
    return n;
}

bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
bool identPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

QString quotedName(const QString& lowered) { return QLatin1Char('"') + lowered + QLatin1Char('"'); }

// What the operator reads when the server refuses: the conditions a desk meets get a Turkish
// sentence saying what to do, with the server's own words kept for the technician.
QString serverText(PGconn* c, PGresult* r)
{
    QString e = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed();
    if (e.isEmpty() && c) e = QString::fromUtf8(PQerrorMessage(c)).trimmed();
    return e;
}

bool connectionLost(PGconn* c, const char* state)
{
    if (!c || PQstatus(c) != CONNECTION_OK) return true;
    if (!state) return false;
    return std::strncmp(state, "08", 2) == 0 || std::strcmp(state, "57P01") == 0 || std::strcmp(state, "57P02") == 0
           || std::strcmp(state, "57P03") == 0;
}

// The operator's sentence; the server's words go to the message's details.
QString lostText()
{
    return QStringLiteral("Veritabanı sunucusuyla bağlantı koptu; bu işlem kaydedilmedi (sunucu yarım bir işlemi "
                          "hiçbir zaman saklamaz). Ağ bağlantısını ve sunucuyu kontrol edip tekrar deneyiniz; "
                          "program bir sonraki işlemde yeniden bağlanır.");
}

[[noreturn]] void throwFailure(PGconn* c, PGresult* r)
{
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QString e = serverText(c, r);
    const QString s = QString::fromLatin1(state ? state : "");
    if (connectionLost(c, state)) throw DbError(lostText(), e);
    if (s == QLatin1String("55P03"))
        throw DbError(QStringLiteral("Veritabanı şu anda başka bir masa tarafından kullanılıyor; birkaç saniye beklendi, "
                                     "işlem yapılamadı ve hiçbir şey kaydedilmedi. Lütfen tekrar deneyiniz. (%1)").arg(e));
    if (s == QLatin1String("40001") || s == QLatin1String("40P01"))
        throw DbError(QStringLiteral("Veritabanı bu işlem hazırlanırken başka bir masada değişti; hiçbir şey kaydedilmedi. "
                                     "Lütfen tekrar deneyiniz. (%1)").arg(e));
    if (s == QLatin1String("23514")) {
        // a text longer than its column: "<table>_<column>_check" names the column
        const QString constraint = QString::fromUtf8(r ? PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME) : nullptr);
        for (const TableInfo& t : Schema::tables())
            for (const ColumnInfo& col : t.columns)
                if (col.type == ColType::Text && constraint == asciiLower(t.name + QLatin1Char('_') + col.name) + QStringLiteral("_check"))
                    throw DbError(QStringLiteral("Alana girilen değer çok uzun (%1 en çok %2 harf alır; %3).").arg(col.name).arg(col.maxLength).arg(e));
    }
    if (s.startsWith(QLatin1String("23")) || s == QLatin1String("22003") || s == QLatin1String("22P02"))
        throw DbError(QStringLiteral("Kayıt kuralına uymayan değer: %1").arg(e));
    if (s == QLatin1String("53100"))
        throw DbError(QStringLiteral("Sunucunun diskinde yer kalmadı; işlem kaydedilmedi. (%1)").arg(e));
    if (s == QLatin1String("42501"))
        throw DbError(QStringLiteral("Sunucudaki veritabanı kullanıcısının bu işlem için yetkisi yok; işlem kaydedilmedi. (%1)").arg(e));
    throw DbError(e);
}

// Numbers as the embedded engine gives them: whole numbers as qint64, others as double.
QVariant fromText(Oid type, const char* v, int len)
{
    switch (type) {
    case 20: case 21: case 23: case 26:
        return QVariant(QByteArray::fromRawData(v, len).toLongLong());
    case 16:
        return QVariant(qint64(v[0] == 't' ? 1 : 0));
    case 700: case 701:
        return QVariant(QByteArray::fromRawData(v, len).toDouble());
    case 1700: {
        const QByteArray b = QByteArray::fromRawData(v, len);
        if (!b.contains('.')) {
            bool ok = false;
            const qint64 n = b.toLongLong(&ok);
            if (ok) return QVariant(n);
        }
        return QVariant(b.toDouble());
    }
    default:
        return QVariant(QString::fromUtf8(v, len));
    }
}

} // namespace

PgConnection::~PgConnection()
{
    if (conn) PQfinish(conn);
}

PgStatement::~PgStatement()
{
    if (res) PQclear(res);
}

// --- SQL carried over ------------------------------------------------------------------------------

namespace PgSql {

Translated translate(const QString& sql)
{
    static const QRegularExpression kEmptyIn(QStringLiteral("\\s*\\(\\s*\\)"));
    const Names& n = names();
    Translated t;
    // the statement's first table names the row key and takes an INSERT's RETURNING
    QString mainTable;
    QString firstWord;
    bool changesRows = false;
    int seq = 0;
    QString out;
    out.reserve(sql.size() + 32);
    const int len = sql.size();
    int i = 0;
    auto lookAheadTable = [&](int from) {
        int j = from;
        while (j < len) {
            const QChar c = sql[j];
            if (c == u'\'') {
                int k = j + 1;
                while (k < len) {
                    if (sql[k] == u'\'') {
                        if (k + 1 < len && sql[k + 1] == u'\'') { k += 2; continue; }
                        break;
                    }
                    ++k;
                }
                j = k + 1;
                continue;
            }
            if (c == u'"') {
                const int e = sql.indexOf(QLatin1Char('"'), j + 1);
                if (e < 0) return;
                const QString l = asciiLower(sql.mid(j + 1, e - j - 1));
                if (n.tables.contains(l)) { mainTable = l; return; }
                j = e + 1;
                continue;
            }
            if (identStart(c)) {
                int e = j;
                while (e < len && identPart(sql[e])) ++e;
                const QString l = asciiLower(sql.mid(j, e - j));
                if (n.tables.contains(l)) { mainTable = l; return; }
                j = e;
                continue;
            }
            ++j;
        }
    };
    lookAheadTable(0);
    while (i < len) {
        const QChar c = sql[i];
        if (c == u'\'') {
            int j = i + 1;
            while (j < len) {
                if (sql[j] == u'\'') {
                    if (j + 1 < len && sql[j + 1] == u'\'') { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == u'"') {
            const int e = sql.indexOf(QLatin1Char('"'), i + 1);
            if (e < 0) { out += sql.mid(i); break; }
            const QString name = sql.mid(i + 1, e - i - 1);
            const QString l = asciiLower(name);
            out += n.all.contains(l) ? quotedName(l) : sql.mid(i, e + 1 - i);
            i = e + 1;
            continue;
        }
        if (c == u'?') {
            int j = i + 1;
            while (j < len && sql[j].isDigit()) ++j;
            int num;
            if (j > i + 1) num = sql.mid(i + 1, j - i - 1).toInt();
            else num = seq + 1;
            seq = std::max(seq, num);
            out += QLatin1Char('$') + QString::number(num);
            i = j;
            continue;
        }
        if (c == u'-' && i + 1 < len && sql[i + 1] == u'-') {
            const int e = sql.indexOf(QLatin1Char('\n'), i);
            out += e < 0 ? sql.mid(i) : sql.mid(i, e - i);
            i = e < 0 ? len : e;
            continue;
        }
        if (identStart(c) && (i == 0 || !identPart(sql[i - 1]))) {
            int e = i;
            while (e < len && identPart(sql[e])) ++e;
            const QString word = sql.mid(i, e - i);
            const QString l = asciiLower(word);
            if (firstWord.isEmpty()) firstWord = l;
            // a WITH statement writes when one of its parts does
            if (l == QLatin1String("insert") || l == QLatin1String("update") || l == QLatin1String("delete")) changesRows = true;
            // "IN ()" of an empty list: false (and NOT IN true), which the server only takes as
            // a comparison with an empty array
            auto emptyListAfter = [&](int from, int* end) {
                QRegularExpressionMatch m = kEmptyIn.match(sql, from, QRegularExpression::NormalMatch,
                                                           QRegularExpression::AnchorAtOffsetMatchOption);
                if (!m.hasMatch()) return false;
                *end = m.capturedEnd();
                return true;
            };
            int skipTo = 0;
            if (l == QLatin1String("in") && emptyListAfter(e, &skipTo)) {
                out += QStringLiteral("= ANY('{}')");
                i = skipTo;
                continue;
            }
            if (l == QLatin1String("not")) {
                static const QRegularExpression notIn(QStringLiteral("\\s+[Ii][Nn]\\s*\\(\\s*\\)"));
                const QRegularExpressionMatch m = notIn.match(sql, e, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
                if (m.hasMatch()) {
                    out += QStringLiteral("<> ALL('{}')");
                    i = m.capturedEnd();
                    continue;
                }
            }
            if (l == QLatin1String("ifnull")) out += QStringLiteral("coalesce");
            else if (l == QLatin1String("integer")) out += QStringLiteral("bigint");
            else if (l == QLatin1String("rowid") && n.keyOf.contains(mainTable)) out += quotedName(n.keyOf.value(mainTable));
            else if (n.all.contains(l)) out += quotedName(l);
            else out += word;
            i = e;
            continue;
        }
        out += c;
        ++i;
    }
    t.paramCount = seq;
    t.writes = firstWord == QLatin1String("insert") || firstWord == QLatin1String("update") || firstWord == QLatin1String("delete")
               || (firstWord == QLatin1String("with") && changesRows);
    t.insert = firstWord == QLatin1String("insert");
    if (t.insert && n.keyOf.contains(mainTable)) {
        // the key among the named columns: "INSERT INTO t (a, key, ...)"
        static const QRegularExpression cols(QStringLiteral("^\\s*INSERT\\s+INTO\\s+\"?[^\\s(\"]+\"?\\s*\\(([^)]*)\\)"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = cols.match(out);
        if (m.hasMatch()) {
            for (QString c : m.captured(1).split(QLatin1Char(','))) {
                c = c.trimmed();
                c.remove(QLatin1Char('"'));
                if (c == n.keyOf.value(mainTable)) t.keyedTable = mainTable;
            }
        }
    }
    if (t.insert && n.keyOf.contains(mainTable) && !out.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive)) {
        t.keyColumn = n.keyOf.value(mainTable);
        out += QStringLiteral(" RETURNING ") + quotedName(t.keyColumn);
    }
    t.text = out;
    return t;
}

} // namespace PgSql

QString Database::serverSql(const QString& sql) { return PgSql::translate(sql).text; }

QString Database::textKey(const QString& expr) const
{
    return isServer() ? QStringLiteral("tr_key(%1)").arg(expr) : expr;
}

QString Database::orderTerm(const QString& expr, bool isText, bool desc, bool neverEmpty) const
{
    if (!isServer() || neverEmpty) return expr + (desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    // the embedded engine puts empty values first in ascending order
    return (isText ? textKey(expr) : expr) + (desc ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
}

// --- connection ------------------------------------------------------------------------------------

bool Database::isServerLocation(const QString& location)
{
    const QString l = location.trimmed();
    if (l.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) || l.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return true;
    // key=value connection text: a file path never holds "=" before its first separator
    static const QStringList keys{QStringLiteral("service="), QStringLiteral("host="), QStringLiteral("dbname="),
                                  QStringLiteral("hostaddr="), QStringLiteral("port=")};
    for (const QString& k : keys)
        if (l.startsWith(k, Qt::CaseInsensitive) || l.contains(QLatin1Char(' ') + k, Qt::CaseInsensitive)) return true;
    return false;
}

QString Database::shownLocation(const QString& location)
{
    if (!isServerLocation(location)) return location;
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(location.toUtf8().constData(), &err);
    if (!opts) {
        PQfreemem(err);
        return QStringLiteral("(geçersiz sunucu adresi)");
    }
    QStringList parts;
    for (PQconninfoOption* o = opts; o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        if (std::strcmp(o->keyword, "password") == 0) continue;
        parts << QStringLiteral("%1=%2").arg(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    }
    PQconninfoFree(opts);
    return parts.join(QLatin1Char(' '));
}

QString Database::configuredLocation()
{
    if (!qEnvironmentVariableIsEmpty("VELDORAN_VERITABANI")) return defaultPath();
    const QString server = Settings::read(QStringLiteral("Sunucu")).trimmed();
    if (!server.isEmpty()) return server;
    return defaultPath();
}

bool Database::locationHasPassword(const QString& location)
{
    if (!isServerLocation(location)) return false;
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(location.toUtf8().constData(), &err);
    if (!opts) {
        PQfreemem(err);
        return false;
    }
    bool has = false;
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) has = true;
    PQconninfoFree(opts);
    return has;
}

void Database::setPasswordPrompt(std::function<QString(const QString&)> prompt) { g_prompt = std::move(prompt); }

namespace {

bool localHost(const QString& h)
{
    if (h.isEmpty()) return true;
    for (const QString& one : h.split(QLatin1Char(','))) {
        const QString x = one.trimmed();
        if (x.isEmpty() || x.startsWith(QLatin1Char('/')) || x.startsWith(QLatin1Char('@')) || x == QLatin1String("localhost")
            || x.startsWith(QLatin1String("127.")) || x == QLatin1String("::1"))
            continue;
        return false;
    }
    return true;
}

// Connects with the program's own session settings. Empty text when connected, else what is
// wrong, in Turkish; `needsPassword` tells that the server asked for one. With `serverWords` the
// server's own words go there instead of behind the sentence in brackets.
QString connectServer(const QString& location, const QByteArray& password, PGconn** out, bool* needsPassword,
                      QString* serverWords = nullptr)
{
    *out = nullptr;
    if (needsPassword) *needsPassword = false;
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(location.toUtf8().constData(), &err);
    if (!opts) {
        const QString e = QString::fromUtf8(err ? err : "").trimmed();
        PQfreemem(err);
        return QStringLiteral("Sunucu adresi anlaşılamadı: %1").arg(e);
    }
    std::vector<QByteArray> keys, vals;
    QString host, sslmode;
    bool hasTimeout = false;
    for (PQconninfoOption* o = opts; o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        // a password written into the location is not taken: it belongs in the password file
        if (std::strcmp(o->keyword, "password") == 0) continue;
        if (std::strcmp(o->keyword, "host") == 0 || std::strcmp(o->keyword, "hostaddr") == 0) host += QString::fromUtf8(o->val);
        if (std::strcmp(o->keyword, "sslmode") == 0) sslmode = QString::fromUtf8(o->val);
        if (std::strcmp(o->keyword, "connect_timeout") == 0) hasTimeout = true;
        keys.emplace_back(o->keyword);
        vals.emplace_back(o->val);
    }
    PQconninfoFree(opts);
    auto add = [&](const char* k, const QByteArray& v) { keys.emplace_back(k); vals.emplace_back(v); };
    if (!hasTimeout) add("connect_timeout", "5");
    add("application_name", "veldoran");
    // a network that drops is noticed within seconds, not after the system's two hours
    add("keepalives", "1");
    add("keepalives_idle", "10");
    add("keepalives_interval", "3");
    add("keepalives_count", "3");
    add("tcp_user_timeout", "15000");
    add("client_encoding", "UTF8");
    // a server on another machine is spoken to over TLS only
    const bool remote = !localHost(host);
    const QStringList weak{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer")};
    if (remote && (sslmode.isEmpty() || weak.contains(sslmode))) add("sslmode", "require");
    if (!password.isEmpty()) add("password", password);
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) { k.push_back(keys[i].constData()); v.push_back(vals[i].constData()); }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn* c = PQconnectdbParams(k.data(), v.data(), 0);
    if (!c) return QStringLiteral("Sunucuya bağlanılamadı: bellek yetersiz");
    if (PQstatus(c) != CONNECTION_OK) {
        const QString e = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        const bool pw = PQconnectionNeedsPassword(c);
        if (needsPassword) *needsPassword = pw;
        PQfinish(c);
        const auto said = [&](const QString& sentence) {
            if (!serverWords) return QStringLiteral("%1 (%2)").arg(sentence, e);
            *serverWords = e;
            return sentence;
        };
        if (pw) return said(QStringLiteral("Sunucu bir şifre istiyor; şifre dosyasında (pgpass) ya da hizmet dosyasında yok."));
        if (e.contains(QLatin1String("password authentication failed")) || e.contains(QLatin1String("parola")))
            return said(QStringLiteral("Şifre yanlış: sunucu kullanıcı adını ya da şifreyi kabul etmedi."));
        if (e.contains(QLatin1String("does not exist")))
            return said(QStringLiteral("Sunucuda böyle bir veritabanı ya da kullanıcı yok."));
        if (e.contains(QLatin1String("SSL")) || e.contains(QLatin1String("ssl")))
            return said(QStringLiteral("Sunucuyla şifreli (TLS) bağlantı kurulamadı; sunucuda SSL açık olmalı."));
        if (e.contains(QLatin1String("no pg_hba.conf entry")))
            return said(QStringLiteral("Sunucu bu bilgisayarın bağlanmasına izin vermiyor (pg_hba.conf)."));
        return said(QStringLiteral("Sunucuya ulaşılamadı: adres, ağ bağlantısı ya da sunucu çalışmıyor olabilir."));
    }
    if (PQserverVersion(c) < 150000) {
        const int ver = PQserverVersion(c);
        PQfinish(c);
        return QStringLiteral("Sunucu çok eski: PostgreSQL %1.%2 çalışıyor, program en az 15 sürümünü ister.")
            .arg(ver / 10000).arg(ver % 10000);
    }
    if (remote && !PQsslInUse(c)) {
        PQfinish(c);
        return QStringLiteral("Sunucu başka bir bilgisayarda ama bağlantı şifreli (TLS) değil; program şifresiz ağ "
                              "bağlantısıyla çalışmaz. Sunucuda SSL'i açınız.");
    }
    PGresult* r = PQexec(c, "SET lock_timeout = '5s'; "
                            "SET client_min_messages = warning; LISTEN veldoran_degisim");
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString e = serverText(c, r);
    PQclear(r);
    if (!ok) {
        PQfinish(c);
        if (serverWords) {
            *serverWords = e;
            return QStringLiteral("Sunucu bağlantısı kurulamadı.");
        }
        return QStringLiteral("Sunucu bağlantısı kurulamadı: %1").arg(e);
    }
    *out = c;
    return QString();
}

// The layout version stored in the database, -1 when it is not this program's.
int storedVersion(PGconn* c)
{
    PGresult* r = PQexec(c, "SELECT to_regclass('veldoran_bilgi') IS NOT NULL");
    const bool has = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && PQgetvalue(r, 0, 0)[0] == 't';
    PQclear(r);
    if (!has) return -1;
    r = PQexec(c, "SELECT deger FROM veldoran_bilgi WHERE anahtar = 'surum'");
    int v = -1;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) v = QByteArray(PQgetvalue(r, 0, 0)).toInt();
    PQclear(r);
    return v;
}

// How the program's indexes are built; a database whose indexes are of an older build (or a new
// one, which holds no revision) gets them built again when a desk first opens it.
constexpr int kIndexRevision = 2;

int storedIndexRevision(Database* d)
{
    const QVariant v = d->scalar(QStringLiteral("SELECT deger FROM veldoran_bilgi WHERE anahtar = 'dizinler'"));
    return v.isNull() ? 1 : v.toInt();
}

// Text columns the windows search for a part of ("%ALİ%"): on the server these get an index of
// the letter triples of their folded value, so that such a search does not read every row. The
// value is indexed as PgSql::foldedMatch compares it.
struct SearchedColumn {
    const char* table;
    const char* column;
};
constexpr SearchedColumn kSearchedColumns[] = {
    {"musteriler", "adisoyadi"},        {"musteriler", "telefonnumarasi"},
    {"uretim_hizmet", "musteriadi"},    {"uretim_hizmet", "musteritelefon"},
    {"uretim_hizmet_iptal", "musteriadi"}, {"uretim_hizmet_iptal", "musteritelefon"},
};

// The letter-triple indexes need the server's pg_trgm extension, which the database's owner may
// add (it is marked trusted). Where the server lacks it or the role may not add it, the searches
// work as before, reading the rows; nothing else changes. Runs inside the caller's transaction.
void buildSearchIndexes(Database* d)
{
    d->exec(QStringLiteral("SAVEPOINT arama_dizinleri"));
    try {
        d->exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS veldoran_ek"));
        d->exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm WITH SCHEMA veldoran_ek"));
        d->exec(QStringLiteral("RELEASE SAVEPOINT arama_dizinleri"));
    } catch (const DbError&) {
        d->exec(QStringLiteral("ROLLBACK TO SAVEPOINT arama_dizinleri"));
        d->exec(QStringLiteral("RELEASE SAVEPOINT arama_dizinleri"));
    }
    // the extension may have been added before, by an administrator, into a schema of their choice
    const QVariant schema = d->scalar(QStringLiteral("SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace "
                                                     "WHERE e.extname = 'pg_trgm'"));
    if (schema.isNull()) return;
    // the schema's name comes from the server's catalogue: quoted with its own quotes doubled
    const QString ops = QLatin1Char('"') + schema.toString().replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QStringLiteral("\".gin_trgm_ops");
    for (const SearchedColumn& sc : kSearchedColumns) {
        const QString t = QString::fromLatin1(sc.table), c = QString::fromLatin1(sc.column);
        d->exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 USING gin ((tr_fold(%3) COLLATE \"default\") %4)")
                    .arg(quotedName(QStringLiteral("ax_%1_%2").arg(t, c)), quotedName(t), quotedName(c), ops));
    }
}

bool emptyDatabase(PGconn* c)
{
    PGresult* r = PQexec(c, "SELECT count(*) FROM pg_class k JOIN pg_namespace s ON s.oid = k.relnamespace "
                            "WHERE s.nspname = current_schema() AND k.relkind IN ('r','v','m','S','f','p')");
    const bool empty = PQresultStatus(r) == PGRES_TUPLES_OK && QByteArray(PQgetvalue(r, 0, 0)) == "0";
    PQclear(r);
    return empty;
}

QString foreignServerLayout(PGconn* c)
{
    // the catalogue itself: the information schema's view of it costs tens of milliseconds
    PGresult* r = PQexec(c, "SELECT k.relname, a.attname FROM pg_attribute a JOIN pg_class k ON k.oid = a.attrelid "
                            "JOIN pg_namespace s ON s.oid = k.relnamespace WHERE s.nspname = current_schema() "
                            "AND k.relkind IN ('r','p','v','f') AND a.attnum > 0 AND NOT a.attisdropped");
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const QString e = serverText(c, r);
        PQclear(r);
        return e;
    }
    QHash<QString, QSet<QString>> present;
    for (int i = 0; i < PQntuples(r); ++i)
        present[QString::fromUtf8(PQgetvalue(r, i, 0))].insert(QString::fromUtf8(PQgetvalue(r, i, 1)));
    PQclear(r);
    for (const TableInfo& t : Schema::tables()) {
        const auto it = present.constFind(asciiLower(t.name));
        if (it == present.constEnd()) return QStringLiteral("'%1' tablosu yok").arg(t.name);
        for (const ColumnInfo& col : t.columns)
            if (!it->contains(asciiLower(col.name))) return QStringLiteral("'%1' tablosunda '%2' sütunu yok").arg(t.name, col.name);
    }
    return QString();
}

// Why a session on this connection could not store anything, empty when it can: the location's
// options or the role's settings may make every transaction read-only, and a standby server
// takes reads only. The program would find out only at the first save.
QString readOnlyReason(PGconn* c)
{
    PGresult* r = PQexec(c, "SELECT current_setting('default_transaction_read_only'), current_setting('transaction_read_only'), "
                            "pg_is_in_recovery()");
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1) {
        const QString e = serverText(c, r);
        PQclear(r);
        return QStringLiteral("Sunucu kullanılamaz: oturumun ayarları okunamadı (%1).").arg(e);
    }
    const bool byDefault = QByteArray(PQgetvalue(r, 0, 0)) == "on";
    const bool now = QByteArray(PQgetvalue(r, 0, 1)) == "on";
    const bool standby = PQgetvalue(r, 0, 2)[0] == 't';
    PQclear(r);
    if (standby)
        return QStringLiteral("Sunucu kullanılamaz: bu sunucu bir yedek (hot standby) sunucu ve yalnızca okumaya izin veriyor. "
                              "Ana sunucunun adresini yazınız.");
    if (byDefault || now)
        return QStringLiteral("Sunucu kullanılamaz: bu bağlantıda oturum salt okunur açılıyor "
                              "(default_transaction_read_only = on, adresin seçeneklerinde ya da kullanıcının ayarlarında); "
                              "program hiçbir kaydı yazamaz.");
    return QString();
}

// A role that may do anything on the server: the program works, but a slip costs more than it
// should. Empty for an ordinary role.
QString superuserWarning(PGconn* c)
{
    PGresult* r = PQexec(c, "SELECT rolsuper, current_user FROM pg_roles WHERE rolname = current_user");
    QString out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && PQgetvalue(r, 0, 0)[0] == 't')
        out = QStringLiteral("Uyarı: '%1' kullanıcısı sunucunun yöneticisi (superuser). Program için yalnızca kendi "
                             "veritabanına yetkisi olan ayrı bir kullanıcı kullanınız.").arg(QString::fromUtf8(PQgetvalue(r, 0, 1)));
    PQclear(r);
    return out;
}

} // namespace

QString Database::tryServer(const QString& location, const QString& password, QString* warning)
{
    if (warning) warning->clear();
    PGconn* c = nullptr;
    const QString e = connectServer(location, password.toUtf8(), &c, nullptr);
    if (!e.isEmpty()) return e;
    QString out = readOnlyReason(c);
    const int v = out.isEmpty() ? storedVersion(c) : 0;
    if (!out.isEmpty()) {
    } else if (v < 0) {
        out = emptyDatabase(c) ? QStringLiteral("Bağlantı kuruldu ama veritabanı boş: önce 'veldoran-db create' ile programın tablolarını kurunuz.")
                               : QStringLiteral("Bağlantı kuruldu ama bu veritabanı bu programın değil.");
    } else if (v > Schema::version()) {
        out = QStringLiteral("Sunucudaki veritabanı programın daha yeni bir sürümüyle kurulmuş (sürüm %1, bu program en çok %2). "
                             "Lütfen programı güncelleyiniz.").arg(v).arg(Schema::version());
    } else {
        const QString f = foreignServerLayout(c);
        if (!f.isEmpty()) out = QStringLiteral("Bu veritabanı bu programın değil: %1.").arg(f);
    }
    if (out.isEmpty() && warning) *warning = superuserWarning(c);
    PQfinish(c);
    return out;
}

// A connection of the program's own session, asking once for a password the password file
// does not hold; the answer is kept for this run's reconnects only.
std::unique_ptr<Database> Database::connectedToServer(const QString& location)
{
    std::unique_ptr<Database> d(new Database);
    d->m_path = location;
    d->m_pgc = std::make_unique<PgConnection>();
    d->m_pgc->location = location;
    const QString shown = shownLocation(location);
    PGconn* c = nullptr;
    bool needsPassword = false;
    QString e = connectServer(location, QByteArray(), &c, &needsPassword);
    if (needsPassword && g_prompt) {
        const QString pw = g_prompt(shown);
        if (!pw.isEmpty()) {
            d->m_pgc->password = pw.toUtf8();
            e = connectServer(location, d->m_pgc->password, &c, nullptr);
        }
    }
    if (!e.isEmpty()) throw DbError(QStringLiteral("Veritabanı sunucusu açılamadı: %1 (%2)").arg(e, shown));
    d->m_pgc->conn = c;
    d->m_pgc->pid = PQbackendPID(c);
    return d;
}

std::unique_ptr<Database> Database::openServer(const QString& location)
{
    std::unique_ptr<Database> d = connectedToServer(location);
    const QString shown = shownLocation(location);
    PGconn* c = d->m_pgc->conn;
    const int v = storedVersion(c);
    if (v < 0) throw DbError(QStringLiteral("Veritabanı açılamadı: sunucudaki veritabanı bu programın değil (%1)").arg(shown));
    if (v > Schema::version())
        throw DbError(QStringLiteral("Veritabanı açılamadı: sunucudaki veritabanı programın daha yeni bir sürümüyle kurulmuş "
                                     "(veritabanı sürümü %1, bu program en çok %2 sürümünü açabilir). Lütfen programı güncelleyiniz. (%3)")
                          .arg(v).arg(Schema::version()).arg(shown));
    const QString f = foreignServerLayout(c);
    if (!f.isEmpty()) throw DbError(QStringLiteral("Veritabanı açılamadı: %1, veritabanı bu programın değil (%2)").arg(f, shown));
    const QString readOnly = readOnlyReason(c);
    if (!readOnly.isEmpty()) throw DbError(QStringLiteral("Veritabanı açılamadı: %1 (%2)").arg(readOnly, shown));
    if (v < Schema::version()) {
        // an older layout differs only in what the newer one added: added here, in one step
        try {
            Transaction t(d.get());
            for (const QString& s : PgSql::upgradeStatements(v)) d->exec(s);
            d->exec(QStringLiteral("UPDATE veldoran_bilgi SET deger = ? WHERE anahtar = 'surum'"), {QString::number(Schema::version())});
            t.commit();
        } catch (const DbError& x) {
            throw DbError(QStringLiteral("Veritabanı güncellenemedi: %1 (%2)").arg(x.text(), shown));
        }
    }
    // a database made by an earlier build sends notices without the table's name: the first desk
    // of this build replaces the function (its owner may); until then every notice counts for
    // all tables
    const QVariant named = d->scalar(QStringLiteral("SELECT position('TG_TABLE_NAME' in prosrc) > 0 FROM pg_proc "
                                                    "WHERE proname = 'veldoran_degisti' AND pronamespace = CAST(current_schema() AS regnamespace)"));
    if (!named.toBool()) {
        try {
            Transaction t(d.get());
            d->exec(PgSql::noticeFunctionStatement());
            t.commit();
        } catch (const DbError&) {
        }
    }
    if (storedIndexRevision(d.get()) < kIndexRevision) {
        try {
            // under the write lock, looked at again: another desk may have just done it
            Transaction t(d.get());
            if (storedIndexRevision(d.get()) < kIndexRevision) {
                for (const QString& s : PgSql::indexRebuildStatements()) d->exec(s);
                buildSearchIndexes(d.get());
                d->exec(QStringLiteral("DELETE FROM veldoran_bilgi WHERE anahtar = 'dizinler'"));
                d->exec(QStringLiteral("INSERT INTO veldoran_bilgi VALUES ('dizinler', ?)"), {QString::number(kIndexRevision)});
            }
            t.commit();
        } catch (const DbError& x) {
            throw DbError(QStringLiteral("Veritabanı güncellenemedi: %1 (%2)").arg(x.text(), shown));
        }
        // the planner's figures for the new indexes; the server's own housekeeping would come
        // round to it later
        try {
            d->exec(PgSql::statisticsStatement(false));
        } catch (const DbError&) {
        }
    }
    return d;
}

void Database::createServer(const QString& location)
{
    const QString shown = shownLocation(location);
    PGconn* c = nullptr;
    bool needsPassword = false;
    QString e = connectServer(location, QByteArray(), &c, &needsPassword);
    if (needsPassword && g_prompt) {
        const QString pw = g_prompt(shown);
        if (!pw.isEmpty()) e = connectServer(location, pw.toUtf8(), &c, nullptr);
    }
    if (!e.isEmpty()) throw DbError(QStringLiteral("Veritabanı oluşturulamadı: %1 (%2)").arg(e, shown));
    struct Closer { PGconn* c; ~Closer() { PQfinish(c); } } closer{c};
    if (!emptyDatabase(c))
        throw DbError(QStringLiteral("Sunucudaki veritabanı boş değil, hiçbir şey değiştirilmedi: %1").arg(shown));
    auto run = [&](const QString& sql) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            const QString x = serverText(c, r);
            PQclear(r);
            PQclear(PQexec(c, "ROLLBACK"));
            throw DbError(QStringLiteral("Veritabanı oluşturulamadı: %1 (%2)").arg(x, shown));
        }
        PQclear(r);
    };
    run(QStringLiteral("BEGIN"));
    for (const QString& s : PgSql::createStatements()) run(s);
    run(QStringLiteral("COMMIT"));
}

// --- statements ------------------------------------------------------------------------------------

void Database::askForNotices()
{
    if (!m_pgc || inTransaction()) return;
    PGconn* c = m_pgc->conn;
    if (!c || PQstatus(c) != CONNECTION_OK) return;
    PQclear(PQexec(c, ""));
}

void Database::serverPoll()
{
    PGconn* c = m_pgc->conn;
    if (!c || PQstatus(c) != CONNECTION_OK) return;
    // notices of other desks' commits arrive on the socket: read what is there, never wait
    if (!PQconsumeInput(c)) return;
    // each notice names the table a commit changed (one notice per table); one without a name
    // may have changed any
    bool seen = false, unnamed = false;
    QVarLengthArray<QString, 4> tables;
    while (PGnotify* n = PQnotifies(c)) {
        if (n->be_pid != m_pgc->pid) {
            seen = true;
            const QString t = n->extra ? QString::fromUtf8(n->extra).toLower() : QString();
            if (t.isEmpty()) unnamed = true;
            else if (!tables.contains(t)) tables.append(t);
        }
        PQfreemem(n);
    }
    if (seen) {
        ++m_externalChanges;
        ++m_generation;
        if (!unnamed) {
            ++m_namedExternal;
            for (const QString& t : tables) ++m_externalByTable[t];
        }
    }
}

namespace {

// A connection lost outside a transaction is made again before the next statement; inside one
// the transaction is gone and the caller is told.
void ensureConnected(Database* db, PgConnection* pg, bool inTransaction)
{
    if (pg->conn && PQstatus(pg->conn) == CONNECTION_OK) return;
    if (inTransaction) throw DbError(lostText(), QStringLiteral("bağlantı yok"));
    PGconn* c = nullptr;
    QString words;
    const QString e = connectServer(pg->location, pg->password, &c, nullptr, &words);
    // what happened and what to do, in the operator's words; the server's own go to the details
    if (!e.isEmpty())
        throw DbError(QStringLiteral("Veritabanı sunucusuna yeniden bağlanılamadı: %1 Sunucunun çalıştığını ve ağ bağlantısını "
                                     "kontrol edip tekrar deneyiniz.").arg(e),
                      words);
    if (pg->conn) PQfinish(pg->conn);
    pg->conn = c;
    pg->pid = PQbackendPID(c);
    ++pg->epoch;
    pg->aborted = false;
    db->serverReconnected();
}

} // namespace

void Database::serverBegin()
{
    ensureConnected(this, m_pgc.get(), false);
    PGconn* c = m_pgc->conn;
    // the write lock of the whole database is taken before anything is read: the same order of
    // postings as one file gives, waited for at most the lock timeout. Both go in one message:
    // the transaction stays open after it, and a failure of either comes back as its answer.
    static const QByteArray beginAndLock = "BEGIN; SELECT pg_advisory_xact_lock(" + QByteArray::number(kWriteLock) + ")";
    PGresult* r = PQexec(c, beginAndLock.constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        struct Clear { PGresult* r; ~Clear() { PQclear(r); } } clr{r};
        if (PQtransactionStatus(c) != PQTRANS_IDLE) PQclear(PQexec(c, "ROLLBACK"));
        throwFailure(c, r);
    }
    PQclear(r);
    m_pgc->aborted = false;
}

void Database::serverCommit()
{
    PGconn* c = m_pgc->conn;
    if (m_pgc->aborted) {
        PQclear(PQexec(c, "ROLLBACK"));
        throw DbError(QStringLiteral("İşlem geri alındı; hiçbir şey kaydedilmedi."));
    }
    PGresult* r = PQexec(c, "COMMIT");
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK && std::strcmp(PQcmdStatus(r), "COMMIT") == 0;
    if (!ok) {
        struct Clear { PGresult* r; ~Clear() { PQclear(r); } } clr{r};
        if (connectionLost(c, r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr))
            throw DbError(QStringLiteral("Veritabanı sunucusuyla bağlantı kaydetme anında koptu; işlemin kaydedilip "
                                         "kaydedilmediği bilinemiyor. Lütfen listeden kontrol ediniz. (%1)").arg(serverText(c, r)));
        if (PQresultStatus(r) == PGRES_COMMAND_OK)
            throw DbError(QStringLiteral("İşlem sunucuda geri alındı; hiçbir şey kaydedilmedi."));
        throwFailure(c, r);
    }
    PQclear(r);
}

void Database::serverRollback()
{
    PGconn* c = m_pgc->conn;
    m_pgc->aborted = false;
    if (c && PQstatus(c) == CONNECTION_OK) PQclear(PQexec(c, "ROLLBACK"));
}

void Statement::initServer(Database* db, const QString& sql, bool keep)
{
    const PgSql::Translated t = PgSql::translate(sql);
    m_pg = std::make_unique<PgStatement>();
    m_pg->db = db;
    m_pg->original = sql;
    m_pg->sql = t.text.toUtf8();
    m_pg->keep = keep;
    m_pg->writes = t.writes;
    m_pg->returning = !t.keyColumn.isEmpty();
    if (!t.keyedTable.isEmpty()) {
        // as the embedded engine's auto-numbers: a number once stored is never handed out again
        const QString k = names().keyOf.value(t.keyedTable);
        m_pg->afterKeyed = QStringLiteral("SELECT setval(pg_get_serial_sequence('\"%1\"', '%2'), greatest(coalesce((SELECT max(\"%2\") FROM \"%1\"), 1), "
                                          "coalesce(pg_sequence_last_value(pg_get_serial_sequence('\"%1\"', '%2')::regclass), 1)), "
                                          "(SELECT max(\"%2\") FROM \"%1\") IS NOT NULL OR pg_sequence_last_value(pg_get_serial_sequence('\"%1\"', '%2')::regclass) IS NOT NULL)")
                               .arg(t.keyedTable, k).toUtf8();
    }
    m_pg->paramCount = t.paramCount;
    m_pg->params.resize(size_t(t.paramCount));
    m_pg->nulls.assign(size_t(t.paramCount), 1);
}

void Statement::pgBind(int i, const QVariant& v)
{
    PgStatement& p = *m_pg;
    if (i < 1 || i > p.paramCount) throw DbError(QStringLiteral("Veritabanı komutunda %1. değer yeri yok.").arg(i));
    const size_t k = size_t(i - 1);
    if (!v.isValid() || v.isNull()) { p.nulls[k] = 1; p.params[k].clear(); return; }
    p.nulls[k] = 0;
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::Short:
        p.params[k] = QByteArray::number(v.toLongLong()); break;
    case QMetaType::Bool: p.params[k] = v.toBool() ? "1" : "0"; break;
    case QMetaType::Double: case QMetaType::Float: p.params[k] = QByteArray::number(v.toDouble(), 'g', 17); break;
    default: p.params[k] = v.toString().toUtf8();
    }
}

bool Statement::pgStep()
{
    PgStatement& p = *m_pg;
    if (p.res) {
        // rows already fetched: walk them
        if (++p.row < p.rows) return true;
        return false;
    }
    Database* db = p.db;
    PgConnection* pg = db->server();
    if (Q_UNLIKELY(g_pgFailingWriteArmed()) && p.writes && p.original.contains(pgFailingWrite()))
        throw DbError(QStringLiteral("disk I/O error (yazma başarısız)"));
    ensureConnected(db, pg, db->inTransaction());
    PGconn* c = pg->conn;
    ++pgExecutions();
    std::vector<const char*> values(p.params.size());
    for (size_t i = 0; i < p.params.size(); ++i) values[i] = p.nulls[i] ? nullptr : p.params[i].constData();
    PGresult* r = nullptr;
    if (p.keep) {
        if (p.epoch != pg->epoch) {
            p.name = "v" + QByteArray::number(++pg->nextName);
            PGresult* pr = PQprepare(c, p.name.constData(), p.sql.constData(), 0, nullptr);
            if (PQresultStatus(pr) != PGRES_COMMAND_OK) {
                struct Clear { PGresult* r; ~Clear() { PQclear(r); } } clr{pr};
                if (db->inTransaction()) pg->aborted = true;
                throwFailure(c, pr);
            }
            PQclear(pr);
            p.epoch = pg->epoch;
        }
        r = PQexecPrepared(c, p.name.constData(), p.paramCount, values.data(), nullptr, nullptr, 0);
    } else {
        r = PQexecParams(c, p.sql.constData(), p.paramCount, nullptr, values.data(), nullptr, nullptr, 0);
    }
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        struct Clear { PGresult* r; ~Clear() { PQclear(r); } } clr{r};
        if (db->inTransaction()) pg->aborted = true;
        throwFailure(c, r);
    }
    p.changes = p.writes ? QByteArray(PQcmdTuples(r)).toLongLong() : 0;
    if (!p.afterKeyed.isEmpty()) {
        PGresult* k = PQexec(c, p.afterKeyed.constData());
        if (PQresultStatus(k) != PGRES_TUPLES_OK) {
            struct Clear { PGresult* r; ~Clear() { PQclear(r); } } clr{k}, clr2{r};
            if (db->inTransaction()) pg->aborted = true;
            throwFailure(c, k);
        }
        PQclear(k);
    }
    if (p.writes) {
        ++pg->writes;
        if (p.returning && PQntuples(r) > 0) pg->lastInsertId = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
    }
    p.res = r;
    p.rows = (st == PGRES_TUPLES_OK && !p.returning) ? PQntuples(r) : 0;
    p.row = 0;
    return p.row < p.rows;
}

void Statement::pgReset()
{
    if (m_pg->res) { PQclear(m_pg->res); m_pg->res = nullptr; }
    m_pg->row = -1;
    m_pg->rows = 0;
    std::fill(m_pg->nulls.begin(), m_pg->nulls.end(), char(1));
}

int Statement::pgColumnCount() const { return m_pg->res ? PQnfields(m_pg->res) : 0; }

bool Statement::pgIsNull(int c) const
{
    const PgStatement& p = *m_pg;
    return !p.res || p.row < 0 || p.row >= p.rows || c < 0 || c >= PQnfields(p.res) || PQgetisnull(p.res, p.row, c);
}

QVariant Statement::pgValue(int c) const
{
    if (pgIsNull(c)) return QVariant();
    const PgStatement& p = *m_pg;
    return fromText(PQftype(p.res, c), PQgetvalue(p.res, p.row, c), PQgetlength(p.res, p.row, c));
}

QString Statement::pgColumnName(int c) const
{
    if (!m_pg->res || c < 0 || c >= PQnfields(m_pg->res)) return QString();
    const QString lowered = QString::fromUtf8(PQfname(m_pg->res, c));
    // the schema's own spelling where the name is one of its columns
    for (const TableInfo& t : Schema::tables())
        if (const ColumnInfo* col = t.column(lowered)) return col->name;
    return lowered;
}

qint64 Statement::pgChanges() const { return m_pg->changes; }

// --- the server's layout ---------------------------------------------------------------------------

namespace {

QString serverType(const ColumnInfo& c)
{
    const QString n = quotedName(asciiLower(c.name));
    switch (c.type) {
    case ColType::AutoNumber: return n + QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    case ColType::Integer: return n + QStringLiteral(" integer");
    case ColType::Text:
        return n + QStringLiteral(" text COLLATE \"C\" CHECK (char_length(%1) <= %2)").arg(n).arg(c.maxLength);
    case ColType::Memo: return n + QStringLiteral(" text COLLATE \"C\"");
    case ColType::Money: return n + QStringLiteral(" bigint");
    case ColType::DateTime:
        return n + QStringLiteral(" text COLLATE \"C\" CHECK (%1 ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$')").arg(n);
    case ColType::YesNo: return n + QStringLiteral(" integer CHECK (%1 IN (0,1))").arg(n);
    }
    return n;
}

// Index terms: a text column by its Turkish key, so that ordering and equality use the index;
// empty values first, as the views order them (walked backwards, the same index serves the
// descending order with empty values last).
QString indexTerms(const TableInfo& t, const QStringList& cols)
{
    QStringList out;
    for (const QString& c : cols) {
        const ColumnInfo* col = t.column(c);
        const QString n = quotedName(asciiLower(c));
        out << ((col && col->isText()) ? QStringLiteral("tr_key(%1)").arg(n) : n) + QStringLiteral(" NULLS FIRST");
    }
    return out.join(QStringLiteral(", "));
}

QString indexName(const QString& prefix, const TableInfo& t, const QStringList& idx)
{
    return quotedName(asciiLower(QStringLiteral("%1_%2_%3").arg(prefix, t.name, idx.join(QLatin1Char('_')))));
}

QStringList indexStatements(const TableInfo& t)
{
    QStringList s;
    const QString tn = quotedName(asciiLower(t.name));
    for (const QStringList& idx : t.indexes)
        s << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(indexName(QStringLiteral("ix"), t, idx), tn, indexTerms(t, idx));
    for (const QStringList& idx : t.uniqueIndexes)
        s << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(indexName(QStringLiteral("ux"), t, idx), tn, indexTerms(t, idx));
    return s;
}

QStringList tableAndIndexStatements(bool ifMissing)
{
    QStringList s;
    const QString ine = ifMissing ? QStringLiteral("IF NOT EXISTS ") : QString();
    for (const TableInfo& t : Schema::tables()) {
        QStringList cols;
        for (const ColumnInfo& c : t.columns) cols << serverType(c);
        const QString tn = quotedName(asciiLower(t.name));
        s << QStringLiteral("CREATE TABLE %1%2 (%3)").arg(ine, tn, cols.join(QStringLiteral(", ")));
        s << indexStatements(t);
        // every desk hears of every commit that changed this table
        s << QStringLiteral("DROP TRIGGER IF EXISTS veldoran_degisim ON %1").arg(tn);
        s << QStringLiteral("CREATE TRIGGER veldoran_degisim AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %1 "
                            "FOR EACH STATEMENT EXECUTE FUNCTION veldoran_degisti()").arg(tn);
    }
    return s;
}

QString foldTables(QString* to)
{
    QString from;
    to->clear();
    const QString lower = QStringLiteral("abcdefghijklmnopqrstuvwxyzıişçöüğ");
    for (QChar c : lower) {
        const QChar u(char16_t(turkceBuyukHarf(c.unicode())));
        if (u == c || from.contains(c)) continue;
        from += c;
        *to += u;
    }
    return from;
}

} // namespace

namespace PgSql {

// Every committed change tells the other desks which table it touched (the trigger runs once
// per statement; the server sends one notice per table and transaction).
QString noticeFunctionStatement()
{
    return QStringLiteral("CREATE OR REPLACE FUNCTION veldoran_degisti() RETURNS trigger LANGUAGE plpgsql "
                          "AS $f$ BEGIN PERFORM pg_notify('veldoran_degisim', TG_TABLE_NAME); RETURN NULL; END $f$");
}

QStringList functionStatements()
{
    QString to;
    const QString from = foldTables(&to);
    QStringList s;
    s << QStringLiteral("CREATE OR REPLACE FUNCTION tr_fold(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
                        "AS $f$ SELECT translate($1, '%1', '%2') $f$").arg(from, to);
    // Ç after C and before D, and so on: each Turkish letter becomes its base letter followed by
    // the highest code point, compared byte by byte
    QString key = QStringLiteral("tr_fold($1)");
    const QString pairs[][2] = {{QStringLiteral("Ç"), QStringLiteral("C")}, {QStringLiteral("Ğ"), QStringLiteral("G")},
                                {QStringLiteral("İ"), QStringLiteral("I")}, {QStringLiteral("Ö"), QStringLiteral("O")},
                                {QStringLiteral("Ş"), QStringLiteral("S")}, {QStringLiteral("Ü"), QStringLiteral("U")}};
    for (const auto& p : pairs) key = QStringLiteral("replace(%1, '%2', '%3' || chr(1114111))").arg(key, p[0], p[1]);
    s << QStringLiteral("CREATE OR REPLACE FUNCTION tr_key(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
                        "AS $f$ SELECT (%1) COLLATE \"C\" $f$").arg(key);
    // a pattern held in a column (a pattern typed by the operator is made a regular expression
    // by the program, with the [class] forms)
    s << QStringLiteral("CREATE OR REPLACE FUNCTION tr_like(text, text) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
                        "AS $f$ SELECT tr_fold($1) COLLATE \"C\" LIKE replace(tr_fold($2), '\\', '\\\\') $f$");
    // the embedded engine's total(): a sum that is 0 over no rows
    s << QStringLiteral("CREATE OR REPLACE AGGREGATE total(numeric) (SFUNC = numeric_add, STYPE = numeric, INITCOND = '0')");
    s << QStringLiteral("CREATE OR REPLACE AGGREGATE total(double precision) (SFUNC = float8pl, STYPE = double precision, INITCOND = '0')");
    s << noticeFunctionStatement();
    return s;
}

QStringList createStatements()
{
    QStringList s = functionStatements();
    s << QStringLiteral("CREATE TABLE veldoran_bilgi (anahtar text PRIMARY KEY, deger text)");
    s << tableAndIndexStatements(false);
    s << QStringLiteral("INSERT INTO veldoran_bilgi VALUES ('surum', '%1')").arg(Schema::version());
    s << QStringLiteral("INSERT INTO \"kullanicilar\" (\"no\", \"kullaniciadi\", \"sifre\", \"yetki\", \"olusturmatarih\", \"kullanicitipi\") "
                        "VALUES (1, 'YÖNETİCİ', 'c4ca4238a0b923820dcc509a6f75849b', 'TAM', '2026-01-01 00:00:00', 'YÖNETİCİ')");
    s << QStringLiteral("INSERT INTO \"ureticiler\" (\"ureticino\", \"ureticiadi\") VALUES (1, 'ZEMRA FINDIK')");
    s << keyCounterStatements();
    return s;
}

QStringList upgradeStatements(int)
{
    QStringList s = functionStatements();
    s << tableAndIndexStatements(true);
    return s;
}

QStringList indexRebuildStatements()
{
    QStringList s;
    for (const TableInfo& t : Schema::tables()) {
        for (const QStringList& idx : t.indexes) s << QStringLiteral("DROP INDEX IF EXISTS %1").arg(indexName(QStringLiteral("ix"), t, idx));
        for (const QStringList& idx : t.uniqueIndexes) s << QStringLiteral("DROP INDEX IF EXISTS %1").arg(indexName(QStringLiteral("ux"), t, idx));
        s << indexStatements(t);
    }
    return s;
}

QString statisticsStatement(bool vacuum)
{
    // the program's own tables only: the database-wide form walks the server's catalogue too,
    // which only a superuser may, with a warning for each
    QStringList names;
    for (const TableInfo& t : Schema::tables()) names << quotedName(asciiLower(t.name));
    return (vacuum ? QStringLiteral("VACUUM ANALYZE ") : QStringLiteral("ANALYZE ")) + names.join(QStringLiteral(", "));
}

QStringList keyCounterStatements()
{
    // the next auto-number follows the highest stored one (rows stored with their own numbers)
    QStringList s;
    for (const TableInfo& t : Schema::tables()) {
        if (t.keyColumn().isEmpty()) continue;
        const QString tn = asciiLower(t.name), k = asciiLower(t.keyColumn());
        s << QStringLiteral("SELECT setval(pg_get_serial_sequence('\"%1\"', '%2'), "
                            "greatest((SELECT max(\"%2\") FROM \"%1\"), 1), (SELECT max(\"%2\") FROM \"%1\") IS NOT NULL)").arg(tn, k);
    }
    return s;
}

} // namespace PgSql

// --- a connection for the database check -----------------------------------------------------------

std::unique_ptr<Database> Database::openServerForReading(const QString& location)
{
    std::unique_ptr<Database> d = connectedToServer(location);
    const QString shown = shownLocation(location);
    PGconn* c = d->m_pgc->conn;
    PGresult* r = PQexec(c, "SET default_transaction_read_only = on");
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString x = serverText(c, r);
    PQclear(r);
    if (!ok) throw DbError(QStringLiteral("Veritabanı sunucusu açılamadı: %1 (%2)").arg(x, shown));
    return d;
}
