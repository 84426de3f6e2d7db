/*
 * Opens a serial port with the given speed, data bits and parity, and hands received bytes to its
 * owner through readyRead() and readAll(), reporting a port that stops working through failed().
 * On Windows an overlapped handle is read by a thread of its own, which appends to a buffer shared
 * under a mutex and keeps at most one readyRead call queued to the object's thread. close() sets a
 * stop event and joins that thread before the handles are closed. Elsewhere a QSerialPort does the
 * work, and errors raised while opening are left to open()'s return value.
 */
#include "platform/SerialPort.h"
#include <QCollator>
#include <QMetaObject>
#include <QRegularExpression>

namespace {
// COM2 before COM10
void sortNaturally(QStringList& names)
{
    // Numeric mode compares runs of digits as numbers, so "COM2" sorts before "COM10", where a
    // plain string compare would put "COM10" first.
    QCollator c;
    c.setNumericMode(true);
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return c.compare(a, b) < 0; });
}
} // namespace

#ifdef Q_OS_WIN

#include <mutex>
#include <thread>
#include <windows.h>

namespace {
// Gives the system's message followed by the code, or only the code when the system has no text
// for it; ALLOCATE_BUFFER makes Windows allocate buf, which LocalFree releases.
QString systemText(DWORD code)
{
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    QString s = n ? QString::fromWCharArray(buf, int(n)).trimmed() : QString();
    if (buf) LocalFree(buf);
    return s.isEmpty() ? QStringLiteral("Windows hata kodu %1").arg(code) : QStringLiteral("%1 (hata kodu %2)").arg(s).arg(code);
}
} // namespace

// port is INVALID_HANDLE_VALUE while closed, and isOpen() and the queued failure test both rely on
// that; lock guards in and signalled, which the reader thread and the object's thread both touch.
struct SerialPort::Impl {
    SerialPort* q = nullptr;
    HANDLE port = INVALID_HANDLE_VALUE;
    HANDLE stop = nullptr;                 // set when the reader is to end
    std::thread reader;
    std::mutex lock;
    QByteArray in;                         // bytes read, not yet taken
    // The reader sets this when it queues a readyRead, and the queued call clears it just before
    // emitting, so a burst of reads yields one call while bytes appended after the clear queue a
    // new one.
    bool signalled = false;                // a readyRead is on its way
    QString error;

    void read()
    {
        OVERLAPPED ov {};
        // A manual-reset event, so it is reset before each ReadFile; otherwise a wait would return
        // at once on the previous read's signal.
        ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        char buf[512];
        for (;;) {
            DWORD got = 0;
            ResetEvent(ov.hEvent);
            if (!ReadFile(port, buf, sizeof buf, &got, &ov)) {
                const DWORD e = GetLastError();
                if (e != ERROR_IO_PENDING) {
                    fail(e);
                    break;
                }
                HANDLE waits[2] = {ov.hEvent, stop};
                // Wakes on the read's event (index 0) or on stop. Any other result cancels the
                // read and waits for it to end, so the kernel no longer writes into buf and ov on
                // this stack once the loop leaves.
                if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                    CancelIoEx(port, &ov);
                    GetOverlappedResult(port, &ov, &got, TRUE);
                    break;
                }
                if (!GetOverlappedResult(port, &ov, &got, FALSE)) {
                    fail(GetLastError());
                    break;
                }
            }
            // Checked also after a read that finished at once, so close() is not held up by a port
            // that keeps delivering data.
            if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) break;
            if (got == 0) continue;        // the read timed out with nothing: ask again
            bool tell = false;
            {
                std::lock_guard<std::mutex> g(lock);
                in.append(buf, qsizetype(got));
                tell = !signalled;
                signalled = true;
            }
            // Runs on q's thread through the queued connection; signalled is cleared before the
            // emit, so bytes the reader appends while the receiver is reading are announced again
            // instead of being left waiting.
            if (tell) QMetaObject::invokeMethod(q, [this] {
                {
                    std::lock_guard<std::mutex> g(lock);
                    signalled = false;
                }
                emit q->readyRead();
            }, Qt::QueuedConnection);
        }
        CloseHandle(ov.hEvent);
    }

    // The text is built on the reader thread, but error is stored and failed() emitted on q's
    // thread; a port closed in between drops the failure. The reader leaves its loop after each
    // call, so the thread ends.
    void fail(DWORD code)
    {
        const QString why = systemText(code);
        QMetaObject::invokeMethod(q, [this, why] {
            if (port == INVALID_HANDLE_VALUE) return;   // closed meanwhile
            error = why;
            emit q->failed(why);
        }, Qt::QueuedConnection);
    }
};

SerialPort::SerialPort(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) { d->q = this; }

SerialPort::~SerialPort() { close(); }

bool SerialPort::open(const Settings& s)
{
    // Reopening first joins any reader and releases the old handles.
    close();
    d->error.clear();
    // COM10 and above are reached only through the device namespace
    const QString device = s.name.startsWith(QLatin1String("\\\\.\\")) ? s.name : QStringLiteral("\\\\.\\") + s.name;
    // Share mode 0 keeps the port to this process; the overlapped flag lets the reader wait on the
    // stop event as well as on the read.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(device.utf16()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        d->error = systemText(GetLastError());
        return false;
    }
    // Starts from the driver's current settings, so fields not set below keep their values.
    DCB dcb {};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb)) {
        d->error = systemText(GetLastError());
        CloseHandle(h);
        return false;
    }
    dcb.BaudRate = DWORD(s.baud);
    // Out-of-range data bits are clamped: 4 becomes 5 and 9 becomes 8.
    dcb.ByteSize = BYTE(qBound(5, s.dataBits, 8));
    // Any parity other than 'E' or 'O' gives none, and parity checking is turned on only with E or
    // O.
    dcb.Parity = s.parity == 'E' ? EVENPARITY : s.parity == 'O' ? ODDPARITY : NOPARITY;
    dcb.fParity = s.parity == 'E' || s.parity == 'O';
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    // DTR and RTS are held on without handshaking, and XON/XOFF is off, so those bytes arrive as
    // data.
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(h, &dcb)) {
        d->error = systemText(GetLastError());
        CloseHandle(h);
        return false;
    }
    // a read returns as soon as bytes are there, or after a second with none
    COMMTIMEOUTS t {};
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = MAXDWORD;
    t.ReadTotalTimeoutConstant = 1000;
    // A write gives up after a second.
    t.WriteTotalTimeoutConstant = 1000;
    SetCommTimeouts(h, &t);
    // Bytes buffered before this open are dropped, so the first line comes from fresh data.
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    d->port = h;
    d->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    d->in.clear();
    d->signalled = false;
    // Started last, because the reader uses port, stop and the cleared buffer.
    d->reader = std::thread([this] { d->read(); });
    return true;
}

void SerialPort::close()
{
    if (d->port == INVALID_HANDLE_VALUE) return;
    // Order matters: stop, join, then close, so the reader never waits on or reads from a closed
    // handle.
    SetEvent(d->stop);
    if (d->reader.joinable()) d->reader.join();
    CloseHandle(d->stop);
    d->stop = nullptr;
    CloseHandle(d->port);
    d->port = INVALID_HANDLE_VALUE;
    std::lock_guard<std::mutex> g(d->lock);
    // Untaken bytes are dropped; a readyRead still queued then finds readAll() empty.
    d->in.clear();
}

bool SerialPort::isOpen() const { return d->port != INVALID_HANDLE_VALUE; }

void SerialPort::write(const QByteArray& bytes)
{
    if (!isOpen() || bytes.isEmpty()) return;
    OVERLAPPED ov {};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD put = 0;
    if (!WriteFile(d->port, bytes.constData(), DWORD(bytes.size()), &put, &ov)) {
        // The caller's thread waits here until the write ends or its one-second timeout passes; an
        // immediate failure reaches failed() later through the queue.
        if (GetLastError() == ERROR_IO_PENDING) GetOverlappedResult(d->port, &ov, &put, TRUE);
        else d->fail(GetLastError());
    }
    CloseHandle(ov.hEvent);
}

QByteArray SerialPort::readAll()
{
    std::lock_guard<std::mutex> g(d->lock);
    QByteArray out;
    // Swapping under the lock hands over everything read so far and leaves the buffer empty in one
    // step; bytes the reader appends afterwards wait for the next call.
    out.swap(d->in);
    return out;
}

QString SerialPort::errorString() const { return d->error; }

QStringList SerialPort::availablePorts()
{
    // the serial ports Windows knows of, whatever driver made them: values of this key, named
    // after the driver's device ("\\Device\\Serial0") and holding the port's name ("COM1")
    QStringList names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        wchar_t valueName[256];
        DWORD nameLen = 256;
        wchar_t data[64] = {};
        // One wchar is held back, so the zeroed data stays terminated; a longer value fails with
        // ERROR_MORE_DATA and the next check skips it.
        DWORD dataBytes = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG rc = RegEnumValueW(key, i, valueName, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataBytes);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS || type != REG_SZ) continue;
        // dataBytes counts the stored terminator, hence removing NULs; empty and repeated names
        // are dropped.
        const QString v = QString::fromWCharArray(data, int(dataBytes / sizeof(wchar_t))).remove(QChar(0)).trimmed();
        if (!v.isEmpty() && !names.contains(v)) names << v;
    }
    RegCloseKey(key);
    sortNaturally(names);
    return names;
}

#else

#include <QSerialPort>
#include <QSerialPortInfo>

struct SerialPort::Impl {
    QSerialPort* port = nullptr;
    // True only inside open(), so the error handler stays quiet for errors that open() reports
    // through its result.
    bool opening = false;
};

SerialPort::SerialPort(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->port = new QSerialPort(this);
    connect(d->port, &QSerialPort::readyRead, this, &SerialPort::readyRead);
    connect(d->port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // a failed open is answered by open() itself
        if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError || d->opening || !d->port->isOpen()) return;
        emit failed(d->port->errorString());
    });
}

SerialPort::~SerialPort() { close(); }

bool SerialPort::open(const Settings& s)
{
    close();
    // Clearing first makes errorString() after a failed open describe this attempt.
    d->port->clearError();
    d->port->setPortName(s.name);
    d->port->setBaudRate(s.baud);
    d->port->setDataBits(QSerialPort::DataBits(qBound(5, s.dataBits, 8)));
    d->port->setParity(s.parity == 'E' ? QSerialPort::EvenParity : s.parity == 'O' ? QSerialPort::OddParity : QSerialPort::NoParity);
    d->port->setStopBits(QSerialPort::OneStop);
    d->port->setFlowControl(QSerialPort::NoFlowControl);
    d->opening = true;
    const bool ok = d->port->open(QIODevice::ReadWrite);
    d->opening = false;
    return ok;
}

void SerialPort::close()
{
    if (d->port->isOpen()) d->port->close();
    d->port->clearError();
}

bool SerialPort::isOpen() const { return d->port->isOpen(); }

void SerialPort::write(const QByteArray& bytes)
{
    if (d->port->isOpen()) d->port->write(bytes);
}

QByteArray SerialPort::readAll() { return d->port->readAll(); }

QString SerialPort::errorString() const { return d->port->errorString(); }

QStringList SerialPort::availablePorts()
{
    QStringList names;
    // The names are QSerialPortInfo's port names, and open() passes them to setPortName().
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) names << p.portName();
    sortNaturally(names);
    return names;
}

#endif
