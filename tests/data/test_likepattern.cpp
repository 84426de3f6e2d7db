#include "data/Database.h"
#include "platform/Regional.h"
#include <QElapsedTimer>
#include <QtTest>

// The Turkish LIKE on its own: what matches, and that many '%' stay quick on long values.
class TestLikePattern : public QObject {
    Q_OBJECT
private slots:
    void matches_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("match");
        QTest::newRow("contains, any case") << "ALİ YILMAZ" << "%ali%" << true;
        QTest::newRow("one letter then any") << "Kazım" << "_a%" << true;
        QTest::newRow("% takes nothing") << "ac" << "a%c" << true;
        QTest::newRow("later b wins") << "abcb" << "a%b" << true;
        QTest::newRow("first b is not the end") << "abcbd" << "a%b" << false;
        QTest::newRow("two %, in order") << "aXbYc" << "a%b%c" << true;
        QTest::newRow("two %, out of order") << "acb" << "a%b%c" << false;
        QTest::newRow("trailing %") << "ab" << "a%b%" << true;
        QTest::newRow("empty against %") << "" << "%" << true;
        QTest::newRow("empty against _") << "" << "_" << false;
        QTest::newRow("more letters asked than there are") << "aaa" << "%a%a%a%a" << false;
        QTest::newRow("exactly as many") << "aaaa" << "%a%a%a%a" << true;
        QTest::newRow("_ after %") << "abc" << "%_c" << true;
        QTest::newRow("_ after %, too short") << "c" << "%_c" << false;
        QTest::newRow("negated class") << "x" << "[!a-c]" << true;
        QTest::newRow("negated class, inside") << "b" << "[!a-c]" << false;
        QTest::newRow("range in Turkish order") << "ç" << "[c-d]" << true;
        QTest::newRow("class after %") << "kod 7" << "%[0-9]" << true;
    }
    void matches()
    {
        QFETCH(QString, value);
        QFETCH(QString, pattern);
        QFETCH(bool, match);
        QCOMPARE(TextRules::like(value, pattern), match);
    }

    void manyWildcardsOnALongValue()
    {
        // trying every split at every '%' takes minutes on this (a name typed with %s in a
        // search box, over a long value)
        QElapsedTimer t;
        t.start();
        const QString value(64, QLatin1Char('a'));
        QVERIFY(!TextRules::like(value, QStringLiteral("%a%a%a%a%a%a%b")));
        QVERIFY(TextRules::like(value + QLatin1Char('b'), QStringLiteral("%a%a%a%a%a%a%b")));
        QVERIFY(!TextRules::like(value, QStringLiteral("%a%_%a%[a]%a%a%c%")));
        QVERIFY2(t.elapsed() < 2000, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
    }

    // The engine's text rules fold as the name boxes upper-case: every character of the basic
    // plane equals and matches its TurkceBuyukHarf, and only letters the fold joins are equal.
    void theEngineFoldsAsTheNameBoxesDo()
    {
        int checked = 0;
        for (char32_t c = 1; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;   // halves of a pair: no character alone
            const QString one{QChar(char16_t(c))};
            const QString up = TurkceBuyukHarf(one);
            QCOMPARE(QString(QChar(char16_t(turkceBuyukHarf(c)))), up);
            if (TextRules::compare(one, up) != 0 || !TextRules::like(one, up) || !TextRules::like(up, one) || TextRules::fold(one) != up)
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(quint32(c), 4, 16, QLatin1Char('0'))));
            ++checked;
        }
        QVERIFY(checked > 60000);
        for (const char* pair : {"i|ı", "I|İ", "ı|İ", "i|I", "s|ş", "c|ç", "o|ö", "u|ü", "g|ğ", "a|â"}) {
            const QStringList p = QString::fromUtf8(pair).split(QLatin1Char('|'));
            QVERIFY2(TextRules::compare(p[0], p[1]) != 0, pair);
            QVERIFY2(!TextRules::like(p[0], p[1]), pair);
        }
    }
};

QTEST_GUILESS_MAIN(TestLikePattern)
#include "test_likepattern.moc"
