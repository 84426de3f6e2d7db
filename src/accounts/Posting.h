#pragma once
#include "data/Database.h"
#include "data/Dataset.h"
#include <initializer_list>
#include <vector>

// Runs a multi-row write in one transaction. When anything in it fails, the database is rolled
// back and the views that took part drop their half-made edits and are re-read (each keeps its
// current row where the row still exists); then the failure goes on to the caller's error display.
template <class F>
void runPosting(Database* db, std::initializer_list<Dataset*> views, F&& work)
{
    std::vector<Dataset*> touched(views);
    try {
        Transaction t(db);
        work();
        t.commit();
    } catch (...) {
        for (Dataset* v : touched) {
            if (!v) continue;
            try {
                v->cancel();
                if (!v->isOpen()) continue;
                const qint64 key = v->currentKey();
                v->refresh();
                if (key >= 0) v->gotoKey(key);
            } catch (...) {
            }
        }
        throw;
    }
}
