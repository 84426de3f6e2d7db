#pragma once
#include <QLockFile>
#include <QString>

// Keeps a second copy of the program out: a lock named after the program in the temporary
// folder, held for the life of the process. A lock left by a process that died is taken over.
class SingleInstance {
public:
    explicit SingleInstance(const QString& name = QStringLiteral("ZEMRAVELDORANTEK.EXE"));
    bool acquire();                 // true when no other running process holds the lock
    bool held() const { return m_lock.isLocked(); }
    QString path() const { return m_path; }
private:
    QString m_path;
    QLockFile m_lock;
};
