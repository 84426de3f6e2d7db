#pragma once
#include <QString>
#ifndef Q_OS_WIN
#include <QLockFile>
#endif

// Keeps a second copy of the program out, held for the life of the process. On Windows it is
// the named mutex every copy of the program has always used, which Windows frees when its
// process ends. Elsewhere it is a lock file named after the program in the temporary folder;
// a lock left by a process that died is taken over.
class SingleInstance {
public:
    explicit SingleInstance(const QString& name = QStringLiteral("ZEMRAVELDORANTEK.EXE"));
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    bool acquire();                 // true when no other running process holds it
    bool held() const;
    QString path() const { return m_path; }   // the lock file, or the mutex's name
private:
    QString m_path;
#ifdef Q_OS_WIN
    void* m_mutex = nullptr;
#else
    QLockFile m_lock;
#endif
};
