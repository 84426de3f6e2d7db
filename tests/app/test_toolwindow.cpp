#include "MainWindowHarness.h"
#include "app/MdiForm.h"
#include "data/Session.h"
#include "intake/IntakePanel.h"
#include "platform/ToolWindow.h"
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QtTest>

// The life cycle every tool window shares: opened from a window, it disables that window while it
// is open, gives it back however it closes, and is freed.
class TestToolWindow : public QObject {
    Q_OBJECT

    static void flushDeletes() { MainWindowHarness::flushDeletes(); }

private slots:
    void cleanup() { TMdiForm::screenWidthOverride = 0; }

    void disablesItsOpenerAndIsFreedWhenClosed()
    {
        QWidget opener;
        opener.show();
        QPointer<ToolWindow> tool = new ToolWindow(&opener);
        QVERIFY(!opener.isEnabled());
        QVERIFY(tool->isWindow());
        QVERIFY(!tool->parentWidget());
        QVERIFY(tool->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(tool->windowFlags() & Qt::FramelessWindowHint);
        // the tool window itself takes input while its opener is disabled
        auto* edit = new QLineEdit(tool);
        tool->show();
        QVERIFY(tool->isEnabled());
        QVERIFY(edit->isEnabled());
        QTest::keyClicks(edit, QStringLiteral("1234"));
        QCOMPARE(edit->text(), QStringLiteral("1234"));

        tool->close();
        QVERIFY(opener.isEnabled());
        flushDeletes();
        QVERIFY(tool.isNull());
    }

    void givesTheOpenerBackHoweverItEnds()
    {
        QWidget opener;
        opener.show();
        auto* tool = new ToolWindow(&opener, false);
        QVERIFY(!(tool->windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(!opener.isEnabled());
        delete tool;   // never shown, never closed
        QVERIFY(opener.isEnabled());

        // an opener that goes first does not trouble the tool window
        auto* gone = new QWidget;
        QPointer<ToolWindow> orphan = new ToolWindow(gone);
        delete gone;
        QVERIFY(!orphan->opener());
        orphan->close();
        flushDeletes();
        QVERIFY(orphan.isNull());
    }

    void chainOfWindows()
    {
        TestEnv env;
        TMdiForm::screenWidthOverride = 1280;
        TMdiForm main(env.takeDb());
        main.show();
        QPointer<ToolWindow> finance = new ToolWindow(&main);
        finance->show();
        QPointer<ToolWindow> payment = new ToolWindow(finance);
        payment->show();
        QVERIFY(!main.isEnabled());
        QVERIFY(!finance->isEnabled());
        QVERIFY(payment->isEnabled());
        payment->close();
        QVERIFY(finance->isEnabled());
        QVERIFY(!main.isEnabled());
        finance->close();
        QVERIFY(main.isEnabled());
        flushDeletes();
        QVERIFY(payment.isNull() && finance.isNull());
    }

    void mainWindowEndTakesToolWindowsAlong()
    {
        TestEnv env;
        TMdiForm::screenWidthOverride = 1280;
        auto main = std::make_unique<TMdiForm>(env.takeDb());
        main->show();
        QPointer<ToolWindow> open = new ToolWindow(main.get());
        open->show();
        QPointer<ToolWindow> hidden = new ToolWindow(main.get());
        main->close();   // "Çıkış" or the close box
        QVERIFY(!open || !open->isVisible());
        main.reset();    // the connection goes; no tool window may outlive it
        flushDeletes();
        QVERIFY(open.isNull());
        QVERIFY(hidden.isNull());
    }

    void centredOnTheScreen()
    {
        ToolWindow tool(nullptr);
        tool.resize(300, 200);
        tool.centre();
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(qAbs(tool.geometry().center().x() - avail.center().x()) <= 1);
        QVERIFY(qAbs(tool.geometry().center().y() - avail.center().y()) <= 1);
    }
};

QTEST_MAIN(TestToolWindow)
#include "test_toolwindow.moc"
