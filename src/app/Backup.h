#pragma once
#include <QDate>
#include <QString>
#include <functional>

class Database;

// Backup of the live database to a file the operator names.
namespace Backup {
// Asks for the file name (the save dialog, no filter, no default extension); empty when the
// operator cancels. Tests replace it.
extern std::function<QString()> chooseFileName;
// The chosen name followed by the day as dd.MM.yyyy and ".mdb".
QString targetPath(const QString& chosen, const QDate& day);
// Online copy of the open database to `target`, replacing a file of that name; false when it
// could not be made.
bool run(Database* db, const QString& target);
}
