#pragma once
#include "data/Database.h"
#include "data/Dataset.h"
#include <QObject>

// The connection's shared views that the main window opens at start-up and many windows use.
// Opening them costs the same whatever the size of the tables.
class SharedViews : public QObject {
    Q_OBJECT
public:
    SharedViews(Database* db, QObject* parent = nullptr);
    void openAll();

    Database* baglanti;
    Dataset* tableUreticiler;
    Dataset* tableMusteriler;
    Dataset* tableCariHareketleri;
    Dataset* tableUretimHizmet;
    Dataset* tableuretim_hizmette_islemler;
    Dataset* tableUretimHizmet_iptal;
    Dataset* tableFinans;
    Dataset* tableKullanicilar;
    Dataset* dsTABLO3;
    Dataset* dsMUSTERILERIM;            // query "select * from Musteriler", replaced by searches
    Dataset* tableMasrafGiderler;       // report data only
    Dataset* tableYEDEK_1;              // report data only
    Dataset* tableUretimHizmet_iptal2;  // report data only
};
