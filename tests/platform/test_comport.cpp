// The scale's serial line on a real COM port. Under wine the port is a pseudo-terminal that
// scripts/windows/with-indicator links as a COM port and answers from Linux like an indicator on
// request: every "P" line it reads is answered with the weight it was given. The test is skipped
// where no such port is named (VELDORAN_TEST_COM); on Linux the same code path is tested over a
// pseudo-terminal by the scale tests.
#include "platform/Scale.h"
#include "platform/SerialPort.h"
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(ScaleReading)

class TestComPort : public QObject {
    Q_OBJECT
    QString m_port;
private slots:
    void initTestCase()
    {
        qRegisterMetaType<ScaleReading>();
        m_port = qEnvironmentVariable("VELDORAN_TEST_COM");
        if (m_port.isEmpty()) QSKIP("no indicator on a COM port (VELDORAN_TEST_COM; scripts/windows/with-indicator)");
    }

    void portIsListedAndAnswersARequest()
    {
        SerialPort port;
        SerialPort::Settings s;
        s.name = m_port;
        s.baud = 9600;
        QVERIFY2(port.open(s), qPrintable(port.errorString()));
        QSignalSpy ready(&port, &SerialPort::readyRead);
        port.write("P\r\n");
        QByteArray got;
        QTRY_VERIFY_WITH_TIMEOUT((got += port.readAll()).contains('\n'), 5000);
        QVERIFY2(got.startsWith("ST,GS,"), got.constData());
        QVERIFY(ready.count() >= 1);
        port.close();
        QVERIFY(!port.isOpen());
    }

    void scaleTakesAStableWeight()
    {
        Scale::Config c;
        c.port = m_port;
        c.onRequest = true;
        c.pollMs = 60000;
        c.answerMs = 3000;
        Scale scale(c);
        scale.start();
        QVERIFY2(scale.isOpen(), qPrintable(scale.stateText()));
        QSignalSpy taken(&scale, &Scale::taken), failed(&scale, &Scale::takeFailed);
        scale.take();
        QTRY_VERIFY_WITH_TIMEOUT(taken.count() + failed.count() > 0, 5000);
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
        const ScaleReading r = taken.first().first().value<ScaleReading>();
        QCOMPARE(r.kind, ScaleReading::Kind::Weight);
        QCOMPARE(r.kg.units(), 51240 * Money::kScale / 100);   // 512,40 kg
        QVERIFY(scale.refusal(r, true).isEmpty());
    }

    // A port that is not there is named in the operator's message, and the scale keeps trying.
    void missingPortIsSaidAndRetried()
    {
        Scale::Config c;
        c.port = QStringLiteral("COM42");
        c.reconnectMs = 100;
        Scale scale(c);
        scale.start();
        QVERIFY(!scale.isOpen());
        QCOMPARE(scale.state(), Scale::State::Lost);
        QVERIFY2(scale.stateText().startsWith(QStringLiteral("Kantar bağlantısı açılamadı (COM42): ")), qPrintable(scale.stateText()));
    }
};

QTEST_GUILESS_MAIN(TestComPort)
#include "test_comport.moc"
