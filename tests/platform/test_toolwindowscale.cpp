/*
 * Tests two static helpers of ToolWindow: scaleWidgets, which multiplies the fonts and geometry of
 * a widget tree by a factor, and closeAll, which must free every open tool window. The scaling
 * test builds nested frames, a label that inherits its font, one with its own, and an editable
 * combo box, records every descendant's point size, and then requires each to have changed by the
 * factor exactly once. The closing test uses Owner, a tool window that deletes another one in its
 * destructor, so closeAll must cope with a window its owner has already freed.
 */
#include "platform/ToolWindow.h"
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace {
// A tool window that owns another one (frees it with itself) and has a pop-up menu.
class Owner : public ToolWindow {
public:
    // The owned window has no parent; only Owner's destructor frees it.
    explicit Owner(QWidget* opener) : ToolWindow(opener)
    {
        owned = new ToolWindow(nullptr);
        menu = new QMenu(this);
        menu->addAction(QStringLiteral("Yazdır"));
    }
    // If closeAll already destroyed the owned window, the QPointer is null and this delete does
    // nothing.
    ~Owner() override { delete owned.data(); }
    // Guarded pointer: set to null automatically when the owned window is destroyed anywhere.
    QPointer<ToolWindow> owned;
    // Child of the Owner, freed with it; the closing test leaves it popped up while closeAll runs.
    QMenu* menu;
};
}

class TestToolWindowScale : public QObject {
    Q_OBJECT
private slots:
    void eachFontScaledOnceHoweverDeep_data()
    {
        QTest::addColumn<double>("factor");
        QTest::newRow("larger") << 1.5;
        QTest::newRow("smaller") << 0.8;
    }
    void eachFontScaledOnceHoweverDeep()
    {
        QFETCH(double, factor);
        QWidget root;
        QFont base = root.font();
        // Set on root so children without a font of their own inherit 10 pt.
        base.setPointSizeF(10);
        root.setFont(base);
        root.resize(400, 300);
        // a panel inside a panel, a label without a font of its own, one with its own, and a
        // combo box (its line edit is a child of its own)
        auto* outer = new QFrame(&root);
        outer->setGeometry(10, 10, 300, 200);
        auto* inner = new QFrame(outer);
        inner->setGeometry(20, 20, 200, 100);
        auto* inherits = new QLabel(QStringLiteral("devralır"), inner);
        inherits->setGeometry(5, 5, 100, 20);
        auto* own = new QLabel(QStringLiteral("kendi"), inner);
        QFont big = own->font();
        big.setPointSizeF(14);
        own->setFont(big);
        own->setGeometry(5, 40, 100, 30);
        auto* combo = new QComboBox(inner);
        combo->setEditable(true);
        combo->setGeometry(5, 70, 120, 24);
        // Snapshot of every descendant, including internal children such as the combo's line edit,
        // taken before scaling.
        const QList<QWidget*> all = root.findChildren<QWidget*>();
        QHash<QWidget*, qreal> before;
        for (QWidget* w : all) before[w] = w->font().pointSizeF();

        ToolWindow::scaleWidgets(&root, factor);

        // Tolerance 0.01 pt: a font scaled twice (10 to 15 to 22.5 at 1.5) or not at all fails,
        // and the message names the class with its sizes before and after.
        for (QWidget* w : all)
            QVERIFY2(qAbs(w->font().pointSizeF() - before[w] * factor) < 0.01,
                     qPrintable(QStringLiteral("%1: %2 -> %3").arg(QString::fromLatin1(w->metaObject()->className()))
                                    .arg(before[w]).arg(w->font().pointSizeF())));
        // At 0.8 the inherited 10 pt becomes 8 and the explicit 14 pt becomes 11.2.
        QCOMPARE(inherits->font().pointSizeF(), 10 * factor);
        QCOMPARE(own->font().pointSizeF(), 14 * factor);
        QCOMPARE(combo->lineEdit()->font().pointSizeF(), 10 * factor);
        // Geometry is scaled and rounded: at 1.5 the inner frame goes from (20,20,200,100) to
        // (30,30,300,150), at 0.8 to (16,16,160,80).
        QCOMPARE(inner->geometry(), QRect(qRound(20 * factor), qRound(20 * factor), qRound(200 * factor), qRound(100 * factor)));
        QCOMPARE(root.size(), QSize(qRound(400 * factor), qRound(300 * factor)));
    }

    void closeAllFreesEveryToolWindowOnce()
    {
        QWidget opener;
        opener.show();
        QPointer<Owner> first = new Owner(&opener);
        first->show();
        first->owned->show();
        // The menu is open when closeAll runs.
        first->menu->popup(QPoint(10, 10));
        // QPointers turn null on deletion, which is how the checks below see each window freed.
        QPointer<ToolWindow> owned = first->owned.data();
        QPointer<ToolWindow> plain = new ToolWindow(nullptr);
        plain->show();
        // An Owner without an opener, to cover that case too.
        QPointer<Owner> second = new Owner(nullptr);
        second->show();
        QPointer<ToolWindow> secondOwned = second->owned.data();
        // the owned windows come after their owners among the top-level windows
        ToolWindow::closeAll();
        QVERIFY(first.isNull());
        QVERIFY(owned.isNull());
        QVERIFY(plain.isNull());
        QVERIFY(second.isNull());
        QVERIFY(secondOwned.isNull());
        // Closing the tool windows must leave the opener enabled.
        QVERIFY(opener.isEnabled());
        // No tool window may survive among the top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<ToolWindow*>(w));
    }
};

QTEST_MAIN(TestToolWindowScale)
#include "test_toolwindowscale.moc"
