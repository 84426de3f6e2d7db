#pragma once
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Ledger.h"
#include "platform/PrintBuffer.h"
#include <QObject>
#include <memory>

class Report;

// The running program's data: the connection, the shared views under their own names and the
// shared report objects. Created at start-up and handed to every window; it outlives them all.
// Opening the views costs the same whatever the size of the tables.
class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(std::unique_ptr<Database> db, QObject* parent = nullptr);
    explicit Session(Database* db, QObject* parent = nullptr);   // the caller keeps the connection
    ~Session() override;
    void openAll();

    Database* baglanti;
    Ledger* ledger;                     // every posting of money, receipts and customers
    Dataset* tableUreticiler;
    Dataset* tableMusteriler;
    Dataset* tableCariHareketleri;
    Dataset* tableUretimHizmet;
    Dataset* tableuretim_hizmette_islemler;
    Dataset* tableUretimHizmet_iptal;
    Dataset* tableFinans;
    Dataset* tableKullanicilar;
    // the intake receipt's print buffer ("TABLO3"): rows in this desk's memory, never in the
    // shared table `Tablo3`, which every desk printing at once would empty and fill
    PrintBuffer* dsTABLO3;
    Dataset* dsMUSTERILERIM;            // query "select * from Musteriler", replaced by searches
    Dataset* tableMasrafGiderler;       // report data only
    Dataset* tableYEDEK_1;              // report data only
    Dataset* tableUretimHizmet_iptal2;  // report data only

    // shared report objects over these views (intake receipt, customers list, account statement,
    // collections and payments report); set up by the intake module at start-up
    Report* frxUretimHizmetFormu = nullptr;
    Report* frxReportMusteriler = nullptr;
    Report* frxCariHesapEkstresi = nullptr;
    Report* frxCariFinans = nullptr;

    QList<Dataset*> views() const;

private:
    std::unique_ptr<Database> m_database;
    std::unique_ptr<Ledger> m_ledger;
};
