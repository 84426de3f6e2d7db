#pragma once
#include <QString>
#include <QStringList>

// Moves a desk's database file onto the shared server: the technician's one step from one desk
// to several. The file is only read (opened as the database check opens it); the server
// database must be empty. Everything is written in one transaction and checked before it is
// committed: the same row counts, the same balance of every customer, the same sum of every
// money column, and the check finding the same on both ends. Anything else leaves the server
// database empty, as it was, so the copy can simply be run again.
namespace DbCopy {

struct Result {
    // 0: copied faithfully and both ends are sound; 1: copied faithfully, the check found the
    // same problems on both ends; 2: nothing copied (a refused source or target, a failed copy),
    // the server database left empty
    int exitCode = 2;
    QStringList report;      // Turkish lines for the technician, in order
};

Result copy(const QString& file, const QString& location);

} // namespace DbCopy
