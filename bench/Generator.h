#pragma once
#include <QDate>
#include <QString>

class Database;
class Session;

struct BenchConfig {
    int receipts = 1000000;
    int customers = 50000;
    QString path;
    int cancelled = 0;           // rows of uretim_hizmet_iptal
};

struct BenchCustomer {
    QString name;
    QString phone;
};

// Fixed "today" of the generated data: 500 receipts a day, the last day being today.
QDate benchToday();
BenchCustomer benchCustomer(const BenchConfig& cfg, int index);
// Creates the database at cfg.path when it is missing (customers, receipts, their movements).
void ensureBenchDatabase(const BenchConfig& cfg);
