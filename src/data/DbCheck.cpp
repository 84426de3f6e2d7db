#include "data/DbCheck.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "platform/Money.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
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

// A text column holding a whole number written the way the program writes it ("7000001"): the
// only form that links a movement to its document or customer.
QString canonicalNumber(const QString& column)
{
    return QStringLiteral("(%1 COLLATE BINARY = CAST(CAST(%1 AS INTEGER) AS TEXT))").arg(column);
}

QString quotedText(const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }

class Checker {
public:
    Checker(sqlite3* db, QVector<Finding>* out) : m_db(db), m_out(out) {}

    void add(Kind k, const QString& text) { m_out->append({k, text}); }

    // Runs a read-only statement and hands each row to `row`.
    void each(const QString& sql, const std::function<void(Statement&)>& row)
    {
        Statement st(m_db, sql);
        while (st.step()) row(st);
    }

    // A check that fails in the engine (a damaged page, say) is reported and the others go on.
    void guarded(const QString& what, const std::function<void()>& check)
    {
        try {
            check();
        } catch (const AppError& e) {
            add(Kind::NotChecked, QStringLiteral("Denetlenemedi (%1): %2").arg(what, e.text()));
        }
    }

    bool layout();
    void integrity(DbCheck::Depth depth);
    void storedForms();
    void balances();
    void movements();
    void receiptsAndPurchases();
    void receiptNumbers();
    void financeLinks();

    bool has(const QString& table, const QStringList& columns) const
    {
        auto it = m_columns.constFind(table.toLower());
        if (it == m_columns.constEnd()) return false;
        for (const QString& c : columns)
            if (!it->contains(c.toLower())) return false;
        return true;
    }

private:
    sqlite3* m_db;
    QVector<Finding>* m_out;
    QHash<QString, QSet<QString>> m_columns;   // present tables (lower case) and their columns
};

// Returns false when nothing of this program's layout is there (no other check makes sense).
bool Checker::layout()
{
    QStringList present;
    each(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"), [&](Statement& st) { present << st.text(0); });
    for (const QString& t : present) {
        QSet<QString> cols;
        Statement st(m_db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        st.bindAll({t});
        while (st.step()) cols.insert(st.text(0).toLower());
        m_columns.insert(t.toLower(), cols);
    }
    qint64 version = 0;
    each(QStringLiteral("PRAGMA user_version"), [&](Statement& st) { version = st.integer(0); });

    int known = 0;
    for (const TableInfo& t : Schema::tables())
        if (m_columns.contains(t.name.toLower())) ++known;
    if (known == 0) {
        add(Kind::Layout, QStringLiteral("Dosya bu programın veritabanı değil: programın tablolarından hiçbiri yok."));
        return false;
    }
    if (version < 1)
        add(Kind::Layout, QStringLiteral("Dosya bu programın veritabanı değil: veritabanı sürüm bilgisi (user_version) yok."));
    else if (version > Schema::version())
        add(Kind::Layout, QStringLiteral("Veritabanı programın daha yeni bir sürümüyle oluşturulmuş (sürüm %1, bu program en çok %2 sürümünü tanır); "
                                         "denetim eksik kalabilir.").arg(version).arg(Schema::version()));
    for (const TableInfo& t : Schema::tables()) {
        auto it = m_columns.constFind(t.name.toLower());
        if (it == m_columns.constEnd()) {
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
// own check skips declared rules on a read-only connection, so they are tested here.
void Checker::storedForms()
{
    for (const TableInfo& t : Schema::tables()) {
        QStringList conds, names;
        for (const ColumnInfo& c : t.columns) {
            if (!has(t.name, {c.name}) || c.type == ColType::AutoNumber) continue;
            const QString n = QLatin1Char('"') + c.name + QLatin1Char('"');
            QString bad;
            switch (c.type) {
            case ColType::Money: bad = QStringLiteral("typeof(%1) NOT IN ('integer','null')").arg(n); break;
            case ColType::Integer:
                bad = QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) <> 'integer' OR %1 NOT BETWEEN -2147483648 AND 2147483647))").arg(n);
                break;
            case ColType::YesNo: bad = QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) <> 'integer' OR %1 NOT IN (0,1)))").arg(n); break;
            case ColType::DateTime:
                bad = QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) <> 'text' OR %1 NOT GLOB "
                                     "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'))").arg(n);
                break;
            case ColType::Text: bad = QStringLiteral("(%1 IS NOT NULL AND length(%1) > %2)").arg(n).arg(c.maxLength); break;
            default: continue;
            }
            conds << bad;
            names << c.name;
        }
        if (conds.isEmpty()) continue;
        const QString key = t.keyColumn().isEmpty() || !has(t.name, {t.keyColumn()}) ? QStringLiteral("rowid") : t.keyColumn();
        guarded(QStringLiteral("'%1' tablosundaki değerlerin biçimi").arg(t.name), [&] {
            QStringList sums;
            for (const QString& b : conds) sums << QStringLiteral("ifnull(sum(%1),0)").arg(b);
            QVector<qint64> counts;
            each(QStringLiteral("SELECT %1 FROM \"%2\"").arg(sums.join(QStringLiteral(", ")), t.name), [&](Statement& st) {
                for (int i = 0; i < conds.size(); ++i) counts << st.integer(i);
            });
            for (int i = 0; i < counts.size(); ++i) {
                if (counts[i] == 0) continue;
                QStringList rows;
                each(QStringLiteral("SELECT %1, typeof(\"%2\"), quote(\"%2\") FROM \"%3\" WHERE %4 ORDER BY 1 LIMIT 5")
                         .arg(key == QLatin1String("rowid") ? key : QLatin1Char('"') + key + QLatin1Char('"'), names[i], t.name, conds[i]),
                     [&](Statement& st) { rows << QStringLiteral("%1 %2 (%3 %4)").arg(key).arg(st.integer(0)).arg(st.text(1), st.text(2).left(40)); });
                add(Kind::Integrity, QStringLiteral("'%1' tablosunun '%2' sütununda %3 satırın değeri programın sakladığı biçimde değil: %4%5")
                                         .arg(t.name, names[i]).arg(counts[i]).arg(rows.join(QStringLiteral(", ")),
                                                                                  counts[i] > rows.size() ? QStringLiteral(", ...") : QString()) +
                                         QLatin1Char('.'));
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
            "  SELECT CAST(MusteriNo AS INTEGER) AS no, count(*) AS n, "
            "         sum(CASE WHEN HareketTipi COLLATE BINARY = 'FINDIK ALIMI' THEN ifnull(Alacak,0) "
            "                  WHEN HareketTipi COLLATE BINARY = 'Tahsilat' THEN -ifnull(Alacak,0) "
            "                  WHEN HareketTipi COLLATE BINARY = 'Ödeme' THEN ifnull(Borc,0) ELSE 0 END) AS s "
            "  FROM cariHareketleri WHERE %1 GROUP BY 1) e ON e.no = m.MusteriNo "
            "WHERE ifnull(m.ToplamBorc,0) <> ifnull(e.s,0) ORDER BY m.MusteriNo").arg(canonicalNumber(QStringLiteral("MusteriNo")));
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
            "       ifnull(HareketTipi COLLATE BINARY IN ('FINDIK ALIMI','Tahsilat','Ödeme'),0), ifnull(%1,0) "
            "FROM cariHareketleri "
            "WHERE NOT ifnull(HareketTipi COLLATE BINARY IN ('FINDIK ALIMI','Tahsilat','Ödeme'),0) OR NOT ifnull(%1,0) ORDER BY no")
                                .arg(canonicalNumber(QStringLiteral("MusteriNo")));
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
// and the negated amount; each purchase movement has its receipt.
void Checker::receiptsAndPurchases()
{
    const bool receipts = has(QStringLiteral("uretim_hizmet"), {QStringLiteral("islemID"), QStringLiteral("HizmetNo"), QStringLiteral("MusteriAdi"),
                                                               QStringLiteral("MusteriNo"), QStringLiteral("Tutar")});
    const bool ledger = has(QStringLiteral("cariHareketleri"), {QStringLiteral("no"), QStringLiteral("HareketTipi"), QStringLiteral("SatisNo"),
                                                                QStringLiteral("MusteriNo"), QStringLiteral("MusteriAdi"), QStringLiteral("Alacak")});
    if (!receipts || !ledger) return;
    const QString purchase = QStringLiteral("HareketTipi COLLATE BINARY = 'FINDIK ALIMI'");
    guarded(QStringLiteral("fişlerin alım hareketleri"), [&] {
        const QString sql = QStringLiteral(
            "WITH p AS (SELECT CAST(SatisNo AS INTEGER) AS n, count(*) AS c, group_concat(no, ', ') AS nos, "
            "                  min(ifnull(Alacak,0)) AS alacak, min(MusteriNo COLLATE BINARY) AS mus "
            "           FROM cariHareketleri WHERE %1 AND %2 GROUP BY 1) "
            "SELECT u.islemID, u.HizmetNo, u.MusteriAdi, u.MusteriNo, ifnull(u.Tutar,0), ifnull(p.c,0), p.nos, p.alacak, p.mus "
            "FROM uretim_hizmet u LEFT JOIN p ON p.n = u.HizmetNo "
            "WHERE p.c IS NULL OR p.c <> 1 OR p.alacak <> -ifnull(u.Tutar,0) "
            "   OR p.mus IS NOT CAST(u.MusteriNo AS TEXT) COLLATE BINARY "
            "ORDER BY u.HizmetNo, u.islemID").arg(purchase, canonicalNumber(QStringLiteral("SatisNo")));
        each(sql, [&](Statement& st) {
            const QString who = QStringLiteral("Fiş %1 (islemID %2, %3, müşteri %4)")
                                    .arg(st.isNull(1) ? QStringLiteral("(numarasız)") : QString::number(st.integer(1)))
                                    .arg(st.integer(0)).arg(st.text(2), st.isNull(3) ? QStringLiteral("yok") : QString::number(st.integer(3)));
            const qint64 count = st.integer(5);
            if (count == 0) {
                add(Kind::ReceiptMovement, who + QStringLiteral(": alım hareketi (FINDIK ALIMI, SatisNo = fiş numarası) yok."));
                return;
            }
            if (count > 1) {
                add(Kind::ReceiptMovement, who + QStringLiteral(": %1 alım hareketi var (hareket %2); bir olmalı.").arg(count).arg(st.text(6)));
                return;
            }
            const qint64 tutar = st.integer(4), alacak = st.integer(7);
            const bool f = fine({tutar, alacak});
            if (alacak != -tutar)
                add(Kind::ReceiptMovement, who + QStringLiteral(": tutarı %1, alım hareketi %2 ise Alacak %3 (%4 olmalı).")
                                                     .arg(money(tutar, f), st.text(6), money(alacak, f), money(-tutar, f)));
            const QString mus = st.text(8);
            if (st.isNull(3) || mus != QString::number(st.integer(3)))
                add(Kind::ReceiptMovement, who + QStringLiteral(": alım hareketi %1 başka müşteri numarası taşıyor (%2).")
                                                     .arg(st.text(6), quotedText(mus)));
        });
    });
    const bool cancelled = has(QStringLiteral("uretim_hizmet_iptal"), {QStringLiteral("HizmetNo")});
    guarded(QStringLiteral("alım hareketlerinin fişleri"), [&] {
        const QString inCancelled = cancelled
            ? QStringLiteral("EXISTS (SELECT 1 FROM uretim_hizmet_iptal i WHERE i.HizmetNo = CAST(c.SatisNo AS INTEGER))")
            : QStringLiteral("0");
        const QString sql = QStringLiteral(
            "SELECT c.no, c.SatisNo, c.MusteriNo, c.MusteriAdi, ifnull(c.Alacak,0), %3 AND %2 "
            "FROM cariHareketleri c "
            "WHERE c.%1 AND NOT (%2 AND EXISTS (SELECT 1 FROM uretim_hizmet u WHERE u.HizmetNo = CAST(c.SatisNo AS INTEGER))) "
            "ORDER BY c.no").arg(purchase, canonicalNumber(QStringLiteral("c.SatisNo")), inCancelled);
        each(sql, [&](Statement& st) {
            add(Kind::MovementReceipt,
                QStringLiteral("Alım hareketi %1 (SatisNo %2, müşteri no %3, %4, Alacak %5): fişi yok%6.")
                    .arg(st.integer(0)).arg(quotedText(st.text(1)), quotedText(st.text(2)), st.text(3), money(st.integer(4)),
                                            st.integer(5) ? QStringLiteral(" (fiş iptal edilmiş, hareketi silinmemiş)") : QString()));
        });
    });
}

// A receipt number is used once across the live and the cancelled receipts.
void Checker::receiptNumbers()
{
    const bool live = has(QStringLiteral("uretim_hizmet"), {QStringLiteral("islemID"), QStringLiteral("HizmetNo"), QStringLiteral("MusteriAdi")});
    const bool cancelled = has(QStringLiteral("uretim_hizmet_iptal"), {QStringLiteral("islemID"), QStringLiteral("HizmetNo"), QStringLiteral("MusteriAdi")});
    const auto within = [&](const QString& table, const QString& where) {
        guarded(QStringLiteral("%1 fiş numaraları").arg(where), [&] {
            each(QStringLiteral("SELECT HizmetNo, count(*), group_concat(islemID, ', ') FROM \"%1\" WHERE HizmetNo IS NOT NULL "
                                "GROUP BY HizmetNo HAVING count(*) > 1 ORDER BY HizmetNo").arg(table),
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
            "FROM cariHareketleri c LEFT JOIN Finans f ON %2 AND f.FinansNo = CAST(c.SatisNo AS INTEGER) "
            "WHERE %1 AND (f.FinansNo IS NULL "
            "   OR CAST(f.MusteriNo AS TEXT) IS NOT c.MusteriNo COLLATE BINARY "
            "   OR (c.HareketTipi COLLATE BINARY = 'Tahsilat' AND ifnull(c.Alacak,0) <> ifnull(f.TahsilatMiktari,0) + ifnull(f.indirim,0)) "
            "   OR (c.HareketTipi COLLATE BINARY = 'Ödeme' AND ifnull(c.Borc,0) <> ifnull(f.OdemeMiktari,0))) "
            "ORDER BY c.no").arg(cash, canonicalNumber(QStringLiteral("c.SatisNo")));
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
            "SELECT CAST(c.SatisNo AS INTEGER), count(*), group_concat(c.no, ', ') FROM cariHareketleri c "
            "WHERE %1 AND %2 GROUP BY 1 HAVING count(*) > 1 ORDER BY 1").arg(cash, canonicalNumber(QStringLiteral("c.SatisNo")));
        each(sql, [&](Statement& st) {
            add(Kind::FinanceLink, QStringLiteral("Finans kaydı %1 %2 tahsilat/ödeme hareketine bağlı (hareket %3); bir olmalı.")
                                       .arg(st.integer(0)).arg(st.integer(1)).arg(st.text(2)));
        });
    });
}

} // namespace

namespace DbCheck {

QString cleanText() { return QStringLiteral("Sorun bulunamadı: veritabanı sağlam, bakiyeler ve bağlantılar tutarlı."); }

QVector<Finding> run(const QString& path, Depth depth)
{
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("Veritabanı dosyası bulunamadı: %1").arg(nativePath(path)));
    sqlite3* db = nullptr;
    // read-only: nothing is written to the file; a pending log is read, not merged
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, sqlite3_close_v2);
    if (rc != SQLITE_OK)
        throw DbError(QStringLiteral("Veritabanı açılamadı: %1 (%2)").arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : "bellek yetersiz"), nativePath(path)));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_create_collation(db, "TURKCE", SQLITE_UTF8, nullptr, turkce);

    QVector<Finding> found;
    Checker c(db, &found);
    try {
        Statement(db, QStringLiteral("PRAGMA query_only=1")).step();
        // one snapshot for every check: a program saving meanwhile can't make rows look unpaired
        Statement(db, QStringLiteral("BEGIN")).step();
        Statement(db, QStringLiteral("SELECT count(*) FROM sqlite_master")).step();
    } catch (const AppError& e) {
        throw DbError(QStringLiteral("Veritabanı okunamadı: %1 (%2)").arg(e.text(), nativePath(path)));
    }
    bool ours = false;
    try {
        ours = c.layout();
    } catch (const AppError& e) {
        throw DbError(QStringLiteral("Veritabanı okunamadı: %1 (%2)").arg(e.text(), nativePath(path)));
    }
    c.integrity(depth);
    if (ours) {
        c.storedForms();
        c.balances();
        c.movements();
        c.receiptsAndPurchases();
        c.receiptNumbers();
        c.financeLinks();
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return found;
}

} // namespace DbCheck
