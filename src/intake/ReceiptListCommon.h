#pragma once
// What the past and the cancelled receipts windows share in running their lists.
#include "data/Dataset.h"
#include "platform/Regional.h"
#include "platform/ToolWindow.h"
#include <QApplication>
#include <QBoxLayout>
#include <QScreen>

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

// The window's frame: the search row above, the list and its side panel below; sized to the
// screen up to `largest` and centred.
inline void placeWindow(ToolWindow* w, QLayout* top, QLayout* middle, QSize largest)
{
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(14, 12, 14, 12);
    lay->addLayout(top);
    lay->addLayout(middle, 1);
    QScreen* s = QGuiApplication::primaryScreen();
    const QSize avail = s ? s->availableGeometry().size() : QSize(1280, 1024);
    w->resize(std::min(largest.width(), avail.width() - 20), std::min(largest.height(), avail.height() - 40));
    w->centre();
}

} // namespace ReceiptList
