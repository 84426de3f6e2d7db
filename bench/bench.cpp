// Benchmarks on a generated database. Prints one figure per line: name value unit.
//   veldoran-bench [--receipts N] [--customers N] [--db PATH] [--keep]
#include "bench/Generator.h"
#include "bench/bench_accounts.h"
#include "bench/bench_expenses.h"
#include "app/MdiForm.h"
#include "data/Settings.h"
#include "platform/Messages.h"
#include "platform/report/Report.h"
#include <QSettings>
#include <QTemporaryDir>
#include "data/Dataset.h"
#include "platform/Regional.h"
#include "data/Session.h"
#include "intake/IntakePanel.h"
#include "intake/FisToplamlari.h"
#include "intake/ReceiptLayouts.h"
#include "platform/report/Report.h"
#include "platform/Clock.h"
#include "platform/DataGrid.h"
#include <QScrollBar>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

void print(const char* name, double value, const char* unit)
{
    std::printf("%s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Median of `runs` timings of `f`.
double timeMedian(int runs, const std::function<void()>& f)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        v.push_back(ms(t));
    }
    return median(v);
}

double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

double startupViews(const QString& path)
{
    QElapsedTimer t;
    t.start();
    auto db = Database::open(path);
    Session v(db.get());
    v.openAll();
    return ms(t);
}

} // namespace

void benchReceiptWindows(const BenchConfig& cfg, Session* session);   // bench_receipts.cpp

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    BenchConfig cfg;
    cfg.cancelled = 100000;
    const QStringList a = app.arguments();
    QString only;   // "receipts": the receipts windows' figures alone, on the large database only
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == QLatin1String("--receipts") && i + 1 < a.size()) cfg.receipts = a[++i].toInt();
        else if (a[i] == QLatin1String("--customers") && i + 1 < a.size()) cfg.customers = a[++i].toInt();
        else if (a[i] == QLatin1String("--db") && i + 1 < a.size()) cfg.path = a[++i];
        else if (a[i] == QLatin1String("--only") && i + 1 < a.size()) only = a[++i];
    }
    if (cfg.path.isEmpty())
        cfg.path = QDir::tempPath() + QStringLiteral("/veldoran-bench-%1-%2-iptal%3.mdb").arg(cfg.receipts).arg(cfg.customers).arg(cfg.cancelled);
    if (only == QLatin1String("receipts")) {
        ensureBenchDatabase(cfg);
        Clock::setFixed(QDateTime(benchToday(), QTime(12, 0, 0)));
        auto db = Database::open(cfg.path);
        Session v(db.get());
        v.openAll();
        benchReceiptWindows(cfg, &v);
        return 0;
    }
    const QString small = QDir::tempPath() + QStringLiteral("/veldoran-bench-10000-%1.mdb").arg(std::min(cfg.customers, 10000));

    QElapsedTimer gen;
    gen.start();
    ensureBenchDatabase(cfg);
    BenchConfig smallCfg{10000, std::min(cfg.customers, 10000), small};
    ensureBenchDatabase(smallCfg);
    std::fprintf(stderr, "databases ready in %.1f s\n", gen.elapsed() / 1000.0);
    Clock::setFixed(QDateTime(benchToday(), QTime(12, 0, 0)));

    // warm the file cache once, as a running machine has it
    startupViews(cfg.path);
    startupViews(small);
    print("startup_views_ms", timeMedian(5, [&] { startupViews(cfg.path); }), "ms");
    print("startup_views_10k_ms", timeMedian(5, [&] { startupViews(small); }), "ms");

    auto db = Database::open(cfg.path);
    Session v(db.get());
    v.openAll();
    print("startup_peak_rss_mb", peakRssMb(), "MB");

    int walked = 0;
    print("day_filter_walk_ms", timeMedian(7, [&] {
        Dataset* r = v.tableUretimHizmet;
        r->setFiltered(false);
        r->setFilter(GunAraligiKosulu(benchToday().addDays(-3), benchToday().addDays(-3)));
        r->setFiltered(true);
        walked = 0;
        Money kg;
        for (r->first(); !r->eof(); r->next()) {
            kg += r->fieldByName(QStringLiteral("FindikMiktari")).asMoney();
            ++walked;
        }
        r->setFiltered(false);
    }), "ms");
    print("day_filter_rows", walked, "rows");

    const BenchCustomer c = benchCustomer(cfg, cfg.customers / 2);
    bool found = false;
    print("locate_customer_ms", timeMedian(21, [&] {
        found = v.tableMusteriler->locate(QStringLiteral("AdiSoyadi;TelefonNumarasi"), {c.name, c.phone});
    }), "ms");
    if (!found) std::fprintf(stderr, "locate did not find the customer\n");

    print("filtered_sum_ms", timeMedian(7, [&] {
        Dataset* r = v.tableUretimHizmet;
        r->setFilter(GunAraligiKosulu(benchToday().addDays(-30), benchToday()));
        r->setFiltered(true);
        FisToplamlari(*r);
        FisTutarToplamlari(*r);
        r->setFiltered(false);
    }), "ms");

    print("day_box_ms", timeMedian(7, [&] {
        Dataset* r = v.tableUretimHizmet;
        r->setFiltered(false);
        r->setFilter(GunAraligiKosulu(benchToday(), benchToday()));
        r->setFiltered(true);
        const FisToplamlariSonuc s = FisToplamlari(*r);
        const QString text = MiktarMetni(s.toplamMiktar) + QStringLiteral(" / ") + RandimanMetni(s.genelRandiman);
        r->setFiltered(false);
        Q_UNUSED(text);
    }), "ms");

    const QString part = c.name.mid(c.name.size() / 2 - 2, 5);
    int hits = 0;
    print("name_search_ms", timeMedian(7, [&] {
        Dataset* q = v.dsMUSTERILERIM;
        q->close();
        q->setCommandText(QStringLiteral("select * from Musteriler WHERE AdiSoyadi LIKE ") + quoted(QStringLiteral("%") + part + QStringLiteral("%")) +
                          QStringLiteral(" ORDER BY AdiSoyadi"));
        q->open();
        hits = q->recordCount();
    }), "ms");
    print("name_search_hits", hits, "rows");

    benchReceiptWindows(cfg, &v);
    // A grid over every receipt sorted by name: jump to the middle and paint one screen; then
    // page down and count the statements each new screen costs.
    {
        Dataset view(db.get(), QStringLiteral("uretim_hizmet"));
        view.open();
        view.setSort(QStringLiteral("[MusteriAdi] ASC"));
        DataGrid grid;
        grid.resize(1000, 700);
        grid.setSource(&view);
        grid.show();
        QCoreApplication::processEvents();
        grid.viewport()->repaint();
        const int n = view.recordCount();
        std::vector<double> later;
        double firstJump = 0;
        for (int run = 0; run < 9; ++run) {
            // each jump lands where nothing has been read yet
            const int target = n / 2 - 10000 + (run * 7919) % 20000;
            QElapsedTimer t;
            t.start();
            view.setRecNo(target + 1);
            grid.viewport()->repaint();
            const double e = ms(t);
            if (run == 0) firstJump = e;
            else later.push_back(e);
            if (view.recNo() != target + 1 || grid.currentIndex().row() != target)
                std::fprintf(stderr, "grid jump landed on %d, not %d\n", grid.currentIndex().row(), target);
        }
        print("grid_far_jump_first_ms", firstJump, "ms");
        print("grid_far_jump_ms", median(later), "ms");
        quint64 worst = 0;
        for (int page = 0; page < 6; ++page) {
            const quint64 before = Statement::executions();
            QScrollBar* bar = grid.verticalScrollBar();
            bar->setValue(bar->value() + bar->pageStep());
            grid.viewport()->repaint();
            worst = std::max(worst, Statement::executions() - before);
        }
        print("grid_page_queries", double(worst), "queries");
    }

    // Windows at work on a copy of the large database: intake saves change it.
    QTemporaryDir work;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, work.path());
    Messages::setTestMode(true);
    ReportOutput::setTestMode(true);
    const QString copy = work.path() + QStringLiteral("/veritabani.mdb");
    db->backupTo(copy);
    Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("4"));
    {
        TMdiForm::screenWidthOverride = 1280;
        TMdiForm f(Database::open(copy));
        int i = 0;
        const double save = timeMedian(21, [&] {
            const BenchCustomer bc = benchCustomer(cfg, (i++ * 131) % cfg.customers);
            f.intake->comboMusteriAdi->setText(bc.name);
            f.intake->Edit5->setText(bc.phone);
            f.intake->Edit6->setText(QStringLiteral("1250,5"));
            f.intake->Edit26->setText(QStringLiteral("52"));
            f.intake->Edit1->setText(QStringLiteral("150000"));
            f.intake->SiparisNotu->setText(QStringLiteral("KURU"));
            f.intake->Button3Click();
            if (!f.intake->comboMusteriAdi->text().isEmpty() || !Messages::shownTexts().isEmpty())
                std::fprintf(stderr, "intake save failed: %s\n", qPrintable(Messages::lastText()));
        });
        print("intake_save_ms", save, "ms");

        // the same rows written by hand, with the same durability
        Database* raw = f.session->baglanti;
        qint64 no = 9000000;
        const double bare = timeMedian(21, [&] {
            const QString now = QStringLiteral("2026-12-12 12:00:00");
            Transaction t(raw);
            raw->exec(QStringLiteral("UPDATE Musteriler SET ToplamBorc = ToplamBorc - ? WHERE MusteriNo = ?"), {qint64(1500000000), qint64(17)});
            raw->exec(QStringLiteral("INSERT INTO uretim_hizmet (SiparisNotu, HizmetNo, MusteriNo, MusteriAdi, MusteriTelefon, FindikMiktari, Tutar, RANDIMAN, indirim, ParaAlindi, "
                                     "islemTipi, Hazir, Teslimat, VerilisTarihi, Tarih, TeslimatTarihi, TamamlamaTarihi, KullaniciAdi, SMS) "
                                     "VALUES (?,?,?,?,?,?,?,?,0,0,'FINDIK ALIMI',0,0,?,?,?,?,'',0)"),
                      {QStringLiteral("KURU"), ++no, qint64(17), QStringLiteral("AHMET YILMAZ"), QStringLiteral("05310000017"), qint64(12505000),
                       qint64(1500000000), qint64(520000), now, now, now, QStringLiteral("2027-12-12 00:00:00")});
            raw->exec(QStringLiteral("INSERT INTO cariHareketleri (Tarih, DetayliTarih, SatisNo, Borc, HizmetTutar, Alacak, islemTipi, HareketTipi, Aciklama, Bakiye, "
                                     "MusteriAdi, MusteriNo, KullaniciTuru, KullaniciAdi, FindikMiktari, RANDIMAN) VALUES (?,?,?,0,?,?,'FINDIK','FINDIK ALIMI',?,?,?,?,'','',?,?)"),
                      {QStringLiteral("2026-12-12 00:00:00"), now, QString::number(no), qint64(-1500000000), qint64(-1500000000),
                       QString::number(no) + QStringLiteral(" nolu Hizmet."), qint64(-1500000000), QStringLiteral("AHMET YILMAZ"), QStringLiteral("17"),
                       qint64(12505000), qint64(520000)});
            t.commit();
        });
        print("bare_sqlite_save_ms", bare, "ms");
        print("intake_save_ratio", bare > 0 ? save / bare : 0, "x");
        // the receipt counter lives in the settings store; its atomic write is part of every save
        int n = 0;
        print("settings_counter_write_ms", timeMedian(21, [&] { Settings::write(QStringLiteral("HizmetNo"), QString::number(8000000 + n++)); }), "ms");

        // the customers balance list over every customer, prepared as for the preview
        print("customers_report_50k_ms", timeMedian(3, [&] {
            f.session->tableMusteriler->setFiltered(false);
            f.session->tableMusteriler->refresh();
            f.session->frxReportMusteriler->PrepareReport();
        }), "ms");
        print("customers_report_pages", f.session->frxReportMusteriler->prepared().pages.size(), "pages");
    }

    runExpensesBench();
    benchAccounts(cfg);
    print("peak_rss_mb", peakRssMb(), "MB");
    return 0;
}
