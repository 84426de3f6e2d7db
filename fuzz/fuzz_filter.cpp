// Filter expressions and view commands as the views take them, run against a small database.
// Input: a first line naming what is exercised and on which table, then the text:
//   F<table>  a table view's filter          Q         a query view's whole command text
//   S<table>  a table view's sort            A<table>  a condition of a count and a sum
// An unknown letter reads as F, an unknown table as Musteriler.
// Refusing an expression is fine (DbError); handing the engine SQL it cannot prepare is not.
#include "FuzzSupport.h"
#include "data/Dataset.h"
#include "data/FilterExpression.h"
#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace {

Database* g_db = nullptr;

void seed(Database* db)
{
    const QVariantList customers[] = {
        {QStringLiteral("Ali Yılmaz"), QStringLiteral("05321234567"), qint64(12500000), QStringLiteral("2026-12-01 00:00:00")},
        {QStringLiteral("IŞIK İNŞAAT"), QStringLiteral("05329876543"), qint64(-2500), QVariant()},
        {QStringLiteral("çiğdem öztürk"), QVariant(), QVariant(), QStringLiteral("2026-01-31 23:59:59")},
    };
    for (const auto& c : customers)
        db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi, ToplamBorc, OdemeTarihi) VALUES (?,?,?,?)"), c);
    for (int i = 1; i <= 6; ++i) {
        db->exec(QStringLiteral("INSERT INTO cariHareketleri (Tarih, Aciklama, Borc, Alacak, MusteriNo, MusteriAdi, DetayliTarih, SatisNo) "
                                "VALUES (?,?,?,?,?,?,?,?)"),
                 {QStringLiteral("2026-12-%1 00:00:00").arg(i + 10, 2, 10, QLatin1Char('0')), QStringLiteral("Fiş %1").arg(i),
                  qint64(i * 123450), qint64(0), QString::number(1 + i % 3), QStringLiteral("Ali Yılmaz"),
                  QStringLiteral("2026-12-%1 10:0%2:00").arg(i + 10, 2, 10, QLatin1Char('0')).arg(i), QString::number(i)});
        db->exec(QStringLiteral("INSERT INTO uretim_hizmet (MusteriAdi, FindikMiktari, Tutar, ParaAlindi, Hazir, Teslimat, VerilisTarihi, MusteriNo, HizmetNo, Tarih) "
                                "VALUES (?,?,?,?,?,?,?,?,?,?)"),
                 {QStringLiteral("Müşteri %1").arg(i), qint64(i * 10000000), qint64(i * 45000000), qint64(i % 2), qint64(0),
                  qint64(0), QStringLiteral("2026-12-12 0%1:00:00").arg(i), qint64(1 + i % 3), qint64(i),
                  QStringLiteral("2026-12-12 00:00:00")});
        db->exec(QStringLiteral("INSERT INTO Finans (MusteriNo, Tarih, MusteriAdi, TahsilatMiktari, OdemeMiktari, Aciklama) VALUES (?,?,?,?,?,?)"),
                 {qint64(1 + i % 3), QStringLiteral("2026-12-%1 00:00:00").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Ali"),
                  qint64(i * 10000), QVariant(), QStringLiteral("tahsilat")});
        db->exec(QStringLiteral("INSERT INTO MasrafGiderler (Tarih, Miktar, GiderOdendi, GiderAdi) VALUES (?,?,?,?)"),
                 {QStringLiteral("2026-12-%1 00:00:00").arg(i, 2, 10, QLatin1Char('0')), qint64(i * 5000), qint64(i % 2),
                  QStringLiteral("Elektrik")});
    }
}

// Reads what a window would: the count, the first rows with every value, the last row, a sum.
void walk(Dataset& ds)
{
    ds.open();
    const int n = ds.recordCount();
    ds.first();
    for (int k = 0; k < 4 && !ds.eof(); ++k) {
        for (int c = 0; c < ds.table().columns.size(); ++c) (void)ds.columnValue(c);
        ds.next();
    }
    ds.last();
    if (n > 1) ds.prior();
    for (const auto& c : ds.table().columns)
        if (c.type == ColType::Money) { (void)ds.sum(c.name); break; }
}

void run(QChar mode, const QString& table, const QString& text)
{
    if (mode == u'Q') {
        std::unique_ptr<Dataset> ds(Dataset::query(g_db, text));
        walk(*ds);
        return;
    }
    const TableInfo* t = Schema::table(table);
    Dataset ds(g_db, t ? t->name : QStringLiteral("Musteriler"));
    if (mode == u'S') {
        ds.setSort(text);
        walk(ds);
    } else if (mode == u'A') {
        ds.open();
        (void)ds.aggregate(Dataset::Agg::Count, QString(), text);
        for (const auto& c : ds.table().columns)
            if (c.type == ColType::Money) { (void)ds.sum(c.name, text); break; }
    } else {
        // the parser's own answer, then the same text as a view's filter
        (void)FilterExpression::compile(ds.table(), text);
        ds.setFilter(text);
        ds.setFiltered(true);
        walk(ds);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir dir;
    static std::unique_ptr<Database> db = Database::createAndOpen(QDir(dir.path()).filePath(QStringLiteral("filter.db")));
    g_db = db.get();
    seed(g_db);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString in = fuzz::text(data, size);
    const int nl = int(in.indexOf(u'\n'));
    const QString head = nl < 0 ? QString() : in.left(nl);
    const QString text = nl < 0 ? in : in.mid(nl + 1);
    const QChar mode = head.isEmpty() ? QChar(u'F') : head.at(0);
    const QString table = head.mid(1).trimmed();
    try {
        run(mode, table, text);
    } catch (const DbError& e) {
        // the engine refused what the view built from an accepted expression
        if (e.text().contains(QStringLiteral("hazırlanamadı")))
            fuzz::fail("the engine refused the view's SQL", e.text() + QStringLiteral(" <- ") + in);
    } catch (const AppError&) {
        // a value the view could not convert: refused with a text for the operator
    }
    return 0;
}
