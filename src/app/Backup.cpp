#include "app/Backup.h"
#include "data/Database.h"
#include "data/Regional.h"
#include "platform/Messages.h"
#include <QFile>
#include <QFileDialog>

namespace Backup {

std::function<QString()> chooseFileName = [] {
    return QFileDialog::getSaveFileName(Messages::parentWidget());
};

QString targetPath(const QString& chosen, const QDate& day)
{
    return chosen + Regional::dateText(day) + QStringLiteral(".mdb");
}

bool run(Database* db, const QString& target)
{
    if (!db || target.isEmpty())
        return false;
    const QString part = target + QStringLiteral(".part");
    try {
        QFile::remove(part);
        db->backupTo(part);
        if (QFile::exists(target) && !QFile::remove(target)) {
            QFile::remove(part);
            return false;
        }
        if (!QFile::rename(part, target)) {
            QFile::remove(part);
            return false;
        }
        return true;
    } catch (const std::exception&) {
        QFile::remove(part);
        return false;
    }
}

} // namespace Backup
