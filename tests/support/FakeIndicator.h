#pragma once
// A scale indicator on a pseudo-terminal: the program opens `path()` (a link to the terminal's
// far end) as its serial port; the test writes the indicator's lines and reads what the program
// sent. unplug() closes the terminal and removes the link (the cable pulled, the adapter gone);
// plugIn() makes a new terminal under the same link.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class FakeIndicator {
public:
    FakeIndicator() { plugIn(); }
    ~FakeIndicator() { unplug(); }
    FakeIndicator(const FakeIndicator&) = delete;
    FakeIndicator& operator=(const FakeIndicator&) = delete;

    QString path() const { return m_dir.path() + QStringLiteral("/kantar"); }
    bool ok() const { return m_master >= 0; }

    void plugIn()
    {
        if (m_master >= 0) return;
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0) return;
        ::grantpt(m_master);
        ::unlockpt(m_master);
        const QString far = QString::fromLocal8Bit(::ptsname(m_master));
        // what the program writes comes back as it was: no echo, no line editing on this side
        termios t {};
        if (::tcgetattr(m_master, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(m_master, TCSANOW, &t);
        }
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        QFile::remove(path());
        QFile::link(far, path());
    }
    void unplug()
    {
        if (m_master < 0) return;
        QFile::remove(path());
        ::close(m_master);
        m_master = -1;
    }
    void send(const QByteArray& bytes)
    {
        if (m_master >= 0) {
            const ssize_t n = ::write(m_master, bytes.constData(), size_t(bytes.size()));
            (void)n;
        }
    }
    void line(const QByteArray& text) { send(text + "\r\n"); }
    // What the program sent since forget() (the same again when nothing new came, so that a
    // check may read it twice).
    QByteArray received()
    {
        char buf[256];
        for (;;) {
            const ssize_t n = m_master >= 0 ? ::read(m_master, buf, sizeof buf) : -1;
            if (n <= 0) break;
            m_got.append(buf, qsizetype(n));
        }
        return m_got;
    }
    void forget()
    {
        received();
        m_got.clear();
    }

private:
    QTemporaryDir m_dir;
    int m_master = -1;
    QByteArray m_got;
};
