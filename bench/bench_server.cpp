// The large database on the PostgreSQL server: copied there once, then the figures the desks
// feel (start-up views, name search, the past receipts window, an intake save against a bare
// libpq transaction writing the same rows). Every figure is printed with "pg_" before its name.
#include "bench/Figures.h"
#include "bench/Generator.h"
#include "app/MdiForm.h"
#include "data/Database.h"
#include "data/DbCopy.h"
#include "data/Session.h"
#include "data/Settings.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/report/Report.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include "bench/ProcessFigures.h"
#include <cstdio>

double startupViews(const QString& path);                                      // bench.cpp
void saveThroughIntake(TMdiForm& f, const BenchConfig& cfg, int i, double* clickMs = nullptr);            // bench.cpp
void benchNameSearch(const BenchConfig& cfg, Session* v);                      // bench.cpp
void benchReceiptWindows(const BenchConfig& cfg, Session* session);            // bench_receipts.cpp

namespace {

// processor time of this process (all its threads), ms
double processCpuMs() { return ProcessFigures::processCpuMs(); }

// The intake's rows written by hand through libpq: one transaction with the same lock, the same
// balance change and the same two rows, nothing else.
class BareWriter {
public:
    explicit BareWriter(const QString& location)
    {
        m_c = PQconnectdb(location.toUtf8().constData());
        if (PQstatus(m_c) != CONNECTION_OK) std::fprintf(stderr, "bare connection: %s\n", PQerrorMessage(m_c));
        // below every number already there, also those of an earlier run on the same database
        PGresult* r = PQexec(m_c, "SELECT least(0, coalesce(min(hizmetno), 0)) FROM uretim_hizmet");
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) m_no = -QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
        PQclear(r);
    }
    ~BareWriter() { PQfinish(m_c); }
    void once()
    {
        const QByteArray now = "2026-12-12 12:00:00";
        const QByteArray no = QByteArray::number(-(++m_no));
        run("BEGIN");
        run("SELECT pg_advisory_xact_lock(1447382084)");
        run("UPDATE musteriler SET toplamborc = toplamborc - 1500000000 WHERE musterino = 17");
        const char* receipt[] = {"KURU", no.constData(), now.constData()};
        params("INSERT INTO uretim_hizmet (siparisnotu, hizmetno, musterino, musteriadi, musteritelefon, findikmiktari, tutar, randiman, "
               "indirim, paraalindi, islemtipi, hazir, teslimat, verilistarihi, tarih, teslimattarihi, tamamlamatarihi, kullaniciadi, sms) "
               "VALUES ($1,$2,17,'AHMET YILMAZ','05310000017',12505000,1500000000,520000,0,0,'FINDIK ALIMI',0,0,$3,$3,$3,'2027-12-12 00:00:00','',0)",
               3, receipt);
        const QByteArray text = no + " nolu Hizmet.";
        const char* movement[] = {no.constData(), text.constData(), now.constData()};
        params("INSERT INTO carihareketleri (tarih, detaylitarih, satisno, borc, hizmettutar, alacak, islemtipi, harekettipi, aciklama, bakiye, "
               "musteriadi, musterino, kullanicituru, kullaniciadi, findikmiktari, randiman) VALUES ('2026-12-12 00:00:00',$3,$1,0,-1500000000,"
               "-1500000000,'FINDIK','FINDIK ALIMI',$2,-1500000000,'AHMET YILMAZ','17','','',12505000,520000)",
               3, movement);
        run("COMMIT");
    }

private:
    void run(const char* sql)
    {
        PGresult* r = PQexec(m_c, sql);
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            std::fprintf(stderr, "bare write: %s", PQresultErrorMessage(r));
        PQclear(r);
    }
    void params(const char* sql, int n, const char* const* values)
    {
        PGresult* r = PQexecParams(m_c, sql, n, nullptr, values, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) std::fprintf(stderr, "bare write: %s", PQresultErrorMessage(r));
        PQclear(r);
    }
    PGconn* m_c = nullptr;
    qint64 m_no = 0;   // numbered downwards from -1: the intake draws its numbers above the highest
};

// The receipts this bench's saves added (the intake's above the generated numbers, the bare
// writer's below 0) are taken out again with their movements, price lines and balance changes,
// so each run starts from the generated day of 500 receipts: the day box and the past receipts
// window read the same rows from run to run.
void forgetBenchSaves(const BenchConfig& cfg, const QString& server)
{
    PGconn* c = PQconnectdb(server.toUtf8().constData());
    auto run = [&](const QByteArray& sql) {
        PGresult* r = PQexec(c, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok) std::fprintf(stderr, "bench rows not taken out: %s", PQresultErrorMessage(r));
        PQclear(r);
        return ok;
    };
    const QByteArray last = QByteArray::number(7000000 + qint64(cfg.receipts));
    if (PQstatus(c) == CONNECTION_OK && run("BEGIN") && run("SELECT pg_advisory_xact_lock(1447382084)")
        && run("CREATE TEMP TABLE bench_gone ON COMMIT DROP AS SELECT hizmetno FROM uretim_hizmet WHERE hizmetno < 0 OR hizmetno > " + last)
        && run("UPDATE musteriler m SET toplamborc = m.toplamborc - e.s FROM (SELECT CAST(musterino AS bigint) AS no, sum(coalesce(alacak, 0)) AS s "
               "FROM carihareketleri WHERE harekettipi = 'FINDIK ALIMI' AND satisno IN (SELECT CAST(hizmetno AS text) FROM bench_gone) GROUP BY 1) e "
               "WHERE m.musterino = e.no")
        && run("DELETE FROM carihareketleri WHERE harekettipi = 'FINDIK ALIMI' AND satisno IN (SELECT CAST(hizmetno AS text) FROM bench_gone)")
        && run("DELETE FROM uretim_hizmette_islemler WHERE hizmetno IN (SELECT hizmetno FROM bench_gone)")
        && run("DELETE FROM uretim_hizmet WHERE hizmetno IN (SELECT hizmetno FROM bench_gone)") && run("COMMIT"))
        run("VACUUM (ANALYZE) uretim_hizmet, carihareketleri, uretim_hizmette_islemler, musteriler");
    PQfinish(c);
}

// A database left by an earlier run of this bench (at least the generated receipts and
// customers) is used as it is: copying a million receipts again costs minutes.
bool alreadyCopied(const BenchConfig& cfg, const QString& server)
{
    PGconn* c = PQconnectdb(server.toUtf8().constData());
    bool done = false;
    if (PQstatus(c) == CONNECTION_OK) {
        PGresult* r = PQexec(c, "SELECT (SELECT count(*) FROM uretim_hizmet), (SELECT count(*) FROM musteriler)");
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            done = QByteArray(PQgetvalue(r, 0, 0)).toLongLong() >= cfg.receipts && QByteArray(PQgetvalue(r, 0, 1)).toLongLong() >= cfg.customers;
        PQclear(r);
    }
    PQfinish(c);
    return done;
}

} // namespace

int benchServer(BenchConfig cfg, const QString& server)
{
    ensureBenchDatabase(cfg);
    if (alreadyCopied(cfg, server)) {
        std::fprintf(stderr, "the server already holds the generated rows: not copied again\n");
    } else {
        QElapsedTimer copied;
        copied.start();
        const DbCopy::Result r = DbCopy::copy(cfg.path, server);
        for (const QString& line : r.report) std::fprintf(stderr, "%s\n", qPrintable(line));
        if (r.exitCode == 2) return 1;
        std::fprintf(stderr, "copied onto the server in %.1f s\n", copied.elapsed() / 1000.0);
    }

    forgetBenchSaves(cfg, server);
    figurePrefix() = "pg_";
    Clock::setFixed(QDateTime(benchToday(), QTime(12, 0, 0)));
    startupViews(server);
    print("startup_views_ms", timeMedian(5, [&] { startupViews(server); }), "ms");
    {
        auto db = Database::open(server);
        Session v(db.get());
        v.openAll();
        benchNameSearch(cfg, &v);
        benchReceiptWindows(cfg, &v);
    }
    {
        QTemporaryDir work;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, work.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, work.path());
        Messages::setTestMode(true);
        ReportOutput::setTestMode(true);
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("4"));
        TMdiForm::screenWidthOverride = 1280;
        TMdiForm f(Database::open(server));
        BareWriter bare(server);
        int i = 0;
        saveThroughIntake(f, cfg, i++);
        bare.once();
        std::vector<double> saves, bares, cpus, statements, clicks;
        for (int run = 0; run < 31; ++run) {
            QElapsedTimer t;
            const double cpu0 = processCpuMs();
            const quint64 st0 = Statement::executions();
            t.start();
            double click = 0;
            saveThroughIntake(f, cfg, i++, &click);
            saves.push_back(ms(t));
            clicks.push_back(click);
            cpus.push_back(processCpuMs() - cpu0);
            statements.push_back(double(Statement::executions() - st0));
            t.restart();
            bare.once();
            bares.push_back(ms(t));
        }
        const double save = median(saves), b = median(bares);
        print("intake_save_ms", save, "ms");
        print("bare_libpq_save_ms", b, "ms");
        print("intake_save_ratio", b > 0 ? save / b : 0, "x");
        // the save button alone, once the boxes are filled
        print("intake_click_ms", median(clicks), "ms");
        print("intake_click_ratio", b > 0 ? median(clicks) / b : 0, "x");
        // what the save costs this program's processor, and how many statements it sends
        print("intake_save_cpu_ms", median(cpus), "ms");
        print("intake_save_statements", median(statements), "statements");
    }
    forgetBenchSaves(cfg, server);
    figurePrefix() = "";
    return 0;
}
