#pragma once
#include "data/Database.h"
#include "data/Dataset.h"
#include <initializer_list>
#include <vector>

// Runs a multi-row write in one transaction. When anything in it fails, the database is rolled
// back and the views that took part drop their half-made edits and are re-read (each goes back
// to the row that was current before the posting, where the row still exists); then the failure
// goes on to the caller's error display.
template <class F>
void runPosting(Database* db, std::initializer_list<Dataset*> views, F&& work)
{
    std::vector<Dataset*> touched(views);
    // the rows the operator had selected: the work moves the cursors (a deleted row takes the
    // cursor to its neighbour), and a failed posting must leave the selection where it was
    std::vector<qint64> selected;
    for (Dataset* v : touched) selected.push_back(v && v->isOpen() ? v->currentKey() : -1);
    try {
        Transaction t(db);
        work();
        t.commit();
    } catch (...) {
        for (size_t i = 0; i < touched.size(); ++i) {
            Dataset* v = touched[i];
            if (!v) continue;
            try {
                v->cancel();
                if (!v->isOpen()) continue;
                const qint64 key = selected[i] >= 0 ? selected[i] : v->currentKey();
                v->refresh();
                if (key >= 0) v->gotoKey(key);
            } catch (...) {
            }
        }
        throw;
    }
}
