// Customer accounts figures: the finance window, a collection posting against a bare SQLite
// transaction writing the same rows, and the statement of a customer with 10,000 movements.
#include "bench/bench_accounts.h"
#include "bench/Figures.h"
#include "accounts/FormAylikOdemeler3.h"
#include "accounts/FormCariHesapEkstresi3.h"
#include "accounts/FormTahsilat3.h"
#include "data/Database.h"
#include "data/Session.h"
#include "intake/ReceiptPrinting.h"
#include "platform/DataGrid.h"
#include "platform/Messages.h"
#include "platform/Workbook.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {


// Delivers pending deferred deletions now, so objects scheduled with deleteLater are gone before
// the next timed step instead of piling up.
void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A customer with `n` purchase movements, stored as the intake stores them.
qint64 addBusyCustomer(Database* db, int n)
{
    // All n rows go in under one transaction committed at the end, so the 10,000 inserts cost one
    // commit rather than one each.
    Transaction t(db);
    // ToplamBorc is set to the final running balance up front: each movement carries an Alacak of
    // -1,000,000, so n of them sum to -n × 1,000,000.
    db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi, ToplamBorc) VALUES ('EKSTRE MÜŞTERİ', '05399999999', ?)"),
             {-qint64(n) * 1000000});
    const qint64 no = db->lastInsertId();
    // Prepared once and rebound for each row; the reset after each step lets the same statement
    // run again with the next values.
    Statement m(db->handle(), QStringLiteral(
        "INSERT INTO cariHareketleri (Tarih, HareketTipi, Aciklama, Borc, Alacak, Bakiye, islemTipi, MusteriAdi, MusteriNo, SatisNo, DetayliTarih) "
        "VALUES (?,'FINDIK ALIMI',?,0,-1000000,?,'FINDIK','EKSTRE MÜŞTERİ',?,?,?)"));
    const QDate today(2026, 12, 12);
    for (int i = 0; i < n; ++i) {
        // Twenty movements share a day and the last day is today: for n = 10,000, row 0 falls
        // 9,999 / 20 = 499 days back, and the last twenty rows fall on today itself.
        const QDate day = today.addDays(-(n - 1 - i) / 20);
        // Bakiye drops by 1,000,000 per row, so row i holds -(i + 1) × 1,000,000 and the last row
        // equals the stored ToplamBorc; MusteriNo and SatisNo are written as text.
        m.bindAll({day.toString(QStringLiteral("yyyy-MM-dd 00:00:00")), QStringLiteral("%1 nolu Hizmet.").arg(9000000 + i), -qint64(i + 1) * 1000000,
                   QString::number(no), QString::number(9000000 + i), day.toString(QStringLiteral("yyyy-MM-dd 08:00:00"))});
        m.step();
        m.reset();
    }
    t.commit();
    return no;
}

} // namespace

void benchAccounts(const BenchConfig& cfg)
{
    QTemporaryDir work;
    const QString copy = work.path() + QStringLiteral("/accounts.mdb");
    {
        // The generated database is copied first, so the busy customer and the collections below
        // never touch the file at cfg.path; the inner scope closes the source before the copy is
        // opened.
        auto src = Database::open(cfg.path);
        src->backupTo(copy);
    }
    auto db = Database::open(copy);
    // The customer is added before the session opens its tables, so the session sees it.
    const qint64 busy = addBusyCustomer(db.get(), 10000);
    Session s(db.get());
    s.openAll();
    createMainReports(&s);
    QWidget opener;
    // Both windows lay out for a fixed width of 1280, so the figures do not depend on the screen
    // of the machine.
    TformAylikOdemeler3::screenWidthOverride = 1280;
    TFormCariHesapEkstresi3::screenWidthOverride = 1280;

    // Each run opens the finance window and lets its posted events run; the second lambda deletes
    // the window and flushes, so the next run opens it afresh.
    print("finance_open_ms", timeMedian(7, [&] {
        openFinanceWindow(&s, &opener);
        QCoreApplication::processEvents();
    }, [&] {
        delete formAylikOdemeler3.data();
        flush();
    }), "ms");

    TformAylikOdemeler3* f = formAylikOdemeler3;
    int i = 0;
    QString shown;
    print("finance_select_ms", timeMedian(21, [&] {
        // Steps through the customers by a stride of 7919 modulo the customer count; with 10,000
        // customers, runs 0, 1 and 2 pick keys 1, 7920 and 5839.
        const qint64 k = 1 + (i++ * 7919) % cfg.customers;
        f->dSetMusteriler->gotoKey(k);
        // Reading the label, the record count and the first twenty cells of column 3 makes the
        // timed selection include producing what the grid shows.
        shown = f->lBorc->text() + QString::number(f->tableCariHareketleri->recordCount());
        for (int r = 0; r < std::min(20, f->tableCariHareketleri->recordCount()); ++r)
            f->DBGrid2->model()->data(f->DBGrid2->model()->index(r, 3));
    }), "ms");
    print("finance_select_rows", f->tableCariHareketleri->recordCount(), "rows");

    // A collection through the window, from the press of "Kaydet" to the stored rows, against a
    // bare transaction writing the same three rows with the same durability. The two alternate,
    // so both meet the disk in the same state.
    Messages::setTestMode(true);
    Database* raw = db.get();
    // VELDORAN_BENCH_SAVES sets the number of collections when it holds a positive number;
    // otherwise 31 are made.
    const int kCollectionSaves = qEnvironmentVariableIntValue("VELDORAN_BENCH_SAVES") > 0 ? qEnvironmentVariableIntValue("VELDORAN_BENCH_SAVES") : 31;
    std::vector<double> saves, bares, queries;
    for (int n = 0; n < kCollectionSaves; ++n) {
        flush();
        // Each collection goes to another customer, 1 + (n × 131) modulo the customer count.
        f->dSetMusteriler->gotoKey(1 + (n * 131) % cfg.customers);
        f->BitBtn2Click();
        FormTahsilat3->tahsilatMiktari->setText(QStringLiteral("1250,5"));
        FormTahsilat3->Edit1->setText(QStringLiteral("10"));
        FormTahsilat3->TahsilatTipi->setCurrentIndex(0);
        FormTahsilat3->Aciklama->setPlainText(QStringLiteral("peşin"));
        // Queues a negative answer for a question the save may raise, so the message in test mode
        // does not wait on an operator.
        Messages::queueAnswer(false);
        QElapsedTimer t;
        // Reading the global statement counter before and after the click gives the number of
        // statements one save ran.
        const quint64 before = Statement::executions();
        t.start();
        FormTahsilat3->kaydet->click();
        saves.push_back(t.nsecsElapsed() / 1e6);
        queries.push_back(double(Statement::executions() - before));
        // A failed save is reported, but its time stays in the figures.
        if (!Messages::shown().isEmpty() && Messages::shown().last().kind == Messages::Kind::Error)
            std::fprintf(stderr, "collection failed: %s\n", qPrintable(Messages::lastText()));

        // The bare transaction always writes to customer 17. Its amounts are the typed values at
        // 10,000 units per lira: 1.250,5 gives 12,505,000, the discount of 10 gives 100,000, and
        // their sum of 12,605,000 comes off ToplamBorc.
        const qint64 k = 17;
        t.restart();
        {
            Transaction tr(raw);
            raw->exec(QStringLiteral("INSERT INTO Finans (MusteriNo, Tarih, saat, deger, MusteriAdi, islemTipi, TahsilatMiktari, Aciklama, bakiye, indirim) "
                                     "VALUES (?,?,?,1,'AHMET YILMAZ','Nakit',12505000,'İndirim:10,00TL peşin',-1500000,100000)"),
                      {k, QStringLiteral("2026-12-12 00:00:00"), QStringLiteral("2026-12-12 12:00:00")});
            // The new Finans row's id goes into the movement's SatisNo.
            const qint64 fno = raw->lastInsertId();
            raw->exec(QStringLiteral("UPDATE Musteriler SET ToplamBorc = ToplamBorc - ? WHERE MusteriNo = ?"), {qint64(12605000), k});
            raw->exec(QStringLiteral("INSERT INTO cariHareketleri (Tarih, DetayliTarih, HareketTipi, islemTipi, MusteriAdi, MusteriNo, Alacak, Bakiye, Aciklama, SatisNo) "
                                     "VALUES (?,?,'Tahsilat','Nakit','AHMET YILMAZ',?,12605000,-1500000,'İndirim:10,00TL peşin',?)"),
                      {QStringLiteral("2026-12-12 00:00:00"), QStringLiteral("2026-12-12 12:00:00"), QString::number(k), QString::number(fno)});
            tr.commit();
        }
        bares.push_back(t.nsecsElapsed() / 1e6);
    }
    flush();
    // Sorts a copy and takes the element at size / 2, which is the upper middle one when the count
    // is even.
    auto med = [](std::vector<double> v) { std::sort(v.begin(), v.end()); return v[v.size() / 2]; };
    const double save = med(saves), bare = med(bares);
    print("collection_save_ms", save, "ms");
    print("bare_collection_save_ms", bare, "ms");
    // A bare time of zero gives a ratio of 0 instead of a division by zero.
    print("collection_save_ratio", bare > 0 ? save / bare : 0, "x");
    print("collection_save_queries", med(queries), "statements");

    // The statement opens for the customer with 10,000 movements.
    f->dSetMusteriler->gotoKey(busy);
    // Exports land in the temporary folder and are removed with it.
    Workbook::setExportFolder(work.path());
    print("statement_open_ms", timeMedian(7, [&] {
        f->BitBtn6Click();
        QCoreApplication::processEvents();
    }, [&] {
        delete FormCariHesapEkstresi3.data();
        flush();
        // The flag is cleared together with the deletion, so each run's click starts from a closed
        // statement.
        ekstreAcik = false;
    }), "ms");
    // Rows are printed only when a statement window exists.
    if (FormCariHesapEkstresi3) print("statement_rows", FormCariHesapEkstresi3->tableCariHareketleri->recordCount(), "rows");
    benchStatementExport(FormCariHesapEkstresi3);

    delete FormCariHesapEkstresi3.data();
    delete formAylikOdemeler3.data();
    flush();
}

void benchStatementExport(TFormCariHesapEkstresi3* statement)
{
    // Without a statement window nothing is timed or printed.
    if (!statement) return;
    QString path;
    // Each of the three runs writes a workbook, and the cleanup deletes it. The size is read from
    // the path of the last export, and that file is removed afterwards; an empty path gives a size
    // of 0.
    print("statement_export_ms", timeMedian(3, [&] { path = statement->exportWorkbook(); }, [&] {
        if (!path.isEmpty()) QFile::remove(path);
    }), "ms");
    print("statement_export_kb", QFileInfo(path).size() / 1024.0, "kB");
    QFile::remove(path);
}
