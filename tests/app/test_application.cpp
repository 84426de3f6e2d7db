/*
 * Checks the Application object's event handling. An exception thrown from any slot while an event
 * is dispatched becomes one recorded Error message with the exception's text, and later events
 * still run. Return and keypad Enter click a focused enabled button. The title and an empty
 * display name are fixed, and events without errors record nothing. init puts Messages into test
 * mode and empties its record before every test row, so each count starts from zero.
 */
#include "app/Application.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include <QPushButton>
#include <QtTest>

// The general error display: what a handler does not catch is shown, and the program goes on.
class TestApplication : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test function and before each of its data rows.
    void init()
    {
        Messages::setTestMode(true);
        Messages::clearShown();
    }

    void uncaughtErrorsAreShownAndTheProgramGoesOn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        // kind selects the thrown type in the slot below: 0 is DbError, 1 is ConvertError, 2 is
        // std::runtime_error.
        QTest::newRow("engine error") << 0 << QStringLiteral("Veritabanı kilitli: uretim_hizmet");
        QTest::newRow("conversion error") << 1 << QStringLiteral("'12.5' geçerli bir sayı değil");
        QTest::newRow("standard exception") << 2 << QStringLiteral("bad things, ünicode");
    }
    void uncaughtErrorsAreShownAndTheProgramGoesOn()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QPushButton b(QStringLiteral("x"));
        int clicks = 0;
        connect(&b, &QPushButton::clicked, this, [&] {
            ++clicks;
            if (kind == 0)
                throw DbError(text);
            if (kind == 1)
                throw ConvertError(text);
            // The text travels as UTF-8 bytes here, and the comparison below requires the shown
            // message to equal it exactly, "ü" included.
            throw std::runtime_error(text.toStdString());
        });
        b.show();
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        // One click records exactly one message, shown as an Error.
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(Messages::shown().at(0).kind, Messages::Kind::Error);
        QCOMPARE(Messages::shown().at(0).text, text);
        // still alive and dispatching: the next click runs the handler again
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        // Nothing clears the record between the two clicks, so the second error makes the count 2.
        QCOMPARE(Messages::shown().size(), 2);
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Return") << int(Qt::Key_Return) << true << 1;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true << 1;
        // A key other than Return or Enter gives no click, and neither does Return on a disabled
        // button.
        QTest::newRow("other key") << int(Qt::Key_A) << true << 0;
        QTest::newRow("disabled button") << int(Qt::Key_Return) << false << 0;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(bool, enabled);
        QFETCH(int, clicks);
        QPushButton b(QStringLiteral("KAYDET"));
        int n = 0;
        connect(&b, &QPushButton::clicked, this, [&] { ++n; });
        b.show();
        b.setFocus();
        b.setEnabled(enabled);
        QTest::keyClick(&b, Qt::Key(key));
        QCOMPARE(n, clicks);
    }

    void applicationTitle()
    {
        QCOMPARE(Application::title(), QStringLiteral("VELDORAN OTOMASYON PROGRAMI"));
        // no name for the platform to append to the windows' captions
        QCOMPARE(QApplication::applicationDisplayName(), QString());
        // qApp must be the Application made in main, not a plain QApplication.
        QVERIFY(qobject_cast<Application*>(qApp));
    }

    void eventsWithoutErrorsShowNothing()
    {
        QPushButton b(QStringLiteral("x"));
        int clicks = 0;
        connect(&b, &QPushButton::clicked, this, [&] { ++clicks; });
        b.show();
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QVERIFY(Messages::shown().isEmpty());
    }
};

int main(int argc, char** argv)
{
    // An Application is made instead of a plain QApplication so that its error display and key
    // handling are the ones under test.
    Application app(argc, argv);
    TestApplication t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_application.moc"
