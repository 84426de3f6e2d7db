/*
 * Backs up the open database: a replaceable file-name prompt, a target name built from that name
 * and a day, and a copy that reports failure as false instead of throwing.
 */
#include "app/Backup.h"
#include "data/Database.h"
#include "platform/Regional.h"
#include "platform/Messages.h"
#include "platform/FileDialogs.h"

namespace Backup {

std::function<QString()> chooseFileName = [] {
    return FileDialogs::saveFileName(Messages::parentWidget(), QString(), QString());
};

QString targetPath(const QString& chosen, const QDate& day)
{
    // The date follows the chosen name directly, with no separator.
    return chosen + Regional::dateText(day) + QStringLiteral(".mdb");
}

bool run(Database* db, const QString& target)
{
    if (!db || target.isEmpty())
        return false;
    try {
        db->backupTo(target);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace Backup
