/*
 * Builds the benchmark's SQLite database once: customers, then receipts paired one to one with
 * their account movements, then cancelled receipts, all derived from the row index alone so every
 * run produces the same rows. benchCustomer maps an index to a name and phone, and both the writer
 * here and the benchmarks call it to find the same customer again. ensureBenchDatabase writes into
 * a side file and renames it only when complete, so an existing file at cfg.path is always taken
 * as finished and reused.
 */
#include "bench/Generator.h"
#include "data/Database.h"
#include <QFile>
#include <QDateTime>
#include <algorithm>
#include <cstdio>

namespace {
const char* const kFirst[] = {"AHMET", "MEHMET", "MUSTAFA", "ALİ", "HÜSEYİN", "HASAN", "İBRAHİM", "İSMAİL", "OSMAN", "YUSUF",
                              "MURAT", "ÖMER", "RAMAZAN", "HALİL", "SÜLEYMAN", "ABDULLAH", "MAHMUT", "SALİH", "KEMAL", "RECEP",
                              "FATMA", "AYŞE", "EMİNE", "HATİCE", "ZEYNEP", "ELİF", "MERYEM", "ŞERİFE", "ZEHRA", "SULTAN",
                              "HANİFE", "MERVE", "HAVVA", "ZELİHA", "ESRA", "FADİME", "ÖZLEM", "HÜLYA", "YASEMİN", "GÜLSÜM"};
const char* const kLast[] = {"YILMAZ", "KAYA", "DEMİR", "ŞAHİN", "ÇELİK", "YILDIZ", "YILDIRIM", "ÖZTÜRK", "AYDIN", "ÖZDEMİR",
                             "ARSLAN", "DOĞAN", "KILIÇ", "ASLAN", "ÇETİN", "KARA", "KOÇ", "KURT", "ÖZKAN", "ŞİMŞEK",
                             "POLAT", "ÖZCAN", "KORKMAZ", "ÇAKIR", "ERDOĞAN", "YAVUZ", "CAN", "ACAR", "ŞEN", "AKTAŞ",
                             "GÜLER", "YALÇIN", "GÜNEŞ", "BOZKURT", "BULUT", "KESKİN", "ÜNAL", "TURAN", "GÜL", "ÖZER"};
// Receipts per generated day; the day and the time of a receipt both come from its index and this
// count.
constexpr int kDaily = 500;
}

QDate benchToday() { return QDate(2026, 12, 12); }

BenchCustomer benchCustomer(const BenchConfig&, int i)
{
    // Both tables hold 40 entries, giving 1600 distinct first and last name pairs.
    const int nf = int(sizeof(kFirst) / sizeof(*kFirst)), nl = int(sizeof(kLast) / sizeof(*kLast));
    BenchCustomer c;
    // The first name cycles fastest and the last name changes every nf indices; for example i =
    // 1601 takes first entry 1 and last entry (1601 / 40) % 40 = 0.
    c.name = QString::fromUtf8(kFirst[i % nf]) + QLatin1Char(' ') + QString::fromUtf8(kLast[(i / nf) % nl]);
    // Past 1600 indices the pairs repeat, so the cycle number is appended to keep names unique; i
    // = 1601 gets " 1".
    if (i >= nf * nl) c.name += QStringLiteral(" %1").arg(i / (nf * nl));
    // The index is padded to eight digits after the prefix, so i = 5 gives "05310000005". Phones
    // stay unique up to 90,000,000 customers.
    c.phone = QStringLiteral("053%1").arg(10000000 + i, 8, 10, QLatin1Char('0'));
    return c;
}

void ensureBenchDatabase(const BenchConfig& cfg)
{
    // Any file already at the path counts as complete; the rename at the end ensures a
    // half-written run never sits there.
    if (QFile::exists(cfg.path)) return;
    const QString tmp = cfg.path + QStringLiteral(".gen");
    // Leftovers of an interrupted run, including its WAL side files, are cleared before the new
    // build starts.
    QFile::remove(tmp);
    QFile::remove(tmp + QStringLiteral("-wal"));
    QFile::remove(tmp + QStringLiteral("-shm"));
    std::fprintf(stderr, "generating %d receipts, %d customers into %s\n", cfg.receipts, cfg.customers, qPrintable(cfg.path));
    {
        auto db = Database::createAndOpen(tmp);
        // Durability is switched off only for this one-off bulk load; a crash leaves only the side
        // file behind.
        db->exec(QStringLiteral("PRAGMA synchronous=OFF"));
        db->begin();
        {
            Statement st(db->handle(), QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi, ToplamBorc, BabaAdi, Aciklama) VALUES (?,?,?,?,?)"));
            for (int i = 0; i < cfg.customers; ++i) {
                const BenchCustomer c = benchCustomer(cfg, i);
                // Balances repeat every 1000 customers in steps of -150000. Every 97th customer
                // gets the BabaAdi value and every 53rd gets the note.
                st.bindAll({c.name, c.phone, qint64(-(i % 1000) * 150000), (i % 97 == 0) ? QStringLiteral("1") : QString(),
                            (i % 53 == 0) ? QStringLiteral("BORÇ SORULACAK") : QString()});
                st.step();
                st.reset();
            }
        }
        Statement r(db->handle(), QStringLiteral(
            "INSERT INTO uretim_hizmet (MusteriAdi, MusteriTelefon, FindikMiktari, Tutar, indirim, ParaAlindi, Hazir, Teslimat, "
            "VerilisTarihi, TeslimatTarihi, TamamlamaTarihi, KullaniciAdi, SMS, MusteriNo, islemTipi, Tarih, HizmetNo, SiparisNotu, RANDIMAN) "
            "VALUES (?,?,?,?,0,?,0,0,?,?,?,'',0,?,'FINDIK ALIMI',?,?,?,?)"));
        Statement m(db->handle(), QStringLiteral(
            "INSERT INTO cariHareketleri (Tarih, HareketTipi, Aciklama, Borc, Alacak, Bakiye, islemTipi, MusteriAdi, MusteriNo, SatisNo, "
            "DetayliTarih, KullaniciAdi, KullaniciTuru, HizmetTutar, FindikMiktari, RANDIMAN) VALUES (?,'FINDIK ALIMI',?,0,?,?,'FINDIK',?,?,?,?,'','',?,?,?)"));
        // This is a ceiling division, so 1,000,000 receipts give 2000 days and a partial last
        // batch still gets its own day.
        const int days = (cfg.receipts + kDaily - 1) / kDaily;
        for (int i = 0; i < cfg.receipts; ++i) {
            // cfg.customers must be positive, or the modulo divides by zero.
            const int ci = int((qint64(i) * 7919) % cfg.customers);   // 64-bit: i * 7919 passes the int range
            const BenchCustomer c = benchCustomer(cfg, ci);
            // Receipt i falls on day i / 500 counted from the oldest day, so the last 500 land on
            // benchToday.
            const QDate day = benchToday().addDays(-(days - 1 - i / kDaily));
            // Receipts are 100 s apart from 06:00, so the 500th of a day is stamped 19:51:40.
            const QDateTime when(day, QTime(6, 0).addSecs((i % kDaily) * 100));
            const QString ts = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const QString d0 = day.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
            // For i = 1 this is (50 + 37) * 10000 + 2500 = 872500.
            const qint64 kg = qint64(50 + (i * 37) % 2000) * 10000 + (i % 4) * 2500;
            const qint64 yield = qint64(45 + (i * 13) % 20) * 10000;
            // The integer division drops the last four digits first, so 872500 gives 87 * 1300000
            // = 113100000.
            const qint64 amount = kg / 10000 * 1300000;
            // Receipt numbers run from 7000001 and stay below the cancelled ones from 8000001
            // while receipts stay under 1,000,000.
            const qint64 no = 7000001 + i;
            r.bindAll({c.name, c.phone, kg, amount, (i % 3 == 0) ? 1 : 0, ts, ts, day.addDays(365).toString(QStringLiteral("yyyy-MM-dd 00:00:00")),
                       ci + 1, ts, no, QString(), yield});
            r.step();
            r.reset();
            // The movement carries the negated amount as both Alacak and Bakiye and refers to the
            // receipt by its number as text.
            m.bindAll({d0, QStringLiteral("%1 nolu Hizmet.").arg(no), -amount, -amount, c.name, QString::number(ci + 1), QString::number(no),
                       ts, -amount, kg, yield});
            m.step();
            m.reset();
            // The transaction is committed every 100,000 receipts so it never grows to the whole
            // load.
            if (i % 100000 == 99999) {
                db->commit();
                db->begin();
                std::fprintf(stderr, "  %d receipts\n", i + 1);
            }
        }
        // cancelled receipts: numbers above the stored ones, cancelled over the same days
        Statement x(db->handle(), QStringLiteral(
            "INSERT INTO uretim_hizmet_iptal (MusteriAdi, MusteriTelefon, FindikMiktari, Tutar, indirim, ParaAlindi, Hazir, Teslimat, "
            "VerilisTarihi, TeslimatTarihi, TamamlamaTarihi, KullaniciAdi, SMS, MusteriNo, islemTipi, Tarih, HizmetNo, İptal_Tarihi, "
            "SiparisNotu, RANDIMAN) VALUES (?,?,?,?,0,?,0,0,?,?,?,'',0,?,'FINDIK ALIMI',?,?,?,?,?)"));
        // Cancelled rows come 50 a day; the max keeps one day when cancelled is 0, and the loop
        // below then does nothing.
        const int cdays = std::max(1, (cfg.cancelled + 49) / 50);
        for (int i = 0; i < cfg.cancelled; ++i) {
            const int ci = int((qint64(i) * 104729) % cfg.customers);
            const BenchCustomer c = benchCustomer(cfg, ci);
            const QDate day = benchToday().addDays(-(cdays - 1 - i / 50));
            // Cancellations are 600 s apart from 07:00, so the 50th of a day is stamped 15:10.
            const QString ts = QDateTime(day, QTime(7, 0).addSecs((i % 50) * 600)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const qint64 kg = qint64(50 + (i * 41) % 2000) * 10000;
            x.bindAll({c.name, c.phone, kg, kg / 10000 * 1300000, (i % 5 == 0) ? 1 : 0, ts, ts,
                       day.addDays(365).toString(QStringLiteral("yyyy-MM-dd 00:00:00")), ci + 1, ts, qint64(8000001 + i),
                       day.toString(QStringLiteral("yyyy-MM-dd 00:00:00")), (i % 7 == 0) ? QStringLiteral("İPTAL") : QString(),
                       qint64(45 + (i * 11) % 20) * 10000});
            x.step();
            x.reset();
        }
        db->commit();
        // ANALYZE stores statistics for the query planner, so the benchmarks measure the plans a
        // populated database gets.
        db->exec(QStringLiteral("ANALYZE"));
        // The truncating checkpoint moves everything from the WAL into the main file, so the
        // renamed file is complete by itself.
        db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // The block above has closed the database by now, so the finished file can be renamed into
    // place and its side files removed.
    QFile::rename(tmp, cfg.path);
    QFile::remove(tmp + QStringLiteral("-wal"));
    QFile::remove(tmp + QStringLiteral("-shm"));
}
