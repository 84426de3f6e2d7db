#pragma once
// The scale's serial line, the same on every system: opened with its speed, data bits and
// parity (one stop bit, no flow control), read as bytes arrive, written to for a request.
// Linux reads it through Qt's serial port module; Windows through the COM port API, with a
// reader thread of its own.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class SerialPort : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString name;          // "/dev/ttyUSB0", "COM3"
        int baud = 9600;
        int dataBits = 8;      // 5..8
        char parity = 'N';     // 'N', 'E', 'O'
    };

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // False when the port cannot be opened; errorString() then says why.
    bool open(const Settings& s);
    void close();
    bool isOpen() const;
    void write(const QByteArray& bytes);
    QByteArray readAll();
    QString errorString() const;

    // The ports this computer has, by the names open() takes, in their natural order.
    static QStringList availablePorts();

signals:
    void readyRead();
    // An open port stopped working (the cable pulled, the adapter gone): `why` for the operator.
    void failed(const QString& why);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
