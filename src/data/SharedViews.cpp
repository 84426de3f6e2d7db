/*
 * Builds the connection's shared Datasets, each one parented to this object, and opens them
 * together in openAll. Twelve are bound to a table by name and one, dsMUSTERILERIM, to a query.
 * tableUretimHizmet_iptal and tableUretimHizmet_iptal2 are two separate Datasets on the same
 * table, so each keeps its own filter and position.
 */
#include "data/SharedViews.h"

// Construction only builds the objects. openAll is what calls open on them, so the caller decides
// when the database is first read.
SharedViews::SharedViews(Database* db, QObject* parent) : QObject(parent), baglanti(db)
{
    tableUreticiler = new Dataset(db, QStringLiteral("Ureticiler"), this);
    tableMusteriler = new Dataset(db, QStringLiteral("Musteriler"), this);
    tableCariHareketleri = new Dataset(db, QStringLiteral("cariHareketleri"), this);
    tableUretimHizmet = new Dataset(db, QStringLiteral("uretim_hizmet"), this);
    tableuretim_hizmette_islemler = new Dataset(db, QStringLiteral("uretim_hizmette_islemler"), this);
    tableUretimHizmet_iptal = new Dataset(db, QStringLiteral("uretim_hizmet_iptal"), this);
    tableFinans = new Dataset(db, QStringLiteral("Finans"), this);
    tableKullanicilar = new Dataset(db, QStringLiteral("Kullanicilar"), this);
    dsTABLO3 = new Dataset(db, QStringLiteral("Tablo3"), this);
    dsMUSTERILERIM = Dataset::query(db, QStringLiteral("select * from Musteriler"), this);
    tableMasrafGiderler = new Dataset(db, QStringLiteral("MasrafGiderler"), this);
    tableYEDEK_1 = new Dataset(db, QStringLiteral("YEDEK_1"), this);
    tableUretimHizmet_iptal2 = new Dataset(db, QStringLiteral("uretim_hizmet_iptal"), this);
}

void SharedViews::openAll()
{
    // This list repeats every member set in the constructor, so a new view must be added in both
    // places. The views open in this order, and an exception from one open leaves the later ones
    // unopened.
    for (Dataset* d : {tableUreticiler, tableMusteriler, tableCariHareketleri, tableUretimHizmet,
                       tableuretim_hizmette_islemler, tableUretimHizmet_iptal, tableFinans, tableKullanicilar,
                       dsTABLO3, dsMUSTERILERIM, tableMasrafGiderler, tableYEDEK_1, tableUretimHizmet_iptal2})
        d->open();
}
