/*
 * Checks the locale text helpers that every window relies on: Turkish upper-casing, quoting of
 * values in single quotes, comma-decimal number texts in both directions, and day-first date and
 * time texts. Each data function feeds its rows to the matching test through QFETCH, and each row
 * is checked on its own. No widgets are used, so the test runs without a QApplication.
 */
#include "platform/Errors.h"
#include "platform/Regional.h"
#include <QtTest>

class TestRegional : public QObject {
    Q_OBJECT
private slots:
    void upperCase_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("dotted i") << "ali" << "ALİ";
        QTest::newRow("dotless ı") << "ışık" << "IŞIK";
        QTest::newRow("all turkish") << "çöüğşıi" << "ÇÖÜĞŞIİ";
        QTest::newRow("capitals stay") << "İIŞÇÖÜĞ" << "İIŞÇÖÜĞ";
        // Plain letters are upper-cased while the accented é stays as it is, and digits,
        // apostrophes and dashes pass through.
        QTest::newRow("others unchanged") << "o'nel 12 é-x" << "O'NEL 12 é-X";
    }
    void upperCase()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(TurkceBuyukHarf(in), out);
    }

    void quoting()
    {
        // Each quote inside is doubled, then the whole is wrapped in quotes: O'NEIL gives
        // 'O''NEIL'.
        QCOMPARE(quoted(QStringLiteral("O'NEIL")), QStringLiteral("'O''NEIL'"));
        // A number is quoted as text too.
        QCOMPARE(quoted(12), QStringLiteral("'12'"));
        // Two inner quotes become four, plus the two that wrap them, giving six.
        QCOMPARE(quoted(QStringLiteral("''")), QStringLiteral("''''''"));
    }

    // numbers that are not money (ratios, yields worked out)
    void texts_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<QString>("grouped");
        QTest::addColumn<QString>("plain");
        // grouped always shows the asked number of decimals with period groups of three; plain has
        // no grouping and drops trailing zeros.
        QTest::newRow("grouped") << 1250.5 << "1.250,50" << "1250,5";
        QTest::newRow("millions") << -1234567.891 << "-1.234.567,89" << "-1234567,891";
        QTest::newRow("small") << 0.25 << "0,25" << "0,25";
        QTest::newRow("zero") << 0.0 << "0,00" << "0";
        // Rounded to two places the value is zero, and grouped writes it without a minus sign;
        // plain keeps the full -0,001.
        QTest::newRow("negative rounding to zero") << -0.001 << "0,00" << "-0,001";
        QTest::newRow("whole") << 1500.0 << "1.500,00" << "1500";
        // halves of the stored ten-thousandths round away from zero, whatever the binary double
        QTest::newRow("half up 2,675") << 2.675 << "2,68" << "2,675";
        QTest::newRow("half up 1,005") << 1.005 << "1,01" << "1,005";
        // A negative half rounds away from zero as well: -52,345 gives -52,35, not -52,34.
        QTest::newRow("half down side") << -52.345 << "-52,35" << "-52,345";
        // 0,1249 is below the half, so it rounds down to 0,12.
        QTest::newRow("below half") << 0.1249 << "0,12" << "0,1249";
    }
    void texts()
    {
        QFETCH(double, v);
        QFETCH(QString, grouped);
        QFETCH(QString, plain);
        QCOMPARE(Regional::grouped(v, 2), grouped);
        QCOMPARE(Regional::plain(v), plain);
    }

    void numbersAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << "12,5" << true << 12.5;
        QTest::newRow("whole") << "1500" << true << 1500.0;
        QTest::newRow("negative") << "-3,25" << true << -3.25;
        // Only the comma is a decimal sign here; a period, whether alone or used as a group mark,
        // makes the text refused.
        QTest::newRow("period refused") << "12.5" << false << 0.0;
        QTest::newRow("grouping refused") << "1.250,5" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letters") << "12a" << false << 0.0;
        QTest::newRow("two commas") << "1,2,3" << false << 0.0;
    }
    void numbersAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double v = 0;
        // tryNumber reports failure with false, and for the same refused text toNumber throws
        // ConvertError.
        QCOMPARE(Regional::tryNumber(text, &v), ok);
        if (ok) QCOMPARE(v, value);
        else QVERIFY_THROWS_EXCEPTION(ConvertError, Regional::toNumber(text));
    }

    void dates()
    {
        const QDateTime dt(QDate(2026, 12, 2), QTime(9, 5, 7));
        // Dates are written day.month.year with leading zeros, and timeText leaves out the seconds
        // that dateTimeText keeps.
        QCOMPARE(Regional::dateText(dt.date()), QStringLiteral("02.12.2026"));
        QCOMPARE(Regional::timeText(dt.time()), QStringLiteral("09:05"));
        QCOMPARE(Regional::dateTimeText(dt), QStringLiteral("02.12.2026 09:05:07"));
        QCOMPARE(Regional::toDateTime(QStringLiteral("02.12.2026 09:05:07")), dt);
        // A date with no time is read as that day at midnight.
        QCOMPARE(Regional::toDateTime(QStringLiteral("02.12.2026")), QDateTime(dt.date(), QTime(0, 0)));
        // A day that the month does not have throws instead of rolling over into the next month.
        QVERIFY_THROWS_EXCEPTION(ConvertError, Regional::toDateTime(QStringLiteral("31.02.2026")));
    }
};

QTEST_APPLESS_MAIN(TestRegional)
#include "test_regional.moc"
