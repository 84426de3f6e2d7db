#include "data/Database.h"
#include "platform/FileDialogs.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The POSIX locks this process holds on `file`, as the kernel lists them.
int ownLocksOn(const QString& file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return -1;
    QFile f(QStringLiteral("/proc/locks"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pid = QByteArray::number(::getpid()), inode = ':' + QByteArray::number(qulonglong(st.st_ino));
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> w = line.simplified().split(' ');
        // "1: POSIX  ADVISORY  READ 4064 08:01:123456 128 128"
        if (w.size() >= 6 && w[1] == "POSIX" && w[4] == pid && w[5].endsWith(inode)) ++n;
    }
    return n;
}

} // namespace

// The file dialogs list the database's folder without opening its files: closing any handle on a
// file drops every lock this process holds on it, and the database engine keeps its own on -shm.
class TestFileDialogs : public QObject {
    Q_OBJECT
private slots:
    void browsingTheDatabaseFolderKeepsTheEnginesLocks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("veritabani.mdb"));
        auto db = Database::createAndOpen(path);
        db->exec(QStringLiteral("INSERT INTO MasrafGiderler (GiderAdi, Miktar) VALUES ('MAZOT', 10000)"));
        QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
        const int held = ownLocksOn(path + QStringLiteral("-shm"));
        QVERIFY2(held > 0, "the engine holds a lock on -shm while the database is open");

        // the dialog stays until it has listed the folder and fetched what it shows of each file
        bool listed = false;
        QTimer poll;
        QElapsedTimer shown;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            if (!shown.isValid()) shown.start();
            for (QAbstractItemView* v : d->findChildren<QAbstractItemView*>())
                if (v->model() && v->model()->rowCount(v->rootIndex()) >= 3) listed = true;
            if ((listed && shown.elapsed() > 1500) || shown.elapsed() > 5000) d->reject();
        });
        poll.start();
        QCOMPARE(FileDialogs::openFileName(nullptr, QString(), dir.path()), QString());
        QVERIFY(listed);
        QCOMPARE(ownLocksOn(path + QStringLiteral("-shm")), held);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM MasrafGiderler")).toInt(), 1);
    }
};

QTEST_MAIN(TestFileDialogs)
#include "test_filedialogs.moc"
