/*
 * Gives the application's now and today: either the time set through setFixed, returned as set, or
 * the system clock with milliseconds dropped.
 */
#include "platform/Clock.h"

namespace {
QDateTime g_fixed;
}

namespace Clock {
QDateTime now()
{
    if (g_fixed.isValid()) return g_fixed;
    QDateTime n = QDateTime::currentDateTime();
    return n.addMSecs(-n.time().msec());   // stored times carry whole seconds
}
QDate today() { return now().date(); }
void setFixed(const QDateTime& dt) { g_fixed = dt; }
}
