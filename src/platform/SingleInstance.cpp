#include "app/SingleInstance.h"
#include <QDir>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {
// On Windows the temporary folder is the user's own. Elsewhere every account shares /tmp: the
// lock carries the user's id, so one account's program, or the lock it left when it died
// (which another account may not remove from /tmp), never keeps another account out.
QString lockName(const QString& name)
{
#ifdef Q_OS_WIN
    return name;
#else
    return name + QLatin1Char('.') + QString::number(::getuid());
#endif
}
} // namespace

SingleInstance::SingleInstance(const QString& name)
    : m_path(QDir::temp().filePath(lockName(name))), m_lock(m_path)
{
    // only a dead owner makes the lock stale, never its age: the program may run for weeks
    m_lock.setStaleLockTime(0);
}

bool SingleInstance::acquire()
{
    return m_lock.isLocked() || m_lock.tryLock(0);
}
