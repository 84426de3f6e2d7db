// Expenses window and customer workbook exchange figures, on a database of their own:
// 50,000 customers and 100,000 expenses.
#include "bench/bench_expenses.h"
#include "bench/Figures.h"
#include "accounts/FormCariListesi.h"
#include "accounts/FormExcelSec.h"
#include "accounts/FormExceldenAktar.h"
#include "data/Database.h"
#include "data/Session.h"
#include "expenses/FormMasraflarGiderler.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Workbook.h"
#include "platform/report/Report.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCustomers = 50000;
constexpr int kExpenses = 100000;


// A phone is 05 followed by the number padded to nine digits, so 42 gives 05000000042; distinct
// numbers give distinct phones, which the import sheet below relies on.
QString phone(int i) { return QStringLiteral("05%1").arg(i, 9, 10, QLatin1Char('0')); }

void fill(Database* db)
{
    // One transaction holds all 150,000 inserts.
    Transaction t(db);
    // ToplamBorc spreads over ±1,000 liras plus 2,500 units: i = 0 gives -9,997,500, i = 1,999
    // gives 9,992,500, and the pattern repeats every 2,000 customers.
    for (int i = 0; i < kCustomers; ++i)
        db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi, ToplamBorc) VALUES (?,?,?)"),
                 {QStringLiteral("MÜŞTERİ %1").arg(i), phone(i), qint64((i % 2000) - 1000) * 10000 + 2500});
    const QDate today = Clock::today();
    // Expenses fall on the last 1,000 days counted back from Clock::today, 100 per day, so the
    // last thirty days always hold expenses; amounts run from 1 to 997 liras.
    for (int i = 0; i < kExpenses; ++i) {
        const QString day = today.addDays(-(i % 1000)).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
        db->exec(QStringLiteral("INSERT INTO MasrafGiderler (Tarih, GiderAdi, GiderAciklamasi, Miktar, deger) VALUES (?,?,?,?,1)"),
                 {day, QStringLiteral("GİDER %1").arg(i), QStringLiteral("not"), qint64(i % 997 + 1) * 10000});
    }
    t.commit();
}

} // namespace

void runExpensesBench()
{
    // Both test modes are set before any window opens.
    Messages::setTestMode(true);
    ReportOutput::setTestMode(true);
    QTemporaryDir dir;
    const QString master = dir.filePath(QStringLiteral("masraf.mdb"));
    {
        // The master is built and closed once; every import run then works on its own copy.
        auto db = Database::createAndOpen(master);
        fill(db.get());
    }

    {
        auto db = Database::open(master);
        Session s(db.get());
        s.openAll();
        QWidget opener;

        // the expenses window opened with its totals, as the main window's command does
        std::vector<double> open;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer t;
            t.start();
            TFormMasraflarGiderler* w = openExpensesWindow(&s, &opener);
            // Only the open is timed; the first run also checks the thirty-day total label.
            open.push_back(ms(t));
            if (i == 0 && w->LabelAylik->text() == QLatin1String("0,00"))
                std::fprintf(stderr, "expenses: no thirty-day total\n");
            // Each run opens a fresh window.
            delete w;
        }
        print("expenses_open_ms", median(open), "ms");

        // every customer into a workbook
        std::vector<double> exp;
        for (int i = 0; i < 3; ++i) {
            const QString path = dir.filePath(QStringLiteral("export%1.xlsx").arg(i));
            QElapsedTimer t;
            t.start();
            exportCustomersWorkbook(&s, path);
            exp.push_back(ms(t));
            // A missing file is reported, and its time still counts.
            if (!QFile::exists(path)) std::fprintf(stderr, "export wrote nothing\n");
        }
        print("customers_export_ms", median(exp), "ms");
    }

    // a sheet of 50,000 rows over the 50,000 customers: half of them renamed, half new
    const QString sheet = dir.filePath(QStringLiteral("import.xlsx"));
    {
        Workbook::Writer w;
        w.setText(1, 1, QStringLiteral("ADI SOYADI"));
        w.setText(1, 2, QStringLiteral("TELEFON"));
        for (int i = 0; i < kCustomers; ++i) {
            // In the first half, i takes phone(2i), an existing even-numbered customer, so i = 3
            // renames customer 6. In the second half, i takes phone(50,000 + i), which runs from
            // 75,000 to 99,999 and matches no stored customer.
            const int n = i < kCustomers / 2 ? i * 2 : kCustomers + i;
            w.setText(i + 2, 1, QStringLiteral("YENİ AD %1").arg(i));
            w.setText(i + 2, 2, phone(n));
        }
        w.save(sheet);
    }
    std::vector<double> load, imp;
    for (int run = 0; run < 3; ++run) {
        const QString copy = dir.filePath(QStringLiteral("import%1.mdb").arg(run));
        {
            // Each run gets a fresh copy of the master, so every import starts from the same
            // 50,000 customers.
            auto m = Database::open(master);
            m->backupTo(copy);
        }
        auto db = Database::open(copy);
        Session s(db.get());
        s.openAll();
        QWidget opener;
        auto* w = new TFormExceldenAktar(&s, &opener);
        QElapsedTimer t;
        t.start();
        w->loadFile(sheet);
        load.push_back(ms(t));
        if (!w->isLoaded()) std::fprintf(stderr, "import sheet did not load: %s\n", qPrintable(Messages::lastText()));
        // Cleared so that lastText afterwards is the import's own message.
        Messages::clearShown();
        QElapsedTimer t2;
        t2.start();
        w->BitBtn16Click();
        // t was started before loadFile, so this figure covers loading and writing together.
        imp.push_back(ms(t));
        const qint64 count = db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong();
        // Expects 50,000 customers plus 25,000 new ones, 75,000 in all, and a last message that
        // ends in ": 0".
        if (count != kCustomers + kCustomers / 2 || !Messages::lastText().endsWith(QLatin1String(": 0")))
            std::fprintf(stderr, "import: %lld customers, %s\n", count, qPrintable(Messages::lastText()));
        // The write alone, printed for each run rather than as a median.
        print("customers_import_write_ms", ms(t2), "ms");
        delete w;
    }
    print("customers_import_load_ms", median(load), "ms");
    print("customers_import_ms", median(imp), "ms");
}
