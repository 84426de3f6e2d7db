/*
 * Qt Test checks for the indicator line parser and the serial scale reader built on it. The parse
 * slot runs a table of raw indicator lines, each with an optional technician's pattern, through a
 * ScaleLineParser and compares kind, stability, net flag and fixed-point units. The other slots
 * start a Scale on a FakeIndicator through scaleOn and wait for isOpen before sending anything.
 * They then write lines or raw bytes to the port and watch readingChanged, taken and takeFailed
 * with QSignalSpy. The QTRY_ macros spin the event loop, and that loop is where the Scale reads
 * the port, so plain waits would see nothing arrive.
 */
#include "FakeIndicator.h"
#include "platform/Scale.h"
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

// These declarations let addColumn, QFETCH and QVariant::value handle the reading, kind and
// stability types that the table columns and signal arguments carry.
Q_DECLARE_METATYPE(ScaleReading)
Q_DECLARE_METATYPE(ScaleReading::Kind)
Q_DECLARE_METATYPE(ScaleReading::Stability)

namespace {
// Units per kilogram in the value that kg.units() returns. The expectations are built from it, so
// 12.34 kg is written as 1234 * kKg / 100 whatever the scale is.
constexpr qint64 kKg = Money::kScale;
// an indicator that sends "  100.5 kg" without a status word
const QString kNoStatusPattern = QStringLiteral("^(?<agirlik>[-+]?\\d+(?:[.,]\\d+)?) *(?<birim>KG)?$");
using Kind = ScaleReading::Kind;
using Stab = ScaleReading::Stability;

// A scale on the fake indicator's port, started; the indicator's lines are read from the event loop.
std::unique_ptr<Scale> scaleOn(FakeIndicator& ind, bool onRequest = false, int sameForStable = 3, const QString& pattern = QString())
{
    // The poll interval is pushed far out so that no timed request can interleave with the tests'
    // own takes. The 200 ms reconnect interval keeps the unplug and plug-in tests within their
    // timeouts.
    Scale::Config c;
    c.port = ind.path();
    c.pattern = pattern;
    c.onRequest = onRequest;
    c.pollMs = 60000;   // the tests ask themselves
    c.reconnectMs = 200;
    // This is how many equal weights in a row make a line without a status word count as stable.
    // Three is used unless a test passes another value.
    c.sameForStable = sameForStable;
    auto s = std::make_unique<Scale>(c);
    s->start();
    return s;
}
}

// Each slot builds its own FakeIndicator and Scale, so no port or reader state carries over from
// one test to the next.
class TestScale : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runtime registration lets QSignalSpy record ScaleReading and Scale::State arguments,
        // which the tests read back with value<ScaleReading>().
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
        // In the usual format, the first word gives stability (ST or US/MO) and the second word
        // gives gross (GS) or net (NT). A signed number with kg follows, so +0012.34 kg becomes
        // 12.34 kg.
        QTest::newRow("stable gross") << QByteArray("ST,GS,+0012.34kg") << usual << Kind::Weight << Stab::Stable << false << 1234 * kKg / 100;
        QTest::newRow("moving") << QByteArray("US,GS,+0012.30kg") << usual << Kind::Weight << Stab::Moving << false << 123 * kKg / 10;
        // The sign may stand apart from the digits with blanks between, and -1.20 kg gives a
        // negative value with net set.
        QTest::newRow("net, sign apart") << QByteArray("ST,NT,-   1.20 kg") << usual << Kind::Weight << Stab::Stable << true << -12 * kKg / 10;
        // STX/ETX framing bytes at the ends of the line are accepted, while one inside the line is
        // refused further down.
        QTest::newRow("framed STX/ETX") << QByteArray("\x02ST,GS,  512.4kg\x03") << usual << Kind::Weight << Stab::Stable << false << 5124 * kKg / 10;
        QTest::newRow("comma separators") << QByteArray("ST,GS,+12.34,kg") << usual << Kind::Weight << Stab::Stable << false << 1234 * kKg / 100;
        QTest::newRow("decimal comma") << QByteArray("ST GS 12,5 KG") << usual << Kind::Weight << Stab::Stable << false << 125 * kKg / 10;
        // A fifth decimal is finer than needed, and the parser is expected to round 0.00005 kg up
        // to one unit rather than cut it to zero.
        QTest::newRow("five decimals round") << QByteArray("ST,GS,0.00005kg") << usual << Kind::Weight << Stab::Stable << false << qint64(1);
        QTest::newRow("lower case, blanks around") << QByteArray("  st , nt , + 7.5 Kg ") << usual << Kind::Weight << Stab::Stable << true << 75 * kKg / 10;
        // A weight with no decimal part is read as whole kilograms, so 0001 gives exactly kKg.
        QTest::newRow("moving, MO") << QByteArray("MO,GS,0001kg") << usual << Kind::Weight << Stab::Moving << false << kKg;
        // only a whole line of the indicator's shape is a weight: one damaged byte, a line cut
        // short or the tail of one, or anything around the line is refused, never half read
        QTest::newRow("letter among the digits") << QByteArray("ST,GS,+05a2.40kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("exponent") << QByteArray("ST,GS,+1e9kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("digits before a good line") << QByteArray(240, '0') + QByteArray("ST,GS,+0512.40kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("digits after a good line") << QByteArray("ST,GS,+0512.40kg7") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("cut short") << QByteArray("ST,GS,+05") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("tail of a cut line") << QByteArray("2.40kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("frame byte inside") << QByteArray("ST,GS,+05\x02" "12.40kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("tare, not a gross or net") << QByteArray("ST,TR,+0001.00kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("k damaged into grams") << QByteArray("ST,GS,+0512.40 g") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("grams") << QByteArray("ST,GS,  1250 g") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("tonnes") << QByteArray("ST,GS,1.5t") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("no status word") << QByteArray("   512,40 kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("terminal id and weight") << QByteArray("01 ST GS 7.5 kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("sign only") << QByteArray("ST,GS,+kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("decimal mark without digits") << QByteArray("ST,GS,+12.kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        // An OL status word gives Overload, and stability stays Unknown because OL is not ST or
        // US.
        QTest::newRow("overload status") << QByteArray("OL,GS,+99999kg") << usual << Kind::Overload << Stab::Unknown << false << qint64(0);
        // Here OL stands in the weight field, so the kind is Overload while the ST word still sets
        // Stable.
        QTest::newRow("overload digits") << QByteArray("ST,GS,+OL") << usual << Kind::Overload << Stab::Stable << false << qint64(0);
        QTest::newRow("pounds") << QByteArray("ST,GS,12.5 lb") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("stable and moving") << QByteArray("ST,US,12kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("two decimal marks") << QByteArray("ST,GS,12.3.4kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("two weights") << QByteArray("ST 12 kg 13 kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("binary noise") << QByteArray("\xff\xfe\x13" "12kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("status only") << QByteArray("ST,GS,kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        // Fifteen digits of kilograms is refused as unreadable rather than stored in an
        // overflowing value.
        QTest::newRow("too large") << QByteArray("ST,GS,999999999999999kg") << usual << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        // A technician's pattern names its groups durum and agirlik. In this pattern S reads as
        // stable and U as moving, and the lower-case u row shows the status letter is matched
        // regardless of case.
        const QString own = QStringLiteral("^(?<durum>[SU])\\s*(?<agirlik>[-+]?\\d+\\.\\d+)$");
        QTest::newRow("pattern stable") << QByteArray("S 0123.45") << own << Kind::Weight << Stab::Stable << false << 12345 * kKg / 100;
        QTest::newRow("pattern moving") << QByteArray("u0123.40") << own << Kind::Weight << Stab::Moving << false << 12340 * kKg / 100;
        QTest::newRow("pattern no match") << QByteArray("ST,GS,+0012.34kg") << own << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        // a technician's pattern is matched against the whole line, written with or without ^ and $
        const QString unanchored = QStringLiteral("(?<durum>[SU])\\s*(?<agirlik>[-+]?\\d+\\.\\d+)");
        // The parser anchors an unanchored pattern itself, so the same text with extra bytes
        // before or after is refused.
        QTest::newRow("pattern, whole line") << QByteArray("S 0123.45") << unanchored << Kind::Weight << Stab::Stable << false << 12345 * kKg / 100;
        QTest::newRow("pattern, more after") << QByteArray("S 0123.45X9") << unanchored << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        QTest::newRow("pattern, more before") << QByteArray("7S 0123.45") << unanchored << Kind::Unreadable << Stab::Unknown << false << qint64(0);
        // With a birim group of G the number is grams, so +001250 g gives 1.25 kg.
        const QString grams = QStringLiteral("^(?<durum>ST|US),(?<agirlik>[-+]\\d+) ?(?<birim>G)$");
        QTest::newRow("pattern grams") << QByteArray("ST,+001250 g") << grams << Kind::Weight << Stab::Stable << false << 125 * kKg / 100;
        // An isaret group supplies the sign apart from the digits. With no durum group, stability
        // stays Unknown and the kind is still Weight.
        const QString withUnit = QStringLiteral("^W(?<isaret>[ -])(?<agirlik>\\d{6})(?<birim>KG|G)$");
        QTest::newRow("pattern sign and grams") << QByteArray("W-001250G") << withUnit << Kind::Weight << Stab::Unknown << false << -125 * kKg / 100;
        // A durum word of OL gives Overload even through a technician's pattern.
        QTest::newRow("pattern overload word") << QByteArray("OL 0000.00") << QStringLiteral("^(?<durum>\\w+)\\s+(?<agirlik>[\\d.]+)$")
                                               << Kind::Overload << Stab::Unknown << false << qint64(0);
    }
    // Each row's pattern, the empty default included, must compile without an error message before
    // it is used.
    void parse()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, pattern);
        const ScaleLineParser p(pattern);
        QCOMPARE(p.patternError(), QString());
        const ScaleReading r = p.parse(line);
        QTEST(r.kind, "kind");
        // Unreadable rows carry placeholder values, so only the kind is compared for them.
        if (r.kind == Kind::Unreadable) return;
        QTEST(r.stability, "stability");
        QTEST(r.net, "net");
        QTEST(r.kg.units(), "units");
    }

    void patternsTheTechnicianCannotUse()
    {
        // checkPattern returns an empty string when a pattern is usable, and otherwise a message.
        // An unclosed group gives the geçersiz message, and a pattern without the agirlik group
        // names that group.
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
        // A single line read through kNoStatusPattern is not yet stable, because sameForStable is
        // three.
        QTest::newRow("no status, once") << QByteArray("100.5 kg") << QStringLiteral("sabit değil");
        QTest::newRow("one byte damaged") << QByteArray("ST,GS,+01a0.50kg") << QStringLiteral("anlaşılmayan");
    }
    void continuousTakesOnlyAStableWeight()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, failure);
        FakeIndicator ind;
        QVERIFY(ind.ok());
        // an indicator without a status word is read through a technician's pattern
        const bool noStatus = !line.contains(',');
        auto s = scaleOn(ind, false, 3, noStatus ? kNoStatusPattern : QString());
        QTRY_VERIFY(s->isOpen());
        QSignalSpy readings(s.get(), &Scale::readingChanged);
        QSignalSpy taken(s.get(), &Scale::taken), failed(s.get(), &Scale::takeFailed);
        ind.line(line);
        // A damaged line never becomes a reading, so the take cannot answer from one. It runs out
        // its wait and fails, and the 3000 ms limit leaves room for that wait.
        if (failure == QStringLiteral("anlaşılmayan")) {
            // never a reading: the take waits out its second and says why
            QTRY_COMPARE(s->state(), Scale::State::Garbage);
            s->take();
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 3000);
            QCOMPARE(readings.count(), 0);
            QCOMPARE(taken.count(), 0);
            QVERIFY2(failed.first().first().toString().contains(failure), qPrintable(failed.first().first().toString()));
            return;
        }
        QTRY_COMPARE(readings.count(), 1);
        s->take();
        // answered from the reading already there: no waiting
        QCOMPARE(taken.count() + failed.count(), 1);
        if (failure.isEmpty()) {
            QCOMPARE(taken.count(), 1);
            // Every accepted row in this table carries 100.50 kg, which is 1005 * kKg / 10.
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
        auto s = scaleOn(ind, false, 3, kNoStatusPattern);
        QTRY_VERIFY(s->isOpen());
        QSignalSpy readings(s.get(), &Scale::readingChanged);
        // After 99.0 there are only two equal 100.0 readings in a row, one short of three. So the
        // second signal argument, the stable flag, is still false, and the take just below is
        // refused at once.
        for (const char* l : {"  99.0 kg", " 100.0 kg", " 100.0 kg"}) ind.line(l);
        QTRY_COMPARE(readings.count(), 3);
        QCOMPARE(readings.last().at(1).toBool(), false);
        QSignalSpy failed(s.get(), &Scale::takeFailed);
        s->take();
        QCOMPARE(failed.count(), 1);
        // A third 100.0 in a row reaches sameForStable, so the flag turns true and the take
        // succeeds synchronously.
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
        // The size is given explicitly because the literal contains a NUL byte, and without the
        // size the byte array would end there.
        ind.send(QByteArray("\xff\x00\x13\x80garbage\r\n", 13));
        QTRY_COMPARE(s->state(), Scale::State::Garbage);
        // a line in two pieces with a pause between
        ind.send("ST,GS,+00");
        // The first half of the line must wait in the buffer through the pause and must not be
        // parsed on its own. It is completed by the second piece.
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
        // With no further lines, the reading loses its freshness and the state falls to Silent
        // within two seconds.
        QTRY_COMPARE_WITH_TIMEOUT(s->state(), Scale::State::Silent, 2000);
        QVERIFY(!s->hasFreshReading());

        // the next line within the second answers the take
        QSignalSpy taken(s.get(), &Scale::taken), failed(s.get(), &Scale::takeFailed);
        s->take();
        // With no fresh reading, the take stays pending (taking() is true) rather than answering
        // or failing at once.
        QVERIFY(s->taking());
        QTest::qWait(200);
        ind.line("ST,GS,+0011.00kg");
        QTRY_COMPARE(taken.count(), 1);
        QCOMPARE(taken.first().first().value<ScaleReading>().kg.units(), 11 * kKg);
        // The test waits for Silent again so that the next take also finds no fresh reading and
        // has to wait.
        QTRY_COMPARE_WITH_TIMEOUT(s->state(), Scale::State::Silent, 2000);

        // none: a clear message after the second, and the event loop ran all the while
        int ticks = 0;
        // A 20 ms timer counts turns of the event loop during the failing take.
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(20);
        QElapsedTimer t;
        t.start();
        s->take();
        QVERIFY(t.elapsed() < 50);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 3000);
        // take() must return within 50 ms, and the failure must arrive after about one second. At
        // least 30 ticks in that time shows the wait never blocked the loop.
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
        // In request mode a take writes the command P\r\n to the port and then waits for one
        // answer line.
        QTRY_COMPARE(ind.received(), QByteArray("P\r\n"));
        ind.line("ST,GS,+0020.25kg");
        QTRY_COMPARE(taken.count(), 1);
        QCOMPARE(taken.first().first().value<ScaleReading>().kg.units(), 2025 * kKg / 100);

        // a moving answer is refused
        ind.forget();
        s->take();
        QTRY_COMPARE(ind.received(), QByteArray("P\r\n"));
        ind.line("US,GS,+0020.25kg");
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(failed.last().first().toString().contains(QStringLiteral("sabit değil")));
        // garbage for an answer is said at once, and so is an answer with a damaged byte
        s->take();
        // Both the garbage answer and the damaged answer fail as soon as the line arrives, without
        // waiting out the second.
        ind.line("\x7f\x7f??");
        QTRY_COMPARE(failed.count(), 2);
        QVERIFY(failed.last().first().toString().contains(QStringLiteral("anlaşılmayan")));
        s->take();
        // The S in place of the last digit makes the line unreadable. The failure text quotes the
        // line as received.
        ind.line("ST,GS,+0020.2Skg");
        QTRY_COMPARE(failed.count(), 3);
        QCOMPARE(failed.last().first().toString(),
                 QStringLiteral("Kantardan anlaşılmayan bir satır geldi (ST,GS,+0020.2Skg); tartım alınamadı. Kantar ayarlarını kontrol ediniz."));
        QCOMPARE(taken.count(), 1);
        // no answer
        s->take();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 4, 3000);
        QCOMPARE(failed.last().first().toString(), Scale::noAnswerText());
    }

    // On request, an indicator without a status word read through a pattern: its answer is taken
    // (it answered the request for a weight)
    void onRequestWithoutAStatusWord()
    {
        FakeIndicator ind;
        auto s = scaleOn(ind, true, 3, kNoStatusPattern);
        QTRY_VERIFY(s->isOpen());
        QSignalSpy taken(s.get(), &Scale::taken);
        s->take();
        QTRY_COMPARE(ind.received(), QByteArray("P\r\n"));
        // A bare number through the no-status pattern is taken on request, even though one line
        // alone would not count as stable in continuous mode.
        ind.line("20.5");
        QTRY_COMPARE(taken.count(), 1);
        QCOMPARE(taken.first().first().value<ScaleReading>().kg.units(), 205 * kKg / 10);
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
        // Pulling the port turns the state to Lost with a stateText containing koptu. A take while
        // closed fails synchronously with a message containing bağlı değil.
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
        // After plugIn the reader reopens by itself within 3000 ms, and a fresh stable line can be
        // taken at once.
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
        // The port is pulled while the request is pending, and the pending take fails with the
        // koptu message instead of waiting out its timeout.
        s->take();
        ind.unplug();
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(failed.first().first().toString().contains(QStringLiteral("koptu")));
    }

    // No FakeIndicator is used here. start() tries the path at once, so the state is already Lost
    // with the açılamadı text before any event loop runs.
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

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include is needed because
// TestScale declares Q_OBJECT inside this .cpp file.
QTEST_GUILESS_MAIN(TestScale)
#include "test_scale.moc"
