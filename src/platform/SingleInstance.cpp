#include "platform/SingleInstance.h"
#include <QDir>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

SingleInstance::SingleInstance(const QString& name) : m_path(name) {}

SingleInstance::~SingleInstance()
{
    if (m_mutex) CloseHandle(static_cast<HANDLE>(m_mutex));
}

bool SingleInstance::acquire()
{
    if (m_mutex) return true;
    // the mutex exists while any process holds a handle to it: a copy that died has let it go
    HANDLE h = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(m_path.utf16()));
    if (!h) return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return false;
    }
    m_mutex = h;
    return true;
}

bool SingleInstance::held() const { return m_mutex != nullptr; }

#else

namespace {
// Every account shares /tmp: the lock carries the user's id, so one account's program, or the
// lock it left when it died (which another account may not remove from /tmp), never keeps
// another account out.
QString lockName(const QString& name) { return name + QLatin1Char('.') + QString::number(::getuid()); }
} // namespace

SingleInstance::SingleInstance(const QString& name) : m_path(QDir::temp().filePath(lockName(name))), m_lock(m_path)
{
    // only a dead owner makes the lock stale, never its age: the program may run for weeks
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire() { return m_lock.isLocked() || m_lock.tryLock(0); }

bool SingleInstance::held() const { return m_lock.isLocked(); }

#endif
