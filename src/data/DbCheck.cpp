#include "data/DbCheck.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "platform/Money.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <sqlite3.h>
#include <cstring>
#include <functional>

namespace {

using DbCheck::Finding;
using DbCheck::Kind;

// The text columns are declared with the program's Turkish collation: the engine needs it to
// walk and verify their indexes.
int turkce(void*, int na, const void* a, int nb, const void* b)
{
    if (na == nb && std::memcmp(a, b, size_t(na)) == 0) return 0;
    return TextRules::compare(QString::fromUtf8(static_cast<const char*>(a), na), QString::fromUtf8(static_cast<const char*>(b), nb));
}

QString nativePath(const QString& p) { return QDir::toNativeSeparators(p); }

// Amounts as the operator reads them (1.234,50); amounts compared in one line where any has more
// than two decimals show all four (1.234,5001), so a difference of a ten-thousandth is visible.
bool fine(std::initializer_list<qint64> units)
{
    for (qint64 u : units)
        if (u % 100 != 0) return true;
    return false;
}

QString money(qint64 units, bool fourDecimals = false)
{
    const Money m = Money::fromUnits(units);
    if (!fourDecimals && units % 100 == 0) return m.text();
    QString t = m.fixedText(4);   // -1234,5001
    const int comma = t.indexOf(QLatin1Char(','));
    const int digitsFrom = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (int i = comma - 3; i > digitsFrom; i -= 3) t.insert(i, QLatin1Char('.'));
    return t;
}

QString quotedText(const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }

// The checks are written once; where the file's engine and the server differ (types, text
// comparison, casts, aggregates) the SQL takes the few words that differ from here.
class Checker {
public:
    Checker(sqlite3* db, QVector<Finding>* out) : m_db(db), m_out(out) {}
    Checker(Database* server, QVector<Finding>* out) : m_server(server), m_out(out) {}

    void add(Kind k, const QString& text) { m_out->append({k, text}); }

    std::unique_ptr<Statement> prepare(QString sql) const
    {
        if (!m_server) return std::make_unique<Statement>(m_db, sql);
        // the server's texts are "C" collated: compared byte by byte already
        sql.replace(QLatin1String(" COLLATE BINARY"), QString());
        return std::make_unique<Statement>(m_server, sql);
    }

    // Runs a read-only statement and hands each row to `row`.
    void each(const QString& sql, const std::function<void(Statement&)>& row)
    {
        std::unique_ptr<Statement> st = prepare(sql);
        while (st->step()) row(*st);
    }

    // A check that fails in the engine (a damaged page, say) is reported and the others go on.
    // On the server a failed statement spoils the transaction: each check runs in a savepoint
    // that is dropped when it fails, and the snapshot stays the same for the next.
    void guarded(const QString& what, const std::function<void()>& check)
    {
        if (m_server) m_server->exec(QStringLiteral("SAVEPOINT denetim"));
        try {
            check();
            if (m_server) m_server->exec(QStringLiteral("RELEASE SAVEPOINT denetim"));
        } catch (const AppError& e) {
            if (m_server) {
                try {
                    m_server->exec(QStringLiteral("ROLLBACK TO SAVEPOINT denetim"));
                    m_server->exec(QStringLiteral("RELEASE SAVEPOINT denetim"));
                } catch (const AppError&) {
                }
            }
            add(Kind::NotChecked, QStringLiteral("Denetlenemedi (%1): %2").arg(what, e.text()));
        }
    }

    // A text column holding a whole number written the way the program writes it ("7000001"): the
    // only form that links a movement to its document or customer. The server refuses to cast a
    // text that is no number, so there the form is looked at first.
    QString canonical(const QString& column) const
    {
        if (!m_server) return QStringLiteral("(%1 COLLATE BINARY = CAST(CAST(%1 AS INTEGER) AS TEXT))").arg(column);
        return QStringLiteral("(CASE WHEN %1 ~ '^-?[0-9]{1,18}$' THEN CAST(CAST(%1 AS INTEGER) AS TEXT) = %1 ELSE false END)").arg(column);
    }
    // The number such a column holds; empty when it holds none in that form.
    QString asInteger(const QString& column) const
    {
        return QStringLiteral("(CASE WHEN %1 THEN CAST(%2 AS INTEGER) END)").arg(canonical(column), column);
    }
    // A condition that may be empty, as a yes/no value (empty: no).
    QString flag(const QString& condition) const
    {
        return m_server ? QStringLiteral("coalesce(%1, false)").arg(condition) : QStringLiteral("ifnull(%1,0)").arg(condition);
    }
    // The values of a group, one text: "1, 2".
    QString list(const QString& column) const
    {
        return m_server ? QStringLiteral("string_agg(CAST(%1 AS TEXT), ', ' ORDER BY %1)").arg(column)
                        : QStringLiteral("group_concat(%1, ', ')").arg(column);
    }
    QString notSame() const { return m_server ? QStringLiteral("IS DISTINCT FROM") : QStringLiteral("IS NOT"); }

    bool layout();
    void integrity(DbCheck::Depth depth);
    void storedForms(DbCheck::Depth depth);
    void balances();
    void movements();
    void receiptsAndPurchases();
    void receiptNumbers();
    void financeLinks();
    void receiptLines();

    bool has(const QString& table, const QStringList& columns) const
    {
        auto it = m_columns.constFind(table.toLower());
        if (it == m_columns.constEnd()) return false;
        for (const QString& c : columns)
            if (!it->contains(c.toLower())) return false;
        return true;
    }

private:
    sqlite3* m_db = nullptr;
    Database* m_server = nullptr;
    QVector<Finding>* m_out;
    QHash<QString, QSet<QString>> m_columns;   // present tables (lower case) and their columns
};

// Returns false when nothing of this program's layout is there (no other check makes sense).
bool Checker::layout()
{
    qint64 version = 0;
    // the server keeps the layout version in a table of its own, the file in its header
    const QString versionPlace = m_server ? QStringLiteral("veldoran_bilgi") : QStringLiteral("user_version");
    const QString notOurs = m_server ? QStringLiteral("Sunucudaki veritabanı bu programın değil") : QStringLiteral("Dosya bu programın veritabanı değil");
    if (m_server) {
        each(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns WHERE table_schema = current_schema()"),
             [&](Statement& st) { m_columns[st.text(0).toLower()].insert(st.text(1).toLower()); });
        if (m_columns.value(QStringLiteral("veldoran_bilgi")).contains(QStringLiteral("deger")))
            each(QStringLiteral("SELECT deger FROM veldoran_bilgi WHERE anahtar = 'surum'"),
                 [&](Statement& st) { version = st.text(0).toLongLong(); });
    } else {
        QStringList present;
        each(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"), [&](Statement& st) { present << st.text(0); });
        for (const QString& t : present) {
            QSet<QString> cols;
            Statement st(m_db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
            st.bindAll({t});
            while (st.step()) cols.insert(st.text(0).toLower());
            m_columns.insert(t.toLower(), cols);
        }
        each(QStringLiteral("PRAGMA user_version"), [&](Statement& st) { version = st.integer(0); });
    }

    int known = 0;
    for (const TableInfo& t : Schema::tables())
        if (m_columns.contains(t.name.toLower())) ++known;
    if (known == 0) {
        add(Kind::Layout, QStringLiteral("%1: programın tablolarından hiçbiri yok.").arg(notOurs));
        return false;
    }
    if (version < 1)
        add(Kind::Layout, QStringLiteral("%1: veritabanı sürüm bilgisi (%2) yok.").arg(notOurs, versionPlace));
    else if (version > Schema::version())
        add(Kind::Layout, QStringLiteral("Veritabanı programın daha yeni bir sürümüyle oluşturulmuş (sürüm %1, bu program en çok %2 sürümünü tanır); "
                                         "denetim eksik kalabilir.").arg(version).arg(Schema::version()));
    for (const TableInfo& t : Schema::tables()) {
        auto it = m_columns.constFind(t.name.toLower());
        if (it == m_columns.constEnd()) {
            // an older file gets the table when the program opens it
            if (t.since > version) continue;
            add(Kind::Layout, QStringLiteral("'%1' tablosu yok.").arg(t.name));
            continue;
        }
        for (const ColumnInfo& c : t.columns)
            if (!it->contains(c.name.toLower()))
                add(Kind::Layout, QStringLiteral("'%1' tablosunda '%2' sütunu yok.").arg(t.name, c.name));
    }
    return true;
}

void Checker::integrity(DbCheck::Depth depth)
{
    // the server keeps its own pages and indexes sound (write-ahead log, checksummed recovery);
    // it has no check a client could run
    if (m_server) return;
    const QString pragma = depth == DbCheck::Depth::Full ? QStringLiteral("integrity_check") : QStringLiteral("quick_check");
    guarded(QStringLiteral("veritabanı motorunun bütünlük denetimi"), [&] {
        QStringList lines;
        each(QStringLiteral("PRAGMA %1(1000)").arg(pragma), [&](Statement& st) { lines << st.text(0); });
        if (lines.size() == 1 && lines.first() == QLatin1String("ok")) return;
        for (const QString& l : lines)
            add(Kind::Integrity, QStringLiteral("Veritabanı dosyası bozuk (motorun bütünlük denetimi): %1").arg(l));
    });
}

// Every value in the form the program stores it (the rules its tables declare). The engine's
// own check skips declared rules on a read-only connection, so they are tested here: one scan
// per table finds whether any row breaks a rule, and only then is each column looked at. The
// quick check looks at the number columns only (money, counters, numbers), the full one at
// dates and text lengths too.
void Checker::storedForms(DbCheck::Depth depth)
{
    for (const TableInfo& t : Schema::tables()) {
        QStringList conds, names;
        for (const ColumnInfo& c : t.columns) {
            if (!has(t.name, {c.name}) || c.type == ColType::AutoNumber) continue;
            const QString n = QLatin1Char('"') + c.name + QLatin1Char('"');
            QString bad;
            // on the server the column types hold numbers as numbers: what they leave open (a
            // text's length, a date's form, a yes/no value) is looked at, as the table's own
            // rules would, were they dropped
            if (m_server) {
                switch (c.type) {
                case ColType::YesNo: bad = QStringLiteral("(%1 IS NOT NULL AND %1 NOT IN (0,1))").arg(n); break;
                case ColType::DateTime:
                    if (depth == DbCheck::Depth::Quick) continue;
                    bad = QStringLiteral("(%1 IS NOT NULL AND %1 !~ '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$')").arg(n);
                    break;
                case ColType::Text:
                    if (depth == DbCheck::Depth::Quick) continue;
                    bad = QStringLiteral("char_length(%1) > %2").arg(n).arg(c.maxLength);
                    break;
                default: continue;
                }
                conds << bad;
                names << c.name;
                continue;
            }
            switch (c.type) {
            case ColType::Money: bad = QStringLiteral("typeof(%1) NOT IN ('integer','null')").arg(n); break;
            case ColType::Integer:
                bad = QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) <> 'integer' OR %1 NOT BETWEEN -2147483648 AND 2147483647))").arg(n);
                break;
            case ColType::YesNo: bad = QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) <> 'integer' OR %1 NOT IN (0,1)))").arg(n); break;
            case ColType::DateTime:
                if (depth == DbCheck::Depth::Quick) continue;
                bad = QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) <> 'text' OR %1 NOT GLOB "
                                     "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'))").arg(n);
                break;
            case ColType::Text:
                if (depth == DbCheck::Depth::Quick) continue;
                bad = QStringLiteral("length(%1) > %2").arg(n).arg(c.maxLength);
                break;
            default: continue;
            }
            conds << bad;
            names << c.name;
        }
        if (conds.isEmpty()) continue;
        const bool keyed = !t.keyColumn().isEmpty() && has(t.name, {t.keyColumn()});
        const QString key = keyed ? t.keyColumn() : m_server ? QStringLiteral("satır") : QStringLiteral("rowid");
        const QString keySql = keyed ? QLatin1Char('"') + key + QLatin1Char('"') : m_server ? QStringLiteral("row_number() OVER ()") : key;
        guarded(QStringLiteral("'%1' tablosundaki değerlerin biçimi").arg(t.name), [&] {
            bool any = false;
            each(QStringLiteral("SELECT 1 FROM \"%1\" WHERE %2 LIMIT 1").arg(t.name, conds.join(QStringLiteral(" OR "))),
                 [&](Statement&) { any = true; });
            if (!any) return;
            for (int i = 0; i < conds.size(); ++i) {
                qint64 count = 0;
                QStringList rows;
                const ColumnInfo* col = t.column(names[i]);
                const QString form = !m_server ? QStringLiteral("typeof(\"%1\"), quote(\"%1\")").arg(names[i])
                                     : col && (col->isText() || col->type == ColType::DateTime)
                                         ? QStringLiteral("CAST(pg_typeof(\"%1\") AS TEXT), quote_nullable(\"%1\")").arg(names[i])
                                         : QStringLiteral("CAST(pg_typeof(\"%1\") AS TEXT), CAST(\"%1\" AS TEXT)").arg(names[i]);
                each(QStringLiteral("SELECT %1, %2 FROM \"%3\" WHERE %4 ORDER BY 1").arg(keySql, form, t.name, conds[i]),
                     [&](Statement& st) {
                         if (++count <= 5) rows << QStringLiteral("%1 %2 (%3 %4)").arg(key).arg(st.integer(0)).arg(st.text(1), st.text(2).left(40));
                     });
                if (count == 0) continue;
                add(Kind::Integrity, QStringLiteral("'%1' tablosunun '%2' sütununda %3 satırın değeri programın sakladığı biçimde değil: %4%5.")
                                         .arg(t.name, names[i]).arg(count).arg(rows.join(QStringLiteral(", ")),
                                                                              count > rows.size() ? QStringLiteral(", ...") : QString()));
            }
        });
    }
}

// ToplamBorc (empty = 0) must equal the effect of the customer's movements: a purchase's Alacak
// (stored negative) and a payment's Borc are added, a collection's Alacak (discount included)
// is taken off. A new customer starts at 0 or empty; no window sets a balance without a movement.
void Checker::balances()
{
    if (!has(QStringLiteral("Musteriler"), {QStringLiteral("MusteriNo"), QStringLiteral("AdiSoyadi"), QStringLiteral("TelefonNumarasi"),
                                            QStringLiteral("ToplamBorc")}) ||
        !has(QStringLiteral("cariHareketleri"), {QStringLiteral("MusteriNo"), QStringLiteral("HareketTipi"), QStringLiteral("Alacak"),
                                                 QStringLiteral("Borc")}))
        return;
    guarded(QStringLiteral("müşteri bakiyeleri"), [&] {
        const QString sql = QStringLiteral(
            "SELECT m.MusteriNo, m.AdiSoyadi, m.TelefonNumarasi, ifnull(m.ToplamBorc,0), ifnull(e.s,0), ifnull(e.n,0) "
            "FROM Musteriler m LEFT JOIN ("
            "  SELECT %2 AS no, count(*) AS n, "
            "         sum(CASE WHEN HareketTipi COLLATE BINARY = 'FINDIK ALIMI' THEN ifnull(Alacak,0) "
            "                  WHEN HareketTipi COLLATE BINARY = 'Tahsilat' THEN -ifnull(Alacak,0) "
            "                  WHEN HareketTipi COLLATE BINARY = 'Ödeme' THEN ifnull(Borc,0) ELSE 0 END) AS s "
            "  FROM cariHareketleri WHERE %1 GROUP BY 1) e ON e.no = m.MusteriNo "
            "WHERE ifnull(m.ToplamBorc,0) <> ifnull(e.s,0) ORDER BY m.MusteriNo").arg(canonical(QStringLiteral("MusteriNo")), asInteger(QStringLiteral("MusteriNo")));
        each(sql, [&](Statement& st) {
            const qint64 stored = st.integer(3), effect = st.integer(4);
            const bool f = fine({stored, effect, stored - effect});
            add(Kind::Balance, QStringLiteral("Müşteri %1 (%2, %3): bakiye (ToplamBorc) %4, hareketlerinin toplamı %5 (%6 hareket); fark %7.")
                                   .arg(st.integer(0)).arg(st.text(1), st.text(2), money(stored, f), money(effect, f))
                                   .arg(st.integer(5)).arg(money(stored - effect, f)));
        });
    });
}

// Movements the balance rule can't place: an unknown kind, or a customer number that isn't a
// number. (A movement of a customer deleted since is kept on purpose and is not reported.)
void Checker::movements()
{
    if (!has(QStringLiteral("cariHareketleri"), {QStringLiteral("no"), QStringLiteral("HareketTipi"), QStringLiteral("MusteriNo"),
                                                 QStringLiteral("MusteriAdi"), QStringLiteral("SatisNo")}))
        return;
    guarded(QStringLiteral("cari hareket türleri"), [&] {
        const QString sql = QStringLiteral(
            "SELECT no, HareketTipi, MusteriNo, MusteriAdi, SatisNo, "
            "       %1, %2 "
            "FROM cariHareketleri "
            "WHERE NOT %1 OR NOT %2 ORDER BY no")
                                .arg(flag(QStringLiteral("HareketTipi COLLATE BINARY IN ('FINDIK ALIMI','Tahsilat','Ödeme')")),
                                     flag(canonical(QStringLiteral("MusteriNo"))));
        each(sql, [&](Statement& st) {
            const QString who = QStringLiteral("Cari hareket %1 (SatisNo %2, müşteri no %3, %4)")
                                    .arg(st.integer(0)).arg(quotedText(st.text(4)), quotedText(st.text(2)), st.text(3));
            if (!st.integer(5))
                add(Kind::Movement, who + QStringLiteral(": hareket tipi %1 tanınmıyor (FINDIK ALIMI, Tahsilat veya Ödeme olmalı); bakiyeye etkisi hesaplanamaz.")
                                          .arg(quotedText(st.text(1))));
            if (!st.integer(6))
                add(Kind::Movement, who + QStringLiteral(": müşteri numarası geçerli bir sayı değil; hiçbir müşterinin bakiyesine bağlanamıyor."));
        });
    });
}

// Each receipt has exactly one purchase movement (SatisNo = its number) of the same customer
// and the negated amount; each purchase movement has its receipt. Both sides go through one
// sort by number; only the numbers found wrong are looked at row by row.
void Checker::receiptsAndPurchases()
{
    const bool receipts = has(QStringLiteral("uretim_hizmet"), {QStringLiteral("islemID"), QStringLiteral("HizmetNo"), QStringLiteral("MusteriAdi"),
                                                               QStringLiteral("MusteriNo"), QStringLiteral("Tutar")});
    const bool ledger = has(QStringLiteral("cariHareketleri"), {QStringLiteral("no"), QStringLiteral("HareketTipi"), QStringLiteral("SatisNo"),
                                                                QStringLiteral("MusteriNo"), QStringLiteral("MusteriAdi"), QStringLiteral("Alacak")});
    if (!receipts || !ledger) return;
    const bool cancelled = has(QStringLiteral("uretim_hizmet_iptal"), {QStringLiteral("HizmetNo")});
    const QString purchase = QStringLiteral("HareketTipi COLLATE BINARY = 'FINDIK ALIMI'");
    const QString linked = canonical(QStringLiteral("SatisNo"));

    struct Move {
        qint64 no;
        QString satisNo, customer, name;
        qint64 alacak;
    };
    // the purchase movements of a number, and whether a receipt of that number was cancelled
    const auto movesOf = [&](qint64 number) {
        QVector<Move> m;
        std::unique_ptr<Statement> st = prepare(QStringLiteral("SELECT no, SatisNo, MusteriNo, MusteriAdi, ifnull(Alacak,0) FROM cariHareketleri "
                                                               "WHERE SatisNo = ? AND %1 AND %2 ORDER BY no").arg(purchase, linked));
        st->bindAll({QString::number(number)});
        while (st->step()) m.append({st->integer(0), st->text(1), st->text(2), st->text(3), st->integer(4)});
        return m;
    };
    const auto wasCancelled = [&](qint64 number) {
        if (!cancelled) return false;
        std::unique_ptr<Statement> st = prepare(QStringLiteral("SELECT 1 FROM uretim_hizmet_iptal WHERE HizmetNo = ? LIMIT 1"));
        st->bindAll({number});
        return st->step();
    };
    const auto movementWithoutReceipt = [&](const Move& m, bool gone) {
        add(Kind::MovementReceipt, QStringLiteral("Alım hareketi %1 (SatisNo %2, müşteri no %3, %4, Alacak %5): fişi yok%6.")
                                       .arg(m.no).arg(quotedText(m.satisNo), quotedText(m.customer), m.name, money(m.alacak),
                                                      gone ? QStringLiteral(" (fiş iptal edilmiş, hareketi silinmemiş)") : QString()));
    };

    guarded(QStringLiteral("fişlerin alım hareketleri"), [&] {
        const QString sql = QStringLiteral(
            "SELECT n FROM ("
            "  SELECT HizmetNo AS n, 1 AS k, ifnull(Tutar,0) AS v, MusteriNo AS c FROM uretim_hizmet "
            "  UNION ALL "
            "  SELECT %3, 0, ifnull(Alacak,0), %4 FROM cariHareketleri WHERE %1 AND %2) x "
            "GROUP BY n HAVING sum(k) <> 1 OR count(*) <> 2 OR sum(v) <> 0 OR count(c) <> 2 OR min(c) <> max(c) ORDER BY n")
                                .arg(purchase, linked, asInteger(QStringLiteral("SatisNo")), asInteger(QStringLiteral("MusteriNo")));
        QVector<qint64> numbers;
        QVector<bool> nullNumber;
        each(sql, [&](Statement& st) { numbers << st.integer(0); nullNumber << st.isNull(0); });
        for (int k = 0; k < numbers.size(); ++k) {
            const qint64 number = numbers[k];
            const QVector<Move> moves = nullNumber[k] ? QVector<Move>() : movesOf(number);
            std::unique_ptr<Statement> stp = prepare(nullNumber[k]
                ? QStringLiteral("SELECT islemID, HizmetNo, MusteriAdi, MusteriNo, ifnull(Tutar,0) FROM uretim_hizmet WHERE HizmetNo IS NULL ORDER BY islemID")
                : QStringLiteral("SELECT islemID, HizmetNo, MusteriAdi, MusteriNo, ifnull(Tutar,0) FROM uretim_hizmet WHERE HizmetNo = ? ORDER BY islemID"));
            Statement& st = *stp;
            if (!nullNumber[k]) st.bindAll({number});
            bool anyReceipt = false;
            while (st.step()) {
                anyReceipt = true;
                const QString who = QStringLiteral("Fiş %1 (islemID %2, %3, müşteri %4)")
                                        .arg(st.isNull(1) ? QStringLiteral("(numarasız)") : QString::number(st.integer(1)))
                                        .arg(st.integer(0)).arg(st.text(2), st.isNull(3) ? QStringLiteral("yok") : QString::number(st.integer(3)));
                if (moves.isEmpty()) {
                    add(Kind::ReceiptMovement, who + QStringLiteral(": alım hareketi (FINDIK ALIMI, SatisNo = fiş numarası) yok."));
                    continue;
                }
                QStringList nos;
                for (const Move& m : moves) nos << QString::number(m.no);
                if (moves.size() > 1) {
                    add(Kind::ReceiptMovement, who + QStringLiteral(": %1 alım hareketi var (hareket %2); bir olmalı.").arg(moves.size()).arg(nos.join(QStringLiteral(", "))));
                    continue;
                }
                const Move& m = moves.first();
                const qint64 tutar = st.integer(4);
                const bool f = fine({tutar, m.alacak});
                if (m.alacak != -tutar)
                    add(Kind::ReceiptMovement, who + QStringLiteral(": tutarı %1, alım hareketi %2 ise Alacak %3 (%4 olmalı).")
                                                         .arg(money(tutar, f)).arg(m.no).arg(money(m.alacak, f), money(-tutar, f)));
                if (st.isNull(3) || m.customer != QString::number(st.integer(3)))
                    add(Kind::ReceiptMovement, who + QStringLiteral(": alım hareketi %1 başka müşteri numarası taşıyor (%2).").arg(m.no).arg(quotedText(m.customer)));
            }
            if (!anyReceipt) {
                const bool gone = wasCancelled(number);
                for (const Move& m : moves) movementWithoutReceipt(m, gone);
            }
        }
    });
    // purchase movements whose SatisNo is no receipt number at all
    guarded(QStringLiteral("alım hareketlerinin fiş numaraları"), [&] {
        each(QStringLiteral("SELECT no, SatisNo, MusteriNo, MusteriAdi, ifnull(Alacak,0) FROM cariHareketleri WHERE %1 AND NOT %2 ORDER BY no")
                 .arg(purchase, flag(linked)),
             [&](Statement& st) { movementWithoutReceipt({st.integer(0), st.text(1), st.text(2), st.text(3), st.integer(4)}, false); });
    });
}

// A receipt number is used once across the live and the cancelled receipts.
void Checker::receiptNumbers()
{
    const bool live = has(QStringLiteral("uretim_hizmet"), {QStringLiteral("islemID"), QStringLiteral("HizmetNo"), QStringLiteral("MusteriAdi")});
    const bool cancelled = has(QStringLiteral("uretim_hizmet_iptal"), {QStringLiteral("islemID"), QStringLiteral("HizmetNo"), QStringLiteral("MusteriAdi")});
    const auto within = [&](const QString& table, const QString& where) {
        guarded(QStringLiteral("%1 fiş numaraları").arg(where), [&] {
            each(QStringLiteral("SELECT HizmetNo, count(*), %2 FROM \"%1\" WHERE HizmetNo IS NOT NULL "
                                "GROUP BY HizmetNo HAVING count(*) > 1 ORDER BY HizmetNo").arg(table, list(QStringLiteral("islemID"))),
                 [&](Statement& st) {
                     add(Kind::DuplicateNumber, QStringLiteral("Fiş numarası %1 %2 %3 kez kullanılmış (islemID %4).")
                                                    .arg(st.integer(0)).arg(where).arg(st.integer(1)).arg(st.text(2)));
                 });
        });
    };
    if (live) within(QStringLiteral("uretim_hizmet"), QStringLiteral("geçerli fişlerde"));
    if (cancelled) within(QStringLiteral("uretim_hizmet_iptal"), QStringLiteral("iptal edilen fişlerde"));
    if (!live || !cancelled) return;
    guarded(QStringLiteral("geçerli ve iptal edilen fiş numaraları"), [&] {
        each(QStringLiteral("SELECT i.HizmetNo, u.islemID, u.MusteriAdi, i.islemID, i.MusteriAdi "
                            "FROM uretim_hizmet_iptal i JOIN uretim_hizmet u ON u.HizmetNo = i.HizmetNo ORDER BY i.HizmetNo, u.islemID, i.islemID"),
             [&](Statement& st) {
                 add(Kind::DuplicateNumber, QStringLiteral("Fiş numarası %1 hem geçerli fişlerde (islemID %2, %3) hem iptal edilen fişlerde (islemID %4, %5) var.")
                                                .arg(st.integer(0)).arg(st.integer(1)).arg(st.text(2)).arg(st.integer(3)).arg(st.text(4)));
             });
    });
}

// A collection or payment movement points (SatisNo) at its Finans row (FinansNo) of the same
// customer and amount. A Finans row without a movement is normal: the statement's cancel keeps
// the row with its cancellation note and deletes only the movement.
void Checker::financeLinks()
{
    if (!has(QStringLiteral("cariHareketleri"), {QStringLiteral("no"), QStringLiteral("HareketTipi"), QStringLiteral("SatisNo"), QStringLiteral("MusteriNo"),
                                                 QStringLiteral("MusteriAdi"), QStringLiteral("Alacak"), QStringLiteral("Borc")}) ||
        !has(QStringLiteral("Finans"), {QStringLiteral("FinansNo"), QStringLiteral("MusteriNo"), QStringLiteral("TahsilatMiktari"),
                                        QStringLiteral("OdemeMiktari"), QStringLiteral("indirim")}))
        return;
    const QString cash = QStringLiteral("c.HareketTipi COLLATE BINARY IN ('Tahsilat','Ödeme')");
    guarded(QStringLiteral("tahsilat ve ödemelerin Finans kayıtları"), [&] {
        const QString sql = QStringLiteral(
            "SELECT c.no, c.HareketTipi, c.SatisNo, c.MusteriNo, c.MusteriAdi, ifnull(c.Alacak,0), ifnull(c.Borc,0), "
            "       f.FinansNo, f.MusteriNo, ifnull(f.TahsilatMiktari,0), ifnull(f.indirim,0), ifnull(f.OdemeMiktari,0) "
            "FROM cariHareketleri c LEFT JOIN Finans f ON f.FinansNo = %2 "
            "WHERE %1 AND (f.FinansNo IS NULL "
            "   OR CAST(f.MusteriNo AS TEXT) %3 c.MusteriNo COLLATE BINARY "
            "   OR (c.HareketTipi COLLATE BINARY = 'Tahsilat' AND ifnull(c.Alacak,0) <> ifnull(f.TahsilatMiktari,0) + ifnull(f.indirim,0)) "
            "   OR (c.HareketTipi COLLATE BINARY = 'Ödeme' AND ifnull(c.Borc,0) <> ifnull(f.OdemeMiktari,0))) "
            "ORDER BY c.no").arg(cash, asInteger(QStringLiteral("c.SatisNo")), notSame());
        each(sql, [&](Statement& st) {
            const bool collection = st.text(1) == QLatin1String("Tahsilat");
            const qint64 amount = collection ? st.integer(5) : st.integer(6);
            const bool f = fine({amount, st.integer(9), st.integer(10), st.integer(11)});
            const QString who = QStringLiteral("%1 hareketi %2 (SatisNo %3, müşteri no %4, %5, %6 %7)")
                                    .arg(st.text(1)).arg(st.integer(0)).arg(quotedText(st.text(2)), quotedText(st.text(3)), st.text(4),
                                                                            collection ? QStringLiteral("Alacak") : QStringLiteral("Borc"), money(amount, f));
            if (st.isNull(7)) {
                add(Kind::FinanceLink, who + QStringLiteral(": Finans kaydı yok (FinansNo = SatisNo olan satır bulunamadı)."));
                return;
            }
            const qint64 fno = st.integer(7);
            if (st.isNull(8) || QString::number(st.integer(8)) != st.text(3))
                add(Kind::FinanceLink, who + QStringLiteral(": Finans kaydı %1 başka bir müşterinin (müşteri %2).")
                                             .arg(fno).arg(st.isNull(8) ? QStringLiteral("yok") : QString::number(st.integer(8))));
            if (collection && amount != st.integer(9) + st.integer(10))
                add(Kind::FinanceLink, who + QStringLiteral(": Finans kaydı %1 ise %2 tahsilat + %3 indirim = %4.")
                                             .arg(fno).arg(money(st.integer(9), f), money(st.integer(10), f), money(st.integer(9) + st.integer(10), f)));
            if (!collection && amount != st.integer(11))
                add(Kind::FinanceLink, who + QStringLiteral(": Finans kaydı %1 ise %2 ödeme.").arg(fno).arg(money(st.integer(11), f)));
        });
    });
    guarded(QStringLiteral("Finans kayıtlarının hareketleri"), [&] {
        const QString sql = QStringLiteral(
            "SELECT %3, count(*), %4 FROM cariHareketleri c "
            "WHERE %1 AND %2 GROUP BY 1 HAVING count(*) > 1 ORDER BY 1")
                                .arg(cash, canonical(QStringLiteral("c.SatisNo")), asInteger(QStringLiteral("c.SatisNo")), list(QStringLiteral("c.no")));
        each(sql, [&](Statement& st) {
            add(Kind::FinanceLink, QStringLiteral("Finans kaydı %1 %2 tahsilat/ödeme hareketine bağlı (hareket %3); bir olmalı.")
                                       .arg(st.integer(0)).arg(st.integer(1)).arg(st.text(2)));
        });
    });
}

// The money lines of a receipt (the hazelnuts' gross, each deduction as a negative amount) add up
// to the receipt's amount, live or cancelled. Weight lines carry no amount and are left out; a
// receipt without money lines was entered without a day's price.
void Checker::receiptLines()
{
    if (!has(QStringLiteral("uretim_hizmette_islemler"), {QStringLiteral("HizmetNo"), QStringLiteral("tutar")})) return;
    const auto against = [&](const QString& table, const QString& where) {
        if (!has(table, {QStringLiteral("islemID"), QStringLiteral("HizmetNo"), QStringLiteral("Tutar"), QStringLiteral("MusteriAdi")})) return;
        guarded(QStringLiteral("%1 fiş satırları").arg(where), [&] {
            each(QStringLiteral("SELECT s.HizmetNo, s.total, s.lines, u.islemID, u.MusteriAdi, ifnull(u.Tutar,0) "
                                "FROM (SELECT HizmetNo, sum(tutar) AS total, count(*) AS lines FROM uretim_hizmette_islemler "
                                "WHERE tutar IS NOT NULL GROUP BY HizmetNo) s "
                                "JOIN \"%1\" u ON u.HizmetNo = s.HizmetNo WHERE ifnull(u.Tutar,0) <> s.total ORDER BY s.HizmetNo").arg(table),
                 [&](Statement& st) {
                     add(Kind::ReceiptLines, QStringLiteral("Fiş %1 (%2, islemID %3, %4): tutarı %5, fiyat ve kesinti satırlarının (%6 satır) toplamı %7; fark %8.")
                                                 .arg(st.integer(0)).arg(where).arg(st.integer(3)).arg(st.text(4))
                                                 .arg(money(st.integer(5))).arg(st.integer(2)).arg(money(st.integer(1)))
                                                 .arg(money(st.integer(5) - st.integer(1))));
                 });
        });
    };
    against(QStringLiteral("uretim_hizmet"), QStringLiteral("geçerli"));
    against(QStringLiteral("uretim_hizmet_iptal"), QStringLiteral("iptal edilmiş"));
}


} // namespace

namespace {

// How the file is opened so that nothing is written beside it, not even the engine's log and
// shared-memory files, and a file in a folder nobody may write (a backup on a CD) is read:
// - no log beside it, or an empty one with no shared memory: opened as an unchanging file;
// - a log and its shared memory (a program has the file open): read-only, through them, so
//   what the program has written to its log is read;
// - a log without its shared memory (left by a killed program): the file and the log are
//   copied to a temporary folder and the copy is read, log included.
struct OpenPlan {
    QString uri;
    std::unique_ptr<QTemporaryDir> copyDir;
};

QString sqliteUri(const QString& path, const QString& query)
{
    return QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()) + QLatin1Char('?') + query;
}

OpenPlan openPlan(const QString& path)
{
    OpenPlan plan;
    const QFileInfo wal(path + QStringLiteral("-wal"));
    const bool shm = QFileInfo::exists(path + QStringLiteral("-shm"));
    if (!wal.exists() || (wal.size() == 0 && !shm)) {
        plan.uri = sqliteUri(path, QStringLiteral("mode=ro&immutable=1"));
    } else if (shm) {
        plan.uri = sqliteUri(path, QStringLiteral("mode=ro"));
    } else {
        plan.copyDir = std::make_unique<QTemporaryDir>();
        const QString copy = plan.copyDir->filePath(QStringLiteral("kontrol.mdb"));
        if (!plan.copyDir->isValid() || !QFile::copy(path, copy) || !QFile::copy(wal.filePath(), copy + QStringLiteral("-wal")))
            throw DbError(QStringLiteral("Veritabanı ve günlük dosyası okunmak için geçici klasöre kopyalanamadı: %1").arg(nativePath(path)));
        plan.uri = sqliteUri(copy, QStringLiteral("mode=ro"));
    }
    return plan;
}

} // namespace

namespace DbCheck {

QString cleanText() { return QStringLiteral("Sorun bulunamadı: veritabanı sağlam, bakiyeler ve bağlantılar tutarlı."); }

std::shared_ptr<sqlite3> openFileReadOnly(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("Veritabanı dosyası bulunamadı: %1").arg(nativePath(path)));
    sqlite3* db = nullptr;
    // read-only: nothing is written to the file or beside it; a pending log is read, not merged
    auto plan = std::make_shared<OpenPlan>(openPlan(path));
    const int rc = sqlite3_open_v2(plan->uri.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    // the temporary copy (if any) goes once the connection is closed
    std::shared_ptr<sqlite3> guard(db, [plan](sqlite3* d) { sqlite3_close_v2(d); });
    if (rc != SQLITE_OK)
        throw DbError(QStringLiteral("Veritabanı açılamadı: %1 (%2)").arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : "bellek yetersiz"), nativePath(path)));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_create_collation(db, "TURKCE", SQLITE_UTF8, nullptr, turkce);
    try {
        Statement(db, QStringLiteral("PRAGMA query_only=1")).step();
        // the sorts of a large ledger stay in memory
        Statement(db, QStringLiteral("PRAGMA temp_store=MEMORY")).step();
        Statement(db, QStringLiteral("PRAGMA cache_size=-65536")).step();
    } catch (const AppError& e) {
        throw DbError(QStringLiteral("Veritabanı okunamadı: %1 (%2)").arg(e.text(), nativePath(path)), e.details());
    }
    return guard;
}

QVector<Finding> runOnServer(Database* db, Depth depth)
{
    QVector<Finding> found;
    Checker c(db, &found);
    bool ours = false;
    try {
        ours = c.layout();
    } catch (const AppError& e) {
        throw DbError(QStringLiteral("Veritabanı okunamadı: %1 (%2)").arg(e.text(), Database::shownLocation(db->path())), e.details());
    }
    if (ours) {
        c.storedForms(depth);
        c.balances();
        c.movements();
        c.receiptsAndPurchases();
        c.receiptNumbers();
        c.financeLinks();
    c.receiptLines();
    }
    return found;
}

namespace {

QVector<Finding> runServer(const QString& location, Depth depth)
{
    std::unique_ptr<Database> db = Database::openServerForReading(location);
    // one snapshot for every check: a desk saving meanwhile can't make rows look unpaired
    try {
        Statement(db.get(), QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")).step();
    } catch (const AppError& e) {
        throw DbError(QStringLiteral("Veritabanı okunamadı: %1 (%2)").arg(e.text(), Database::shownLocation(location)), e.details());
    }
    QVector<Finding> found = runOnServer(db.get(), depth);
    try {
        Statement(db.get(), QStringLiteral("ROLLBACK")).step();
    } catch (const AppError&) {
        // the findings stand; the session ends with the connection
    }
    return found;
}

} // namespace

QVector<Finding> run(const QString& path, Depth depth)
{
    if (Database::isServerLocation(path)) return runServer(path, depth);
    const std::shared_ptr<sqlite3> file = openFileReadOnly(path);
    sqlite3* db = file.get();

    QVector<Finding> found;
    Checker c(db, &found);
    try {
        // one snapshot for every check: a program saving meanwhile can't make rows look unpaired
        Statement(db, QStringLiteral("BEGIN")).step();
        Statement(db, QStringLiteral("SELECT count(*) FROM sqlite_master")).step();
    } catch (const AppError& e) {
        throw DbError(QStringLiteral("Veritabanı okunamadı: %1 (%2)").arg(e.text(), nativePath(path)), e.details());
    }
    bool ours = false;
    try {
        ours = c.layout();
    } catch (const AppError& e) {
        throw DbError(QStringLiteral("Veritabanı okunamadı: %1 (%2)").arg(e.text(), nativePath(path)), e.details());
    }
    c.integrity(depth);
    if (ours) {
        c.storedForms(depth);
        c.balances();
        c.movements();
        c.receiptsAndPurchases();
        c.receiptNumbers();
        c.financeLinks();
        c.receiptLines();
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return found;
}

} // namespace DbCheck
