#include "data/Settings.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#define VELDORAN_SETTINGS_FILE 1
#endif

namespace {
std::atomic<quint64> g_changes{0};   // see Settings::changes

// Only the user's own key: a value missing there reads empty, never one from a machine-wide
// or organisation-wide fallback. The platform's own store (the registry on Windows, a file
// elsewhere) unless the process chose files for every store (QSettings::setDefaultFormat), as
// the tests and the benchmark's desks do to keep theirs apart.
QSettings* openCurrent()
{
    auto* s = new QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("ZEMRA"), QStringLiteral("VELDORAN"));
    s->setFallbacksEnabled(false);
    return s;
}

#ifdef VELDORAN_SETTINGS_FILE
// The settings file's own writer lock. QSettings guards a write with a lock file that a killed
// program can leave behind empty, and the next write then waits for it to go stale (30 s). This
// lock is a system lock on a separate file: the system drops it the moment its holder dies, so
// whoever holds it knows that any lock or temporary file of the store is a leftover.
class StoreLock {
public:
    explicit StoreLock(const QString& file)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        m_fd = ::open(QFile::encodeName(file + QStringLiteral(".guard")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {}
        }
        removeLeftovers(file);
    }
    ~StoreLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    static void removeLeftovers(const QString& file)
    {
        const QFileInfo fi(file);
        QFile::remove(file + QStringLiteral(".lock"));
        // a temporary copy is the file's name and six letters or digits
        const QRegularExpression temp(QStringLiteral("^") + QRegularExpression::escape(fi.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}$"));
        const QStringList names = QDir(fi.absolutePath()).entryList({fi.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& n : names)
            if (temp.match(n).hasMatch()) QFile::remove(fi.absolutePath() + QLatin1Char('/') + n);
    }
    int m_fd = -1;
};
#else
class StoreLock {
public:
    explicit StoreLock(const QString&) {}
};
#endif

QString storeFile()
{
#ifdef VELDORAN_SETTINGS_FILE
    std::unique_ptr<QSettings> s(openCurrent());
    return s->fileName();
#else
    return QString();
#endif
}

void writeNow(const QString& name, const QString& value)
{
    StoreLock lock(storeFile());
    std::unique_ptr<QSettings> s(openCurrent());
    s->setValue(name, value);
    s->sync();
    if (s->status() != QSettings::NoError)
        throw AppError(QStringLiteral("Ayar yazılamadı: %1").arg(name));
}

// Background writes: the newest value of each name waits here until the writer thread has put
// it in the file; readers in this program look here first.
class Pending {
public:
    static Pending& instance()
    {
        static Pending p;
        return p;
    }
    bool value(const QString& name, QString& out)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        auto it = m_values.constFind(name);
        if (it == m_values.constEnd()) return false;
        out = *it;
        return true;
    }
    void put(const QString& name, const QString& value)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_values.insert(name, value);
        ++m_queued;
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { run(); });
            // what waits is written while the application object, and with it the settings
            // machinery, still stands: after it the writer would find them gone
            if (QCoreApplication::instance()) qAddPostRoutine([] { Pending::instance().flush(); });
        }
        // a writer gathering values for its next batch takes this one too: waking it only costs
        // the save a switch to its thread
        if (m_waitingForWork) m_wake.notify_all();
    }
    void drop(const QString& name)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_values.remove(name);
    }
    void flush()
    {
        std::unique_lock<std::mutex> l(m_mutex);
        m_flushWanted = true;
        m_wake.notify_all();
        m_idle.wait(l, [this] { return m_done == m_queued; });
        m_flushWanted = false;
    }
    ~Pending()
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_stop = true;
            m_wake.notify_all();
        }
        if (m_thread.joinable()) m_thread.join();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> l(m_mutex);
        for (;;) {
            m_waitingForWork = true;
            m_wake.wait(l, [this] { return m_stop || m_done != m_queued; });
            m_waitingForWork = false;
            if (m_done == m_queued) return;      // stopping with nothing left to write
            // values that change in quick succession (a busy desk) reach the disk together, so
            // the writer's flushes don't queue up behind the saves' own
            if (!m_stop && !m_flushWanted)
                m_wake.wait_for(l, std::chrono::milliseconds(500), [this] { return m_stop || m_flushWanted; });
            const quint64 upTo = m_queued;
            const QHash<QString, QString> batch = m_values;
            l.unlock();
            QHash<QString, QString> written;
            QString failure;
            for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
                try {
                    writeNow(it.key(), it.value());
                    written.insert(it.key(), it.value());
                } catch (const AppError& e) {
                    // kept here, so this program still reads it; the next value tries again
                    failure = e.text();
                }
            }
            tell(failure);
            l.lock();
            for (auto it = written.cbegin(); it != written.cend(); ++it) {
                auto cur = m_values.find(it.key());
                if (cur != m_values.end() && *cur == it.value()) m_values.erase(cur);
            }
            m_done = upTo;
            m_idle.notify_all();
        }
    }
    // A failed write is told to the operator once, on the GUI thread, until a write succeeds again.
    void tell(const QString& failure)
    {
        if (failure.isEmpty()) {
            m_told = false;
            return;
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (m_told || !app) return;
        m_told = true;
        const QString text = failure + QStringLiteral(" (%1). Değer bu programda geçerli; fiş numaraları veritabanından "
                                                      "alındığı için tekrar etmez. Ayar dosyasının ve klasörünün yazılabilir "
                                                      "olduğunu kontrol ediniz.").arg(QDir::toNativeSeparators(storeFile()));
        QMetaObject::invokeMethod(app, [text] { Messages::warning(text); }, Qt::QueuedConnection);
    }

    bool m_told = false;             // only the writer thread touches it
    bool m_waitingForWork = false;   // the writer waits for a first value (under m_mutex)
    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    QHash<QString, QString> m_values;
    quint64 m_queued = 0, m_done = 0;
    bool m_stop = false;
    bool m_flushWanted = false;
    std::thread m_thread;
};
}

namespace Settings {

static QString storedText(QSettings& s, const QString& name)
{
    const QVariant v = s.value(name);
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QString read(const QString& name)
{
    QString pending;
    if (Pending::instance().value(name, pending)) return pending;
    std::unique_ptr<QSettings> s(openCurrent());
    s->sync();   // pick up what another reader or process wrote
    return storedText(*s, name);
}

QStringList read(const QStringList& names)
{
    QStringList out;
    out.reserve(names.size());
    std::unique_ptr<QSettings> s;
    for (const QString& name : names) {
        QString pending;
        if (Pending::instance().value(name, pending)) {
            out << pending;
            continue;
        }
        if (!s) {
            s.reset(openCurrent());
            s->sync();
        }
        out << storedText(*s, name);
    }
    return out;
}

quint64 changes() { return g_changes.load(); }

void write(const QString& name, const QString& value)
{
    ++g_changes;
    // an older background value of the same name must not land after this one
    Pending::instance().drop(name);
    Pending::instance().flush();
    writeNow(name, value);
}

void writeSoon(const QString& name, const QString& value)
{
    Pending::instance().put(name, value);
}

void flush()
{
    Pending::instance().flush();
}

bool contains(const QString& name)
{
    QString pending;
    if (Pending::instance().value(name, pending)) return true;
    std::unique_ptr<QSettings> s(openCurrent());
    s->sync();
    return s->contains(name);
}

void remove(const QString& name)
{
    ++g_changes;
    Pending::instance().drop(name);
    Pending::instance().flush();
    StoreLock lock(storeFile());
    std::unique_ptr<QSettings> s(openCurrent());
    s->remove(name);
    s->sync();
}

void clearLeftovers()
{
    const QString file = storeFile();
    if (!file.isEmpty()) StoreLock lock(file);
}

QString filePath() { return storeFile(); }

QString currentKeyPath() { return QStringLiteral("Software\\ZEMRA\\VELDORAN"); }
QString legacyKeyPath() { return QStringLiteral("Software\\BELTUK\\FINDIK"); }

} // namespace Settings

void AnahtarTasi()
{
    ++g_changes;
    QSettings legacy(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("BELTUK"), QStringLiteral("FINDIK"));
    legacy.setFallbacksEnabled(false);
#ifdef Q_OS_WIN
    const bool exists = !legacy.allKeys().isEmpty() || !legacy.childGroups().isEmpty();
#else
    const bool exists = QFileInfo::exists(legacy.fileName());
#endif
    if (!exists)
        throw AppError(QStringLiteral("Taşınacak anahtar bulunamadı: %1").arg(Settings::legacyKeyPath()));

    const QStringList names = legacy.childKeys();

    StoreLock lock(storeFile());
    QSettings current(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("ZEMRA"), QStringLiteral("VELDORAN"));
    current.setFallbacksEnabled(false);
    if (!current.isWritable())
        throw AppError(QStringLiteral("Yeni anahtar açılamadı veya oluşturulamadı: %1").arg(Settings::currentKeyPath()));

    // strings, integers and raw bytes keep their kind; an empty byte value is copied as empty
    for (const QString& name : names)
        current.setValue(name, legacy.value(name));
    current.sync();
    if (current.status() != QSettings::NoError)
        throw AppError(QStringLiteral("Yeni anahtar açılamadı veya oluşturulamadı: %1").arg(Settings::currentKeyPath()));

    legacy.clear();
    legacy.sync();
#ifndef Q_OS_WIN
    const QString file = legacy.fileName();
    if (QFileInfo::exists(file) && !QFile::remove(file))
        throw AppError(QStringLiteral("Eski anahtar silinemedi: %1").arg(Settings::legacyKeyPath()));
#else
    if (legacy.status() != QSettings::NoError)
        throw AppError(QStringLiteral("Eski anahtar silinemedi: %1").arg(Settings::legacyKeyPath()));
#endif
}
