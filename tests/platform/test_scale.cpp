#include "FakeIndicator.h"
#include "platform/Scale.h"
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(ScaleReading)
Q_DECLARE_METATYPE(ScaleReading::Kind)
Q_DECLARE_METATYPE(ScaleReading::Stability)

namespace {
constexpr qint64 kKg = Money::kScale;
using Kind = ScaleReading::Kind;
using Stab = ScaleReading::Stability;

// A scale on the fake indicator's port, started; the indicator's lines are read from the event loop.
std::unique_ptr<Scale> scaleOn(FakeIndicator& ind, bool onRequest = false, int sameForStable = 3)
{
    Scale::Config c;
    c.port = ind.path();
    c.onRequest = onRequest;
    c.pollMs = 60000;   // the tests ask themselves
    c.reconnectMs = 200;
    c.sameForStable = sameForStable;
    auto s = std::make_unique<Scale>(c);
    s->start();
    return s;
}
}

class TestScale : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<ScaleReading>();
        qRegisterMetaType<Scale::State>();
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<ScaleReading::Kind>("kind");
        QTest::addColumn<ScaleReading::Stability>("stability");
        QTest::addColumn<bool>("net");
        QTest::addColumn<qint64>("units");
        const QString usual;
        QTest::newRow("stable gross") << QByteArray("ST,GS,+0012.34kg") << usual << Kind::Weight << Stab::Stable << false << 1234 * kKg / 100;
        QTest::newRow("moving") << QByteArray("US,GS,+0012.30kg") << usual << Kind::Weight << Stab::Moving << false << 123 * kKg / 10;
        QTest::newRow("net, sign apart") << QByteArray("ST,NT,-   1.20 kg") << usual << Kind::Weight << Stab::Stable << true << -12 * kKg / 10;
        QTest::newRow("framed STX/ETX") << QByteArray("\x02ST,GS,  512.4kg\x03") << usual << Kind::Weight << Stab::Stable << false << 5124 * kKg / 10;
        QTest::newRow("comma separators") << QByteArray("ST,GS,+12.34,kg") << usual << Kind::Weight << Stab::Stable << false << 1234 * kKg / 100;
        QTest::newRow("decimal comma") << QByteArray("ST GS 12,5 KG") << usual << Kind::Weight << Stab::Stable << false << 125 * kKg / 10;
        QTest::newRow("grams") << QByteArray("ST,GS,  1250 g") << usual << Kind::Weight << Stab::Stable << false << 125 * kKg / 100;
        QTest::newRow("tonnes") << QByteArray("ST,GS,1.5t") << usual << Kind::Weight << Stab::Stable << false << 1500 * kKg;
        QTest::newRow("five decimals round") << QByteArray("ST,GS,0.00005kg") << usual << Kind::Weight << Stab::Stable << false << qint64(1);
        QTest::newRow("no status word") << QByteArray("   512,40 kg") << usual << Kind::Weight << Stab::Unknown << false << 5124 * kKg / 10;
        QTest::newRow("terminal id and weight") << QByteArray("01 ST GS 7.5 kg") << usual << Kind::Weight << Stab::Stable << false << 75 * kKg / 10;
        QTest::newRow("overload status") << QByteArray("OL,GS,+99999kg") << usual << Kind::Overload << Stab::Unknown << false << qint64(0);
        QTest::newRow("overload digits") << QByteArray("ST,GS,+OL") << usual << Kind::Overload << Stab::Stable << false << qint64(0);
        QTest::newRow("pounds") << QByteArray("ST,GS,12.5 lb") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("stable and moving") << QByteArray("ST,US,12kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("two decimal marks") << QByteArray("ST,GS,12.3.4kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("two weights") << QByteArray("ST 12 kg 13 kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("binary noise") << QByteArray("\xff\xfe\x13" "12kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("status only") << QByteArray("ST,GS,kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("too large") << QByteArray("ST,GS,999999999999999kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        const QString own = QStringLiteral("^(?<durum>[SU])\\s*(?<agirlik>[-+]?\\d+\\.\\d+)$");
        QTest::newRow("pattern stable") << QByteArray("S 0123.45") << own << Kind::Weight << Stab::Stable << false << 12345 * kKg / 100;
        QTest::newRow("pattern moving") << QByteArray("u0123.40") << own << Kind::Weight << Stab::Moving << false << 12340 * kKg / 100;
        QTest::newRow("pattern no match") << QByteArray("ST,GS,+0012.34kg") << own << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        const QString withUnit = QStringLiteral("^W(?<isaret>[ -])(?<agirlik>\\d{6})(?<birim>KG|G)$");
        QTest::newRow("pattern sign and grams") << QByteArray("W-001250G") << withUnit << Kind::Weight << Stab::Unknown << false << -125 * kKg / 100;
        QTest::newRow("pattern overload word") << QByteArray("OL 0000.00") << QStringLiteral("^(?<durum>\\w+)\\s+(?<agirlik>[\\d.]+)$")
                                               << Kind::Overload << Stab::Unknown << false << qint64(0);
    }
    void parse()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, pattern);
        const ScaleLineParser p(pattern);
        QCOMPARE(p.patternError(), QString());
        const ScaleReading r = p.parse(line);
        QTEST(r.kind, "kind");
        if (r.kind == Kind::Unreadable) return;
        QTEST(r.stability, "stability");
        QTEST(r.net, "net");
        QTEST(r.kg.units(), "units");
    }

    void patternsTheTechnicianCannotUse()
    {
        QVERIFY(ScaleLineParser::checkPattern(QStringLiteral("^(?<agirlik>\\d+")).contains(QStringLiteral("geçersiz")));
        QVERIFY(ScaleLineParser::checkPattern(QStringLiteral("^(\\d+)$")).contains(QStringLiteral("agirlik")));
        QCOMPARE(ScaleLineParser::checkPattern(QString()), QString());
        // an unusable pattern reads nothing, rather than falling back to a guess
        QCOMPARE(ScaleLineParser(QStringLiteral("(\\d+)")).parse("ST,GS,12kg").kind, Kind::Unreadable);
    }

    // Continuous output: a take answers at once from the fresh reading, stable only.
    void continuousTakesOnlyAStableWeight_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("failure");   // empty: taken
        QTest::newRow("stable") << QByteArray("ST,GS,+0100.50kg") << QString();
        QTest::newRow("moving") << QByteArray("US,GS,+0100.50kg") << QStringLiteral("sabit değil");
        QTest::newRow("negative") << QByteArray("ST,GS,-0002.00kg") << QStringLiteral("eksi ağırlık");
        QTest::newRow("overload") << QByteArray("OL,GS,+99999kg") << QStringLiteral("aşırı yük");
        QTest::newRow("zero") << QByteArray("ST,GS,+0000.00kg") << QStringLiteral("sıfır");
        QTest::newRow("no status, once") << QByteArray("100.5 kg") << QStringLiteral("sabit değil");
    }
    void continuousTakesOnlyAStableWeight()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, failure);
        FakeIndicator ind;
        QVERIFY(ind.ok());
        auto s = scaleOn(ind);
        QTRY_VERIFY(s->isOpen());
        QSignalSpy readings(s.get(), &Scale::readingChanged);
        ind.line(line);
        QTRY_COMPARE(readings.count(), 1);
        QSignalSpy taken(s.get(), &Scale::taken), failed(s.get(), &Scale::takeFailed);
        s->take();
        // answered from the reading already there: no waiting
        QCOMPARE(taken.count() + failed.count(), 1);
        if (failure.isEmpty()) {
            QCOMPARE(taken.count(), 1);
            QCOMPARE(taken.first().first().value<ScaleReading>().kg.units(), 1005 * kKg / 10);
        } else {
            QCOMPARE(failed.count(), 1);
            QVERIFY2(failed.first().first().toString().contains(failure), qPrintable(failed.first().first().toString()));
        }
    }

    // Lines without a status word count as stable after equal weights in a row.
    void equalReadingsInARowAreStable()
    {
        FakeIndicator ind;
        auto s = scaleOn(ind, false, 3);
        QTRY_VERIFY(s->isOpen());
        QSignalSpy readings(s.get(), &Scale::readingChanged);
        for (const char* l : {"  99.0 kg", " 100.0 kg", " 100.0 kg"}) ind.line(l);
        QTRY_COMPARE(readings.count(), 3);
        QCOMPARE(readings.last().at(1).toBool(), false);
        QSignalSpy failed(s.get(), &Scale::takeFailed);
        s->take();
        QCOMPARE(failed.count(), 1);
        ind.line(" 100.0 kg");
        QTRY_COMPARE(readings.count(), 4);
        QCOMPARE(readings.last().at(1).toBool(), true);
        QSignalSpy taken(s.get(), &Scale::taken);
        s->take();
        QCOMPARE(taken.count(), 1);
    }

    // Noise, half lines and a line too long: the reader recovers and never takes a broken line.
    void garbageAndHalfLines()
    {
        FakeIndicator ind;
        auto s = scaleOn(ind);
        QTRY_VERIFY(s->isOpen());
        QSignalSpy readings(s.get(), &Scale::readingChanged);
        ind.send(QByteArray("\xff\x00\x13\x80garbage\r\n", 13));
        QTRY_COMPARE(s->state(), Scale::State::Garbage);
        // a line in two pieces with a pause between
        ind.send("ST,GS,+00");
        QTest::qWait(150);
        QCOMPARE(readings.count(), 0);
        ind.send("50.00kg\r\n");
        QTRY_COMPARE(readings.count(), 1);
        QCOMPARE(readings.last().first().value<ScaleReading>().kg.units(), 50 * kKg);
        QCOMPARE(s->state(), Scale::State::Receiving);
        // a long run without an end of line is dropped, not kept growing
        ind.send(QByteArray(600, 'x'));
        QTRY_COMPARE(s->state(), Scale::State::Garbage);
        ind.line("ST,GS,+0051.00kg");
        QTRY_COMPARE(readings.count(), 2);
        QCOMPARE(readings.last().first().value<ScaleReading>().kg.units(), 51 * kKg);
    }

    // A pause: the reading goes stale; a take waits for the next line up to a second.
    void aPauseAndNoAnswer()
    {
        FakeIndicator ind;
        auto s = scaleOn(ind);
        QTRY_VERIFY(s->isOpen());
        ind.line("ST,GS,+0010.00kg");
        QTRY_VERIFY(s->hasFreshReading());
        QTRY_COMPARE_WITH_TIMEOUT(s->state(), Scale::State::Silent, 2000);
        QVERIFY(!s->hasFreshReading());

        // the next line within the second answers the take
        QSignalSpy taken(s.get(), &Scale::taken), failed(s.get(), &Scale::takeFailed);
        s->take();
        QVERIFY(s->taking());
        QTest::qWait(200);
        ind.line("ST,GS,+0011.00kg");
        QTRY_COMPARE(taken.count(), 1);
        QCOMPARE(taken.first().first().value<ScaleReading>().kg.units(), 11 * kKg);
        QTRY_COMPARE_WITH_TIMEOUT(s->state(), Scale::State::Silent, 2000);

        // none: a clear message after the second, and the event loop ran all the while
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(20);
        QElapsedTimer t;
        t.start();
        s->take();
        QVERIFY(t.elapsed() < 50);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 3000);
        QVERIFY2(t.elapsed() >= 900 && t.elapsed() < 1600, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(failed.first().first().toString(), Scale::noAnswerText());
        QVERIFY2(ticks >= 30, qPrintable(QString::number(ticks)));
    }

    // On request: the program sends the command and reads one answer.
    void onRequest()
    {
        FakeIndicator ind;
        auto s = scaleOn(ind, true);
        QTRY_VERIFY(s->isOpen());
        QSignalSpy taken(s.get(), &Scale::taken), failed(s.get(), &Scale::takeFailed);
        s->take();
        QTRY_COMPARE(ind.received(), QByteArray("P\r\n"));
        ind.line("ST,GS,+0020.25kg");
        QTRY_COMPARE(taken.count(), 1);
        QCOMPARE(taken.first().first().value<ScaleReading>().kg.units(), 2025 * kKg / 100);

        // a moving answer is refused; an answer without a status word is taken (the indicator
        // answered the request for a weight)
        ind.forget();
        s->take();
        QTRY_COMPARE(ind.received(), QByteArray("P\r\n"));
        ind.line("US,GS,+0020.25kg");
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(failed.last().first().toString().contains(QStringLiteral("sabit değil")));
        s->take();
        ind.line("20.5");
        QTRY_COMPARE(taken.count(), 2);
        // garbage for an answer is said at once
        s->take();
        ind.line("\x7f\x7f??");
        QTRY_COMPARE(failed.count(), 2);
        QVERIFY(failed.last().first().toString().contains(QStringLiteral("anlaşılmayan")));
        // no answer
        s->take();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 3, 3000);
        QCOMPARE(failed.last().first().toString(), Scale::noAnswerText());
    }

    // The cable pulled and put back: a message, no crash, and the reader is back by itself.
    void portGoneAndBack()
    {
        FakeIndicator ind;
        auto s = scaleOn(ind);
        QTRY_VERIFY(s->isOpen());
        ind.line("ST,GS,+0010.00kg");
        QTRY_COMPARE(s->state(), Scale::State::Receiving);
        QSignalSpy failed(s.get(), &Scale::takeFailed);
        ind.unplug();
        QTRY_COMPARE(s->state(), Scale::State::Lost);
        QVERIFY(s->stateText().contains(QStringLiteral("koptu")));
        QTRY_VERIFY(!s->isOpen());
        s->take();
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.last().first().toString().contains(QStringLiteral("bağlı değil")));
        // while gone, the retries fail quietly
        QTest::qWait(500);
        QVERIFY(!s->isOpen());
        ind.plugIn();
        QTRY_VERIFY_WITH_TIMEOUT(s->isOpen(), 3000);
        QSignalSpy taken(s.get(), &Scale::taken);
        ind.line("ST,GS,+0012.00kg");
        QTRY_COMPARE(s->state(), Scale::State::Receiving);
        s->take();
        QCOMPARE(taken.count(), 1);
        QCOMPARE(taken.first().first().value<ScaleReading>().kg.units(), 12 * kKg);
    }

    // A take under way when the port goes: answered with a message, not left hanging.
    void portGoneDuringATake()
    {
        FakeIndicator ind;
        auto s = scaleOn(ind, true);
        QTRY_VERIFY(s->isOpen());
        QSignalSpy failed(s.get(), &Scale::takeFailed);
        s->take();
        ind.unplug();
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(failed.first().first().toString().contains(QStringLiteral("koptu")));
    }

    void aPortThatIsNotThere()
    {
        Scale::Config c;
        c.port = QStringLiteral("/nonexistent/kantar");
        c.reconnectMs = 100;
        Scale s(c);
        s.start();
        QCOMPARE(s.state(), Scale::State::Lost);
        QVERIFY(s.stateText().contains(QStringLiteral("açılamadı")));
        QTest::qWait(350);   // retries keep failing without a crash
        QVERIFY(!s.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestScale)
#include "test_scale.moc"
