// Past and cancelled receipts windows on the generated database (read-only: nothing is
// cancelled or marked here; a write that is rolled back makes the connection forget).
#include "bench/Figures.h"
#include "bench/Generator.h"
#include "data/Dataset.h"
#include "data/Session.h"
#include "intake/FormUretimiptal.h"
#include "intake/FormUrunHazir.h"
#include "platform/DataGrid.h"
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>


void benchReceiptWindows(const BenchConfig& cfg, Session* session)
{
    // the window as the operator opens it: built, list and totals over every open receipt,
    // first rows painted
    QString totals;
    print("past_receipts_open_ms", timeMedian(5, [&] {
        auto* w = new TFormUrunHazir(session, nullptr);
        w->DBGrid1->grab();
        totals = w->Label9->text();
        delete w;
    }), "ms");
    std::fprintf(stderr, "past receipts: %s\n", qPrintable(totals));

    auto* w = new TFormUrunHazir(session, nullptr);
    const BenchCustomer c = benchCustomer(cfg, cfg.customers / 3);
    int hits = 0;
    auto nameSearch = [&] {
        w->Edit2->setText(c.name);
        w->Edit2KeyDown(Qt::Key_Return);
        hits = w->dsetUretimHizmet->recordCount();
        w->DBGrid1->grab();
    };
    // the first search of a name finds its rows; the same search again may reuse what the
    // connection remembers until the next write
    const BenchCustomer other = benchCustomer(cfg, cfg.customers / 3 + 7);
    {
        std::vector<double> v;
        for (int i = 0; i < 5; ++i) {
            {
                // a rolled-back write: nothing is stored, and everything remembered is forgotten
                Transaction t(session->baglanti);
                session->baglanti->exec(QStringLiteral("UPDATE uretim_hizmet SET SMS=SMS WHERE rowid=1"));
            }
            QElapsedTimer t;
            t.start();
            w->Edit2->setText(i % 2 ? other.name : c.name);
            w->Edit2KeyDown(Qt::Key_Return);
            w->DBGrid1->grab();
            v.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(v.begin(), v.end());
        print("past_receipts_name_search_first_ms", v[v.size() / 2], "ms");
    }
    print("past_receipts_name_search_ms", timeMedian(7, nameSearch), "ms");
    print("past_receipts_name_search_hits", hits, "rows");
    delete w;

    auto* x = new TFormUretimiptal(session, nullptr);
    print("cancelled_open_rows", x->dsetUretimHizmet_iptal->recordCount(), "rows");
    int found = 0;
    print("cancelled_name_search_ms", timeMedian(7, [&] {
        x->Edit2->setText(QStringLiteral("ALİ ÇAKIR"));
        x->Edit2KeyDown(Qt::Key_Return);
        found = x->dsetUretimHizmet_iptal->recordCount();
        x->DBGrid1->grab();
    }), "ms");
    print("cancelled_name_search_hits", found, "rows");
    delete x;
}
