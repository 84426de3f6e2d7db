/*
 * Times the intake panel's purchase save against a bare transaction that writes the same rows,
 * first without a day's price and then with one. In the priced run it also times the ledger
 * posting on its own. It then builds a season of 100,000 priced receipts and times the producer
 * statement's build and its page layout, in both wall time and processor time. runPricingBench
 * fixes the clock, turns on the test modes and points settings at a temporary folder shared by the
 * three runs, each of which uses a database file of its own there.
 */
#include "bench/bench_pricing.h"
#include "bench/Figures.h"
#include "app/MdiForm.h"
#include "data/Database.h"
#include "data/Ledger.h"
#include "data/Pricing.h"
#include "data/Session.h"
#include "data/Settings.h"
#include "intake/IntakePanel.h"
#include "intake/MustahsilDokumu.h"
#include "intake/ReceiptLayouts.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/report/Report.h"
#include "platform/report/ReportCommands.h"
#include <QSettings>
#include <QTemporaryDir>
#include <ctime>

namespace {

// Processor time used by the whole process, in milliseconds, read from CLOCK_PROCESS_CPUTIME_ID.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A price of 124 with three deductions; the step comes from Pricing::defaultStep for that price.
Pricing::DayPrice seasonPrice(const QDateTime& from)
{
    Pricing::DayPrice p;
    p.price = Money::fromWhole(124);
    p.step = Pricing::defaultStep(p.price);
    p.from = from;
    p.deductions = {{QStringLiteral("Gelir Vergisi Stopajı"), Money::fromWhole(2)},
                    {QStringLiteral("Bağ-Kur Kesintisi"), Money::fromWhole(1)},
                    {QStringLiteral("Borsa Tescil Ücreti"), Money::fromUnits(2000)}};
    return p;
}

// The intake's save with a day's price in force, through the panel as the operator saves, turn
// about with the same rows written in one bare transaction.
// Without a price the same pair of figures is the yardstick: what the panel costs beyond its rows
// before any price line is written.
void benchPricedSave(const QString& dir, bool priced)
{
    // Each mode has its own file, so priced rows never mix with priceless ones.
    const QString path = dir + (priced ? QStringLiteral("/fiyat.mdb") : QStringLiteral("/fiyatsiz.mdb"));
    {
        auto db = Database::createAndOpen(path);
        // The price is saved as in force from one day before the fixed now, so every save in the
        // priced run finds it.
        if (priced) Pricing::PriceBook(db.get()).save(seasonPrice(Clock::now().addDays(-1)), QString(), Clock::now());
    }
    Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("4"));
    // Fixed width for the main window; it is set back to 0 at the end.
    TMdiForm::screenWidthOverride = 1280;
    TMdiForm f(Database::open(path));
    int i = 0;
    double clickMs = 0;   // the last save's button alone, without the typing before it
    auto intakeOnce = [&] {
        // Fifty customers in turn; the phone is 0532 followed by 1,000,000 + i % 50, so i = 16
        // gives 05321000016.
        f.intake->comboMusteriAdi->setText(QStringLiteral("ÜRETİCİ %1").arg(i % 50));
        f.intake->Edit5->setText(QStringLiteral("0532%1").arg(1000000 + i % 50));
        ++i;
        f.intake->Edit6->setText(QStringLiteral("1250,5"));
        f.intake->Edit26->setText(QStringLiteral("52,5"));
        // Only the priceless run types the amount; with a price in force the amount is left to the
        // panel.
        if (!priced) f.intake->Edit1->setText(QStringLiteral("157605,02"));
        QElapsedTimer click;
        click.start();
        f.intake->Button3Click();
        // The click is timed apart from the typing before it.
        clickMs = ms(click);
        // A good save leaves the name box empty and shows no message; anything else is printed as
        // a failure.
        if (!f.intake->comboMusteriAdi->text().isEmpty() || !Messages::shownTexts().isEmpty())
            std::fprintf(stderr, "priced intake save failed: %s\n", qPrintable(Messages::lastText()));
    };
    // These fifty untimed saves store every customer first, so the timed saves post to existing
    // customers.
    for (int k = 0; k < 50; ++k) intakeOnce();   // every customer exists

    Database* raw = f.session->baglanti;
    qint64 no = 9000000;
    // The breakdown for quantity 1.250,5 and yield 52,5 under the season price is computed once.
    // bareOnce writes its net, and writes its lines only in the priced run.
    const Pricing::Breakdown b = Pricing::compute(seasonPrice(QDateTime()), Money::parse(QStringLiteral("1250,5")), Money::parse(QStringLiteral("52,5")));
    const QVector<Ledger::ReceiptLine> lines = priced ? Pricing::receiptLines(b) : QVector<Ledger::ReceiptLine>();
    auto bareOnce = [&] {
        // Fixed timestamps and the fixed customer 17, under the name and phone of ÜRETİCİ 16;
        // HizmetNo counts up from 9,000,001.
        const QString now = QStringLiteral("2026-12-12 12:00:00");
        const qint64 net = b.net.units();
        Transaction t(raw);
        ++no;
        raw->exec(QStringLiteral("UPDATE Musteriler SET ToplamBorc = ToplamBorc - ? WHERE MusteriNo = ?"), {net, qint64(17)});
        // FindikMiktari 12,505,000 and RANDIMAN 525,000 are 1.250,5 and 52,5 at 10,000 units each.
        raw->exec(QStringLiteral("INSERT INTO uretim_hizmet (SiparisNotu, HizmetNo, MusteriNo, MusteriAdi, MusteriTelefon, FindikMiktari, Tutar, RANDIMAN, indirim, ParaAlindi, "
                                 "islemTipi, Hazir, Teslimat, VerilisTarihi, Tarih, TeslimatTarihi, TamamlamaTarihi, KullaniciAdi, SMS) "
                                 "VALUES (?,?,?,?,?,?,?,?,0,0,'FINDIK ALIMI',0,0,?,?,?,?,'',0)"),
                  {QString(), no, qint64(17), QStringLiteral("ÜRETİCİ 16"), QStringLiteral("05321000016"), qint64(12505000), net,
                   qint64(525000), now, now, now, QStringLiteral("2027-12-12 00:00:00")});
        // The movement carries -net as HizmetTutar, Alacak and Bakiye, with MusteriNo and SatisNo
        // as text.
        raw->exec(QStringLiteral("INSERT INTO cariHareketleri (Tarih, DetayliTarih, SatisNo, Borc, HizmetTutar, Alacak, islemTipi, HareketTipi, Aciklama, Bakiye, "
                                 "MusteriAdi, MusteriNo, KullaniciTuru, KullaniciAdi, FindikMiktari, RANDIMAN) VALUES (?,?,?,0,?,?,'FINDIK','FINDIK ALIMI',?,?,?,?,'','',?,?)"),
                  {QStringLiteral("2026-12-12 00:00:00"), now, QString::number(no), -net, -net, QString::number(no) + QStringLiteral(" nolu Hizmet."), -net,
                   QStringLiteral("ÜRETİCİ 16"), QStringLiteral("17"), qint64(12505000), qint64(525000)});
        // One row per breakdown line; none in the priceless run.
        for (const Ledger::ReceiptLine& l : lines)
            raw->exec(QStringLiteral("INSERT INTO uretim_hizmette_islemler (IslemAdi, miktar, fiyat, tutar, HizmetNo, tarih) VALUES (?,?,?,?,?,?)"),
                      {l.name, l.quantity.units(), l.price.units(), l.amount.units(), no, now});
        t.commit();
    };
    // One untimed round of each before measuring.
    intakeOnce();
    bareOnce();
    std::vector<double> saves, bares, clicks;
    // 61 rounds alternate the panel and the bare transaction, so both meet the disk in the same
    // state; the odd count leaves one middle value.
    for (int run = 0; run < 61; ++run) {
        QElapsedTimer t;
        t.start();
        intakeOnce();
        saves.push_back(ms(t));
        // clickMs holds the click time of the round just run.
        clicks.push_back(clickMs);
        t.restart();
        bareOnce();
        bares.push_back(ms(t));
    }
    const double save = median(saves);
    const double bare = median(bares);
    if (priced) {
        // the posting alone, as the panel makes it: the price in force, the breakdown, the ledger's
        // one transaction with the receipt, its movement and its lines
        int k = 0;
        auto postingOnce = [&] {
            const QDateTime at = Clock::now();
            // The price in force is looked up at each posting. postingOnce runs only in the priced
            // branch, where the price saved at the start exists.
            const auto price = Pricing::PriceBook(raw).inForceAt(at);
            const Money kg = Money::parse(QStringLiteral("1250,5")), yield = Money::parse(QStringLiteral("52,5"));
            Ledger::Purchase p;
            p.name = QStringLiteral("ÜRETİCİ %1").arg(k % 50);
            p.phone = QStringLiteral("0532%1").arg(1000000 + k % 50);
            ++k;
            p.quantity = kg;
            p.yield = yield;
            p.at = at;
            // Gets the same quantity, yield and net b that the bare rounds write.
            const Pricing::Breakdown pb = Pricing::forAmount(*price, kg, yield, b.net);
            p.amount = pb.net;
            p.lines = Pricing::receiptLines(pb);
            // Saved through the session's ledger, without the panel's form handling.
            f.session->ledger->savePurchase(p);
        };
        std::vector<double> posts, bares2;
        for (int run = 0; run < 61; ++run) {
            QElapsedTimer t;
            t.start();
            postingOnce();
            posts.push_back(ms(t));
            t.restart();
            bareOnce();
            bares2.push_back(ms(t));
        }
        const double post = median(posts), bare2 = median(bares2);
        print("ledger_price_save_ms", post, "ms");
        print("ledger_price_save_ratio", bare2 > 0 ? post / bare2 : 0, "x");
        print("intake_price_save_ms", save, "ms");
        print("bare_price_save_ms", bare, "ms");
        print("intake_price_save_ratio", bare > 0 ? save / bare : 0, "x");
        // the save button alone: what the operator waits for once the boxes are filled
        print("intake_price_click_ms", median(clicks), "ms");
        // The click's median divided by the bare median; 0 when the bare time is zero.
        print("intake_price_click_ratio", bare > 0 ? median(clicks) / bare : 0, "x");
    } else {
        print("intake_noprice_save_ms", save, "ms");
        print("bare_noprice_save_ms", bare, "ms");
        print("intake_noprice_save_ratio", bare > 0 ? save / bare : 0, "x");
    }
    TMdiForm::screenWidthOverride = 0;
}

// A season: 100.000 priced receipts of 2.000 producers over 120 days, four money lines each.
void benchProducerStatement(const QString& dir)
{
    // The season has a file of its own.
    const QString path = dir + QStringLiteral("/sezon.mdb");
    auto db = Database::createAndOpen(path);
    const Pricing::DayPrice price = seasonPrice(QDateTime());
    const QDate first(2026, 8, 15);
    {
        Transaction t(db.get());
        // 2,000 customers with names padded to four digits, such as ÜRETİCİ 0007.
        for (int c = 1; c <= 2000; ++c)
            db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi, ToplamBorc) VALUES (?,?,0)"),
                     {QStringLiteral("ÜRETİCİ %1").arg(c, 4, 10, QLatin1Char('0')), QStringLiteral("0532%1").arg(1000000 + c)});
        // Every odd c from 1 to 1,999 gets a MusteriKimlik row, so half of the producers carry a
        // TCKimlikNo.
        for (int c = 1; c <= 2000; c += 2)
            db->exec(QStringLiteral("INSERT INTO MusteriKimlik (MusteriNo, TCKimlikNo) VALUES (?, '10000000146')"), {qint64(c)});
        // One transaction holds all customers, receipts and lines.
        for (int r = 0; r < 100000; ++r) {
            const qint64 no = 7000001 + r;
            // Receipts spread over the customers by a stride of 7,919: r = 0 goes to customer 1,
            // and r = 1 goes to 1 + 7,919 % 2,000 = 1,920.
            const qint64 customer = 1 + (r * 7919) % 2000;
            // 120 days counted from first, with hours from 8 to 17 and minutes from 0 to 59.
            const QString at = QDateTime(first.addDays(r % 120), QTime(8 + r % 10, r % 60)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // Quantities of 500 to 1,999 whole units of Money::kScale; yields from 480,000 to
            // 559,000 units in steps of 1,000.
            const Money kg = Money::fromUnits(qint64(500 + r % 1500) * Money::kScale);
            const Money yield = Money::fromUnits(qint64(480000 + (r % 80) * 1000));
            // Each receipt gets its own breakdown under the season price; its net becomes Tutar,
            // and its lines are written below.
            const Pricing::Breakdown b = Pricing::compute(price, kg, yield);
            db->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo, MusteriNo, MusteriAdi, MusteriTelefon, FindikMiktari, Tutar, RANDIMAN, "
                                    "islemTipi, VerilisTarihi, Tarih) VALUES (?,?,?,?,?,?,?,'FINDIK ALIMI',?,?)"),
                     {no, customer, QStringLiteral("ÜRETİCİ %1").arg(customer, 4, 10, QLatin1Char('0')), QStringLiteral("0532%1").arg(1000000 + customer),
                      kg.units(), b.net.units(), yield.units(), at, at});
            for (const Ledger::ReceiptLine& l : Pricing::receiptLines(b))
                db->exec(QStringLiteral("INSERT INTO uretim_hizmette_islemler (IslemAdi, miktar, fiyat, tutar, HizmetNo, tarih) VALUES (?,?,?,?,?,?)"),
                         {l.name, l.quantity.units(), l.price.units(), l.amount.units(), no, at});
        }
        t.commit();
    }
    // ANALYZE refreshes SQLite's statistics, so the statement's queries are planned for the full
    // tables.
    db->exec(QStringLiteral("ANALYZE"));
    MustahsilDokumu::Statement s;
    // rows is deleted at the end.
    auto* rows = new MustahsilDokumu::Rows(nullptr);
    // The report is built before the timing with no deduction names; its layout is set again once
    // the statement knows them.
    Report* report = makeReport(ReceiptLayouts::producerStatement({}), rows, {{ReceiptLayouts::dsProducerStatement, rows}});
    const double cpuBefore = cpuMs();
    // The build covers first to first + 119 days, which spans all 120 days of receipts.
    const double built = timeMedian(3, [&] { s = MustahsilDokumu::build(db.get(), first, first.addDays(119)); });
    // Processor time of the three builds, divided by three.
    const double cpu = (cpuMs() - cpuBefore) / 3;
    // The grand total must hold all 100,000 receipts.
    if (s.grandTotal().receipts != 100000) std::fprintf(stderr, "producer statement holds %d receipts\n", s.grandTotal().receipts);
    print("producer_statement_100k_ms", built, "ms");
    // the processor time of the same work: on a machine other work keeps busy, the figure to
    // judge by
    print("producer_statement_100k_cpu_ms", cpu, "ms");
    // The rows read from s, and the layout gets the statement's deduction names before the pages
    // are prepared.
    rows->setStatement(&s);
    report->setLayout(ReceiptLayouts::producerStatement(s.deductionNames));
    const double pagesCpu = cpuMs();
    const double pages = timeMedian(3, [&] { report->PrepareReport(); });
    const double pagesCpuMs = (cpuMs() - pagesCpu) / 3;
    print("producer_statement_100k_pages_ms", pages, "ms");
    print("producer_statement_100k_pages_cpu_ms", pagesCpuMs, "ms");
    // data and pages: the moment preview, print or PDF can start
    print("producer_statement_100k_ready_ms", built + pages, "ms");
    print("producer_statement_100k_ready_cpu_ms", cpu + pagesCpuMs, "ms");
    // Number of prepared pages.
    print("producer_statement_100k_pages", report->prepared().pages.size(), "pages");
    delete rows;
}

} // namespace

void runPricingBench()
{
    QTemporaryDir work;
    // Settings in both formats go to the temporary folder for all three runs.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, work.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, work.path());
    Messages::setTestMode(true);
    ReportOutput::setTestMode(true);
    // A fixed clock makes every save time and the price's start time the same on every run.
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(12, 0, 0)));
    // The priceless run comes first and the priced run second, each on its own file.
    benchPricedSave(work.path(), false);
    benchPricedSave(work.path(), true);
    benchProducerStatement(work.path());
}
