#pragma once
// What the past and the cancelled receipts windows share in running their lists.
#include "data/Dataset.h"
#include "platform/Regional.h"
#include <QApplication>

namespace ReceiptList {

// The hourglass for the length of a search or a totals run, however it ends.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// The search text with % on both sides, quoted.
inline QString pattern(const QString& text) { return quoted(QStringLiteral("%") + text + QStringLiteral("%")); }

// The view over a new base query, narrowed by `filter` (empty: no filter), opened.
inline void run(Dataset* d, const QString& sql, const QString& filter)
{
    d->close();
    d->setCommandText(sql);
    if (!filter.isEmpty()) {
        d->setFilter(filter);
        d->setFiltered(true);
    } else {
        d->setFiltered(false);
    }
    d->open();
}

} // namespace ReceiptList
