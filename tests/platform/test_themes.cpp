/*
 * Checks the Themes registry: names() lists the themes with the default first, apply() installs an
 * application-wide style sheet and reports whether the name was accepted, and current() reports
 * the look in force. Each theme is applied to real widgets while a message handler collects every
 * non-debug Qt message, so a sheet that Qt cannot parse fails the test. A pixel sampled from a
 * button named Button3 shows whether the themes differ. All tests share qApp's style sheet, so
 * each test that inspects it first applies a theme itself.
 */
#include "platform/Themes.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Messages caught by collect while one theme is applied; cleared before each capture.
QStringList g_warnings;
// Keeps every message except debug ones, so a warning from a badly formed sheet ends up here and
// fails the test.
void collect(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg)
        g_warnings << msg;
}
}

class TestThemes : public QObject {
    Q_OBJECT
private slots:
    void defaultIsFirstAndNamesAreDistinct()
    {
        const QStringList names = Themes::names();
        QCOMPARE(names.value(0), QStringLiteral("TUURKUAZ (internal)"));
        QCOMPARE(Themes::defaultName(), QStringLiteral("TUURKUAZ (internal)"));
        QVERIFY(names.size() >= 5);
        // A set drops duplicates, so its size equals the list's only when every name is distinct.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        // "0" is what current() reports for the unstyled look, so it and the plain caption must
        // never be theme names.
        QVERIFY(!names.contains(QStringLiteral("0")));
        QVERIFY(!names.contains(Themes::plainCaption()));
    }

    void everyThemeParsesAndStylesWidgets_data()
    {
        QTest::addColumn<QString>("name");
        // One data row per theme, named after it, so a failure shows which sheet broke.
        for (const QString& n : Themes::names())
            QTest::newRow(n.toUtf8().constData()) << n;
    }
    void everyThemeParsesAndStylesWidgets()
    {
        QFETCH(QString, name);
        QWidget w;
        auto* button = new QPushButton(QStringLiteral("KAYDET"), &w);
        // Gives any sheet rule keyed to this object name something to match; themesLookDifferent
        // samples a button with the same name.
        button->setObjectName(QStringLiteral("Button3"));
        auto* edit = new QLineEdit(&w);
        w.resize(300, 100);
        w.show();
        g_warnings.clear();
        // The handler is swapped in just before apply and restored after the grab, so only
        // messages from applying and painting this theme are collected.
        auto old = qInstallMessageHandler(collect);
        QVERIFY(Themes::apply(name));
        w.ensurePolished();
        QApplication::processEvents();
        QImage img = button->grab().toImage();   // forces the sheet to be parsed and used
        qInstallMessageHandler(old);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
        QCOMPARE(Themes::current(), name);
        QVERIFY(!qApp->styleSheet().isEmpty());
        QVERIFY2(!qApp->styleSheet().contains(QLatin1Char('@')), "an unreplaced colour name");
        QVERIFY(!img.isNull());
        // The line edit exists only so the sheet also styles a second widget type.
        Q_UNUSED(edit);
    }

    void themesLookDifferent()
    {
        // each named look is its own: the save button is painted in different colours
        QSet<QRgb> colours;
        QPushButton b(QStringLiteral("KAYDET"));
        b.setObjectName(QStringLiteral("Button3"));
        b.resize(120, 40);
        for (const QString& n : Themes::names()) {
            Themes::apply(n);
            b.ensurePolished();
            // Pixel (60, 30) lies inside the 120x40 button, below its centre; each theme adds the
            // colour it paints there.
            colours.insert(b.grab().toImage().pixel(60, 30));
        }
        // Equal sizes mean no two themes painted that pixel in the same colour.
        QCOMPARE(colours.size(), int(Themes::names().size()));
    }

    void plainLookClearsTheSheet_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        // "0" and an empty name are accepted requests for the plain look; an unknown name is
        // rejected but still clears the sheet.
        QTest::newRow("zero") << QStringLiteral("0") << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("unknown name") << QStringLiteral("YOK BÖYLE TEMA") << false;
    }
    void plainLookClearsTheSheet()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        // Start from the default theme so there is a sheet to clear.
        Themes::apply(Themes::defaultName());
        QVERIFY(!qApp->styleSheet().isEmpty());
        QCOMPARE(Themes::apply(name), accepted);
        QVERIFY(qApp->styleSheet().isEmpty());
        // Every row ends in the plain look, reported as "0", even when the name was rejected.
        QCOMPARE(Themes::current(), QStringLiteral("0"));
    }
};

QTEST_MAIN(TestThemes)
#include "test_themes.moc"
