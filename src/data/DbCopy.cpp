/*
 * Copies a business database file into a newly created server database and commits only once the
 * copy is proven. copy() first checks the direction of the copy. It then opens and vets the file
 * through openSource, runs DbCheck on it and has Database::create make the target. Inside one
 * server transaction and one read snapshot of the file, it clears the shipped rows, copies every
 * table with copyTable and advances the auto-number sequences. Before committing it compares
 * Figures and ledger findings from both ends. On any problem, emptyTarget drops what create made,
 * so the same command can be run again.
 */
#include "data/DbCopy.h"
#include "data/Database.h"
#include "data/DbCheck.h"
#include "data/PgBackend.h"
#include "data/Schema.h"
#include "platform/Money.h"
#include <QDir>
#include <QHash>
#include <QMap>
#include <QSet>
#include <sqlite3.h>
#include <algorithm>
#include <functional>

namespace {

using Prepare = std::function<std::unique_ptr<Statement>(const QString&)>;

// Double quotes keep mixed-case names such as ToplamBorc exactly as Schema spells them, on the
// file and on the server alike.
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Only A–Z change, and every other character stays as it is: "Musteriler" becomes "musteriler",
// while a non-ASCII letter such as 'Ö' is kept. The results are the names handed to
// pg_get_serial_sequence.
QString asciiLower(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    return out;
}

// Whole multiples of 100 go through text(), and anything else through fixedText(4). For example,
// 12300 uses text() and 12345 uses fixedText(4), so a remainder below 100 units still appears in
// the report.
QString amount(qint64 units)
{
    const Money m = Money::fromUnits(units);
    return units % 100 == 0 ? m.text() : m.fixedText(4);
}

// What must read the same on both ends.
struct Figures {
    QMap<QString, qint64> rows;                 // table -> rows
    QMap<QString, qint64> sums;                 // "table.column" -> sum of a money column
    QMap<qint64, QVariant> balances;            // customer -> ToplamBorc (empty stays empty)
};

// One query per Schema table reads the row count and the sum of every Money column together. The
// Prepare callback builds a Statement for either end, so the file and the server are read by the
// same code and the same SQL.
Figures figures(const Prepare& prepare)
{
    Figures f;
    for (const TableInfo& t : Schema::tables()) {
        QStringList terms{QStringLiteral("count(*)")};
        QStringList money;
        for (const ColumnInfo& c : t.columns)
            if (c.type == ColType::Money) {
                terms << QStringLiteral("sum(%1)").arg(quoted(c.name));
                money << c.name;
            }
        // With Money columns A and B this is SELECT count(*), sum("A"), sum("B") FROM the table.
        // Result column i+1 therefore belongs to money[i].
        std::unique_ptr<Statement> st = prepare(QStringLiteral("SELECT %1 FROM %2").arg(terms.join(QStringLiteral(", ")), quoted(t.name)));
        // If no row comes back, the table is left out of both maps, and differences() then names
        // nothing for it.
        if (!st->step()) continue;
        f.rows.insert(t.name, st->integer(0));
        // sum() over no rows is NULL and is stored here as 0, so an empty table reads 0 on both
        // ends.
        for (int i = 0; i < money.size(); ++i) f.sums.insert(t.name + QLatin1Char('.') + money[i], st->isNull(i + 1) ? 0 : st->integer(i + 1));
    }
    std::unique_ptr<Statement> st = prepare(QStringLiteral("SELECT \"MusteriNo\", \"ToplamBorc\" FROM \"Musteriler\" ORDER BY \"MusteriNo\""));
    while (st->step()) f.balances.insert(st->integer(0), st->isNull(1) ? QVariant() : QVariant(st->integer(1)));
    return f;
}

QString balanceText(const QVariant& v) { return v.isNull() ? QStringLiteral("boş") : amount(v.toLongLong()); }

// Lines naming every difference; empty when both ends read the same.
QStringList differences(const Figures& file, const Figures& server)
{
    // The comparison is keyed on the file's figures; the server's figures only matter where the
    // file has the same key.
    QStringList out;
    for (auto it = file.rows.constBegin(); it != file.rows.constEnd(); ++it)
        if (server.rows.value(it.key(), -1) != it.value())
            out << QStringLiteral("'%1' tablosu: dosyada %2 satır, sunucuda %3.").arg(it.key()).arg(it.value()).arg(server.rows.value(it.key(), -1));
    for (auto it = file.sums.constBegin(); it != file.sums.constEnd(); ++it)
        if (!server.sums.contains(it.key()) || server.sums.value(it.key()) != it.value())
            out << QStringLiteral("'%1' toplamı: dosyada %2, sunucuda %3.").arg(it.key(), amount(it.value()), amount(server.sums.value(it.key())));
    // The union of customer numbers from both ends, sorted, yields one line per customer in a
    // stable ascending order.
    QSet<qint64> customers;
    for (auto it = file.balances.constBegin(); it != file.balances.constEnd(); ++it) customers.insert(it.key());
    for (auto it = server.balances.constBegin(); it != server.balances.constEnd(); ++it) customers.insert(it.key());
    QList<qint64> sorted(customers.begin(), customers.end());
    std::sort(sorted.begin(), sorted.end());
    for (qint64 no : sorted) {
        const bool inFile = file.balances.contains(no), inServer = server.balances.contains(no);
        // A customer present on only one end gets a single line naming that end, and no balance
        // comparison.
        if (!inFile || !inServer) {
            out << QStringLiteral("Müşteri %1 yalnız %2 var.").arg(no).arg(inFile ? QStringLiteral("dosyada") : QStringLiteral("sunucuda"));
            continue;
        }
        const QVariant a = file.balances.value(no), b = server.balances.value(no);
        // Two nulls are equal; a null against a number differs; two numbers are compared as 64-bit
        // integers.
        if (a.isNull() != b.isNull() || (!a.isNull() && a.toLongLong() != b.toLongLong()))
            out << QStringLiteral("Müşteri %1 bakiyesi: dosyada %2, sunucuda %3.").arg(no).arg(balanceText(a), balanceText(b));
    }
    return out;
}

// The ledger findings, comparable between the ends: the file's own storage findings (the
// engine's check, values kept in a form the server's columns would not take) have no
// counterpart on the server.
QStringList ledgerFindings(const QVector<DbCheck::Finding>& found)
{
    // Each finding becomes "<kind number> <text>", and the list is sorted. Two ends are therefore
    // equal when they report the same findings in any order, but the wording must match exactly.
    QStringList out;
    for (const DbCheck::Finding& f : found)
        if (f.kind != DbCheck::Kind::Integrity) out << QString::number(int(f.kind)) + QLatin1Char(' ') + f.text;
    std::sort(out.begin(), out.end());
    return out;
}

void findingLines(QStringList& report, const QString& where, const QVector<DbCheck::Finding>& found)
{
    // With no findings, a single line names the end and the clean text. Otherwise a count line
    // follows, with each finding indented two spaces.
    if (found.isEmpty()) {
        report << QStringLiteral("Denetim (%1): %2").arg(where, DbCheck::cleanText());
        return;
    }
    report << QStringLiteral("Denetim (%1): %2 sorun bulundu:").arg(where).arg(found.size());
    for (const DbCheck::Finding& f : found) report << QStringLiteral("  ") + f.text;
}

// What openSource read from the file. The shared_ptr keeps the read-only connection alive for as
// long as copy() reads from it.
struct Source {
    std::shared_ptr<sqlite3> db;
    int version = 0;
    QHash<QString, qint64> counters;            // sqlite_sequence, lower-cased table name -> last number handed out
};

// The file as the copy needs it: this program's, of this program's layout version, every
// table and column there. Raises DbError naming what is wrong.
Source openSource(const QString& file)
{
    // The checks run in a fixed order: not this program's file, then a newer version, then an
    // older version, then each missing table or column. The first problem found is the one
    // reported.
    Source s;
    s.db = DbCheck::openFileReadOnly(file);
    sqlite3* db = s.db.get();
    const QString shown = QDir::toNativeSeparators(file);
    try {
        // If no row comes back, version stays 0, and the file is then rejected as not this
        // program's.
        Statement v(db, QStringLiteral("PRAGMA user_version"));
        if (v.step()) s.version = int(v.integer(0));
        // Table and column names are stored lower-cased, so comparing them with Schema ignores
        // case.
        QHash<QString, QSet<QString>> present;
        Statement tables(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
        while (tables.step()) {
            const QString t = tables.text(0);
            Statement cols(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
            cols.bindAll({t});
            QSet<QString>& set = present[t.toLower()];
            while (cols.step()) set.insert(cols.text(0).toLower());
        }
        int known = 0;
        for (const TableInfo& t : Schema::tables())
            if (present.contains(t.name.toLower())) ++known;
        // Either no Schema table is present at all, or user_version is below 1.
        if (known == 0 || s.version < 1)
            throw DbError(QStringLiteral("Dosya bu programın veritabanı değil; kopyalanmadı: %1").arg(shown));
        if (s.version > Schema::version())
            throw DbError(QStringLiteral("Dosya programın daha yeni bir sürümüyle oluşturulmuş (sürüm %1, bu program en çok %2); "
                                         "kopyalanmadı. Programın yeni sürümünün araç programıyla kopyalayınız: %3")
                              .arg(s.version).arg(Schema::version()).arg(shown));
        if (s.version < Schema::version())
            throw DbError(QStringLiteral("Dosya programın eski bir sürümüyle oluşturulmuş (sürüm %1, bu program %2); kopyalanmadı. "
                                         "Dosyayı önce programla bir kez açınız (program açarken dosyayı günceller), sonra tekrar "
                                         "kopyalayınız. Kopyalama dosyayı yalnızca okur: %3")
                              .arg(s.version).arg(Schema::version()).arg(shown));
        for (const TableInfo& t : Schema::tables()) {
            const auto it = present.constFind(t.name.toLower());
            if (it == present.constEnd())
                throw DbError(QStringLiteral("Dosyada '%1' tablosu yok; kopyalanmadı. Önce 'veldoran-db check' ile denetleyiniz: %2").arg(t.name, shown));
            for (const ColumnInfo& c : t.columns)
                if (!it->contains(c.name.toLower()))
                    throw DbError(QStringLiteral("Dosyada '%1' tablosunun '%2' sütunu yok; kopyalanmadı: %3").arg(t.name, c.name, shown));
        }
        // SQLite keeps sqlite_sequence only for tables declared AUTOINCREMENT. Without it,
        // counters stays empty and the sequences follow the highest keys alone.
        if (present.contains(QStringLiteral("sqlite_sequence"))) {
            Statement seq(db, QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
            while (seq.step()) s.counters.insert(seq.text(0).toLower(), seq.integer(1));
        }
    } catch (const DbError&) {
        throw;
    } catch (const AppError& e) {
        throw DbError(QStringLiteral("Veritabanı okunamadı: %1 (%2)").arg(e.text(), shown), e.details());
    }
    return s;
}

// Every row of a table, every column as stored, keys included; several rows a statement.
qint64 copyTable(sqlite3* src, Database* dst, const TableInfo& t)
{
    QStringList cols;
    for (const ColumnInfo& c : t.columns) cols << quoted(c.name);
    const int n = int(cols.size());
    // the server takes at most 65535 values a statement
    const int perStatement = std::max(1, std::min(500, 30000 / std::max(1, n)));
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(quoted(t.name), cols.join(QStringLiteral(", ")));
    QStringList marks;
    marks.fill(QStringLiteral("?"), n);
    const QString one = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    const auto sqlFor = [&](int rows) {
        QStringList tuples;
        tuples.fill(one, rows);
        return head + tuples.join(QStringLiteral(", "));
    };
    const QString key = t.keyColumn();
    // Rows are read in key order when the table has a key column, and in stored order otherwise.
    Statement rd(src, QStringLiteral("SELECT %1 FROM %2%3").arg(cols.join(QStringLiteral(", ")), quoted(t.name),
                                                                 key.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + quoted(key)));
    std::unique_ptr<Statement> full;
    QVariantList values;
    values.reserve(perStatement * n);
    int pending = 0;
    qint64 total = 0;
    const auto flush = [&] {
        // After a row count that is an exact multiple of perStatement, the loop has already
        // flushed, and the final flush() returns here.
        if (pending == 0) return;
        // Full batches reuse one statement built once, reset and rebound each time. Only the
        // shorter last batch gets a one-off statement sized to its own row count.
        if (pending == perStatement) {
            if (!full) full = std::make_unique<Statement>(dst, sqlFor(perStatement), true);
            full->reset();
            full->bindAll(values);
            full->step();
        } else {
            Statement st(dst, sqlFor(pending));
            st.bindAll(values);
            st.step();
        }
        total += pending;
        pending = 0;
        values.clear();
    };
    while (rd.step()) {
        // Values are read as the file stores them and bound unchanged, keys included.
        for (int i = 0; i < n; ++i) values << rd.value(i);
        if (++pending == perStatement) flush();
    }
    flush();
    return total;
}

// What Database::create made, taken away again: the server database is left as empty as it
// was found, so the copy can be run again.
QString emptyTarget(const QString& location, Database* open)
{
    // When copy() has no connection to pass, a connection is opened here and owned only for this
    // cleanup.
    std::unique_ptr<Database> own;
    try {
        Database* db = open;
        if (!db) {
            own = Database::open(location);
            db = own.get();
        }
        Transaction t(db);
        // Every Schema table, veldoran_bilgi, the functions and the aggregates are dropped in one
        // transaction. Either all of them go, or the returned text tells the technician to
        // recreate the database.
        for (const TableInfo& table : Schema::tables()) db->exec(QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE").arg(quoted(table.name)));
        db->exec(QStringLiteral("DROP TABLE IF EXISTS veldoran_bilgi CASCADE"));
        db->exec(QStringLiteral("DROP FUNCTION IF EXISTS tr_like(text, text), tr_key(text), tr_fold(text), veldoran_degisti() CASCADE"));
        db->exec(QStringLiteral("DROP AGGREGATE IF EXISTS total(numeric), total(double precision)"));
        t.commit();
    } catch (const AppError& e) {
        return QStringLiteral("Sunucuda oluşturulan boş tablolar kaldırılamadı (%1); veritabanını sunucuda silip yeniden "
                              "oluşturunuz.").arg(e.text());
    }
    return QString();
}

} // namespace

namespace DbCopy {

Result copy(const QString& file, const QString& location)
{
    Result r;
    QStringList& report = r.report;
    // The only accepted direction is a file source with a server target; any other pair gets the
    // usage line and an early return.
    if (Database::isServerLocation(file) || !Database::isServerLocation(location)) {
        report << QStringLiteral("Kopyalama bir veritabanı dosyasından bir sunucu veritabanına yapılır: "
                                 "veldoran-db copy DOSYA postgresql://sunucu/veritabani");
        return r;
    }
    const QString shown = Database::shownLocation(location);

    Source src;
    QVector<DbCheck::Finding> fileFindings;
    try {
        // Both the file vetting and the file check run before Database::create. A failure here
        // leaves the server untouched, as the report says.
        src = openSource(file);
        fileFindings = DbCheck::run(file);
    } catch (const AppError& e) {
        report << e.text() << QStringLiteral("Hiçbir şey kopyalanmadı; sunucudaki veritabanına dokunulmadı.");
        return r;
    }
    report << QStringLiteral("Kaynak: %1 (veritabanı sürümü %2)").arg(QDir::toNativeSeparators(file)).arg(src.version);
    report << QStringLiteral("Hedef: %1").arg(shown);

    try {
        // A create failure also returns before anything was written.
        Database::create(location);
    } catch (const AppError& e) {
        report << e.text() << QStringLiteral("Hiçbir şey kopyalanmadı; sunucudaki veritabanına dokunulmadı.");
        return r;
    }

    std::unique_ptr<Database> db;
    QStringList problems;
    QStringList copied;
    QVector<DbCheck::Finding> serverFindings;
    int customers = 0, moneyColumns = 0, tableCount = 0;
    try {
        db = Database::open(location);
        sqlite3* s = src.db.get();
        // one snapshot of the file: a desk still saving into it can't tear a receipt from its movement
        Statement(s, QStringLiteral("BEGIN")).step();
        Transaction t(db.get());
        // the new database's shipped rows (the first user, the producer) give way to the file's own
        for (const TableInfo& table : Schema::tables()) db->exec(QStringLiteral("DELETE FROM %1").arg(quoted(table.name)));
        for (const TableInfo& table : Schema::tables()) {
            qint64 rows = 0;
            try {
                rows = copyTable(s, db.get(), table);
            } catch (const AppError& e) {
                throw DbError(QStringLiteral("'%1' tablosu kopyalanırken: %2").arg(table.name, e.text()), e.details());
            }
            copied << QStringLiteral("  %1: %2 satır").arg(table.name).arg(rows);
        }
        // an auto-number once handed out (even to a row deleted since) is never handed out again
        for (const TableInfo& table : Schema::tables()) {
            // Tables without a key column have no sequence to advance.
            if (table.keyColumn().isEmpty()) continue;
            // An empty table gives NULL, which toLongLong reads as 0.
            const qint64 highest = db->scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(quoted(table.keyColumn()), quoted(table.name))).toLongLong();
            // The next number must pass both the highest key copied and the file's own counter.
            // With highest 40 and counter 57, last is 57.
            const qint64 last = std::max(highest, src.counters.value(table.name.toLower(), 0));
            // The third argument is at least 1, and the flag is "true" only when last >= 1. So
            // last 57 makes the next number 58, while last 0 gives setval(…, 1, false) and the
            // next number is 1.
            db->scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), ?, ?)"),
                       {quoted(asciiLower(table.name)), asciiLower(table.keyColumn()), std::max<qint64>(last, 1),
                        last >= 1 ? QStringLiteral("true") : QStringLiteral("false")});
        }
        // Both ends are read through figures() with the same SQL: the file inside its snapshot,
        // the server inside the uncommitted transaction.
        const Figures a = figures([&](const QString& sql) { return std::make_unique<Statement>(s, sql); });
        const Figures b = figures([&](const QString& sql) { return std::make_unique<Statement>(db.get(), sql); });
        problems << differences(a, b);
        customers = int(a.balances.size());
        moneyColumns = int(a.sums.size());
        tableCount = int(a.rows.size());
        serverFindings = DbCheck::runOnServer(db.get());
        // The same ledger findings on both ends don't stop the copy; different ones do.
        if (ledgerFindings(fileFindings) != ledgerFindings(serverFindings))
            problems << QStringLiteral("Denetim iki uçta farklı sonuç verdi (ayrıntılar aşağıda).");
        // Any problem skips the commit, and t leaves scope uncommitted.
        if (problems.isEmpty()) t.commit();
    } catch (const AppError& e) {
        problems << QStringLiteral("Kopyalama başarısız: %1").arg(e.text());
    }
    // This ends the file's read snapshot on every path, failed or not; the file was only read.
    sqlite3_exec(src.db.get(), "ROLLBACK", nullptr, nullptr, nullptr);

    if (!problems.isEmpty()) {
        report << problems;
        // Findings are listed only when either end had some, so a plain copy failure prints just
        // its problems.
        if (!serverFindings.isEmpty() || !fileFindings.isEmpty()) {
            findingLines(report, QStringLiteral("dosya"), fileFindings);
            findingLines(report, QStringLiteral("sunucu"), serverFindings);
        }
        // db may still be null if Database::open failed; emptyTarget then opens its own
        // connection.
        const QString left = emptyTarget(location, db.get());
        report << (left.isEmpty() ? QStringLiteral("Hiçbir şey kopyalanmadı; sunucudaki veritabanı boş bırakıldı.") : left);
        return r;
    }
    // the planner's figures of the new rows: without them the first desks get plans made for
    // empty tables until the server's own housekeeping comes round
    try {
        // This runs after the commit, so a failure here only adds a note and the copy stands.
        db->exec(PgSql::statisticsStatement(true));
    } catch (const AppError&) {
        report << QStringLiteral("Not: sunucunun tablo istatistikleri güncellenemedi; sunucu bunu kendisi de zamanla yapar.");
    }
    report << QStringLiteral("Kopyalanan satırlar:") << copied;
    report << QStringLiteral("Anahtarlar olduğu gibi kopyalandı; otomatik numaralar en büyük anahtardan ve dosyanın verdiği son numaradan sonra devam eder.");
    report << QStringLiteral("Karşılaştırma: %1 tablonun satır sayısı, %2 müşterinin bakiyesi ve %3 para sütununun toplamı iki uçta aynı.")
                  .arg(tableCount).arg(customers).arg(moneyColumns);
    findingLines(report, QStringLiteral("dosya"), fileFindings);
    findingLines(report, QStringLiteral("sunucu"), serverFindings);
    // Exit code 0 requires no findings on either end, Integrity included. Matching findings still
    // let the copy commit but give 1.
    r.exitCode = fileFindings.isEmpty() && serverFindings.isEmpty() ? 0 : 1;
    report << (r.exitCode == 0 ? QStringLiteral("Kopyalama tamamlandı: kopya eksiksiz, iki uç da sağlam.")
                               : QStringLiteral("Kopyalama tamamlandı: kopya eksiksiz, ancak denetim iki uçta da aynı sorunları buldu (yukarıda)."));
    return r;
}

} // namespace DbCopy
