/*
 * Builds the shared data objects on one connection: the ledger, the Dataset views, the print
 * buffer and the Musteriler query, all parented to the session so that its destructor removes them
 * before the connection. The owning constructor delegates to the borrowing one and only then takes
 * ownership. openAll() opens every view in views().
 */
#include "data/Session.h"

// db.get() is read before the move in the body, so the delegated constructor works with the same
// pointer the session then owns.
Session::Session(std::unique_ptr<Database> db, QObject* parent) : Session(db.get(), parent)
{
    m_database = std::move(db);
}

Session::Session(Database* db, QObject* parent) : QObject(parent), baglanti(db), m_ledger(std::make_unique<Ledger>(db))
{
    ledger = m_ledger.get();
    tableUreticiler = new Dataset(baglanti, QStringLiteral("Ureticiler"), this);
    tableMusteriler = new Dataset(baglanti, QStringLiteral("Musteriler"), this);
    tableCariHareketleri = new Dataset(baglanti, QStringLiteral("cariHareketleri"), this);
    tableUretimHizmet = new Dataset(baglanti, QStringLiteral("uretim_hizmet"), this);
    tableuretim_hizmette_islemler = new Dataset(baglanti, QStringLiteral("uretim_hizmette_islemler"), this);
    tableUretimHizmet_iptal = new Dataset(baglanti, QStringLiteral("uretim_hizmet_iptal"), this);
    tableFinans = new Dataset(baglanti, QStringLiteral("Finans"), this);
    tableKullanicilar = new Dataset(baglanti, QStringLiteral("Kullanicilar"), this);
    dsTABLO3 = new PrintBuffer(10, this);
    dsMUSTERILERIM = Dataset::query(baglanti, QStringLiteral("select * from Musteriler"), this);
    tableMasrafGiderler = new Dataset(baglanti, QStringLiteral("MasrafGiderler"), this);
    tableYEDEK_1 = new Dataset(baglanti, QStringLiteral("YEDEK_1"), this);
    // tableUretimHizmet_iptal and this one are two distinct Dataset objects over the same table.
    tableUretimHizmet_iptal2 = new Dataset(baglanti, QStringLiteral("uretim_hizmet_iptal"), this);
}

Session::~Session()
{
    // reports and views hold statements of the connection: they go before it
    const auto children = this->children();
    // Children are deleted here, in the body, before any member is destroyed. m_ledger is then
    // destroyed before m_database, because it is declared after it.
    qDeleteAll(children);
}

QList<Dataset*> Session::views() const
{
    // This is the list openAll() walks. dsTABLO3 is a PrintBuffer, not a Dataset, so it is not in
    // the list.
    return {tableUreticiler, tableMusteriler, tableCariHareketleri, tableUretimHizmet,
            tableuretim_hizmette_islemler, tableUretimHizmet_iptal, tableFinans, tableKullanicilar,
            dsMUSTERILERIM, tableMasrafGiderler, tableYEDEK_1, tableUretimHizmet_iptal2};
}

void Session::openAll()
{
    for (Dataset* d : views())
        d->open();
}
