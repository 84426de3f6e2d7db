#include "app/SingleInstance.h"
#include <QDir>

SingleInstance::SingleInstance(const QString& name)
    : m_path(QDir::temp().filePath(name)), m_lock(m_path)
{
    // only a dead owner makes the lock stale, never its age: the program may run for weeks
    m_lock.setStaleLockTime(0);
}

bool SingleInstance::acquire()
{
    return m_lock.isLocked() || m_lock.tryLock(0);
}
