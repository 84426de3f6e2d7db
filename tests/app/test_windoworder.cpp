#include "MainWindowHarness.h"
#include "intake/FormGunlukFiyat.h"
#include "platform/Screen.h"
#include "platform/ToolWindow.h"
#include "platform/Workbook.h"
#include "security/FormSunucuBaglantisi.h"
#include <QApplication>
#include <QScreen>
#include <QtTest>

// Which window is in front and where the caret is, step by step, as the operator goes from the
// intake to a window and back, and along a chain of windows.
class TestWindowOrder : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowHarness> h;

    static QWidget* topLevel(const QString& name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) return w;
        return nullptr;
    }
    static void press(QObject* control)
    {
        if (auto* b = qobject_cast<QAbstractButton*>(control)) QTest::mouseClick(b, Qt::LeftButton);
        else qobject_cast<QAction*>(control)->trigger();
    }

private slots:
    void init()
    {
        TMdiForm::screenWidthOverride = 1280;
        h = std::make_unique<MainWindowHarness>();
        h->unlocked();
        QVERIFY(QTest::qWaitForWindowActive(h->main.get()));
    }
    void cleanup()
    {
        h.reset();
        TMdiForm::screenWidthOverride = 0;
    }

    // The window closes: the main window is in front again and the caret is back in the box the
    // operator left, never on the first button of the intake.
    void caretComesBackToTheBoxItLeft_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::newRow("day price, from the quantity") << "MenuGunlukFiyat" << "FormGunlukFiyat" << "Edit6";
        QTest::newRow("finance, from the yield") << "sSpeedButton4" << "formAylikOdemeler3" << "Edit26";
        QTest::newRow("past receipts, from the note") << "Button2" << "FormUrunHazir" << "SiparisNotu";
        QTest::newRow("past receipts, from the amount") << "Button2" << "FormUrunHazir" << "Edit1";
        QTest::newRow("cancelled receipts, from the name") << "sSpeedButton5" << "FormUretimiptal" << "comboMusteriAdi";
    }
    void caretComesBackToTheBoxItLeft()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        QFETCH(QString, box);
        TMdiForm* f = h->main.get();
        auto* edit = f->findChild<QLineEdit*>(box);
        QVERIFY(edit);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("1"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));

        press(f->findChild<QObject*>(command));
        QPointer<QWidget> w = topLevel(window);
        QVERIFY2(w, qPrintable(window));
        QTRY_COMPARE(QApplication::activeWindow(), w.data());
        QVERIFY(!f->isEnabled());
        QVERIFY(w->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w);

        QVERIFY(w->close());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(f));
        QVERIFY(f->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
        QCOMPARE(f->focusWidget(), static_cast<QWidget*>(edit));
    }

    // A window that closes having put the caret somewhere on purpose keeps it there: a customer
    // picked from the list goes on at the quantity.
    void aWindowsOwnCaretPlaceWins()
    {
        TMdiForm* f = h->main.get();
        h->rows.customer(QStringLiteral("ALİ VELİ"), QStringLiteral("05321112233"));
        f->intake->SiparisNotu->setFocus();
        QTest::mouseClick(f->intake->Button25, Qt::LeftButton);
        QVERIFY(FormCARI_LISTESI);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(FormCARI_LISTESI.data()));
        FormCARI_LISTESI->Label10Click();   // "SEÇ"
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(f));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->intake->Edit6));
    }

    // "Günlük Fiyat": Tab goes through the form as it reads, the deduction rows before the
    // commands, a row added later among the rows.
    void dayPriceTabOrder()
    {
        TMdiForm* f = h->main.get();
        f->findChild<QAction*>(QStringLiteral("MenuGunlukFiyat"))->trigger();
        QPointer<QWidget> w = topLevel(QStringLiteral("FormGunlukFiyat"));
        QVERIFY(w);
        QTRY_COMPARE(QApplication::activeWindow(), w.data());
        auto walk = [&] {
            w->findChild<QWidget*>(QStringLiteral("EditFiyat"))->setFocus();
            QStringList seen{QApplication::focusWidget()->objectName()};
            for (int i = 0; i < 40; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                const QString name = QApplication::focusWidget()->objectName();
                if (name == seen.first()) break;
                // the date box steps through its day, month, year, hour and minute before it
                // lets Tab go on: one place in the window's order
                if (name != seen.last()) seen << name;
            }
            return seen;
        };
        const QStringList rows = {"EditKesintiAdi1", "EditKesintiOrani1", "EditKesintiAdi2", "EditKesintiOrani2",
                                  "EditKesintiAdi3", "EditKesintiOrani3"};
        const QStringList head = {"EditFiyat", "EditPuanFarki", "EditGecerlilik"};
        const QStringList tail = {"ButtonKesintiEkle", "ButtonKaydet", "ButtonKapat"};
        QStringList seen = walk();
        seen.removeAll(QString());
        QCOMPARE(seen, head + rows + tail);

        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("ButtonKesintiEkle")), Qt::LeftButton);
        // the new row shows (a widget laid out into a shown window shows at the next turn) with the caret in its name
        QTRY_VERIFY(w->findChild<QWidget*>(QStringLiteral("EditKesintiAdi4")) && w->findChild<QWidget*>(QStringLiteral("EditKesintiAdi4"))->isVisible());
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("EditKesintiAdi4"));
        seen = walk();
        seen.removeAll(QString());
        QCOMPARE(seen, (head + rows + QStringList{"EditKesintiAdi4", "EditKesintiOrani4"} + tail));
        w->close();
    }

    // Finance, then its Excel choice, then the import: each window holds the one before it
    // disabled and stays in front of it, whatever brings the disabled one forward.
    void aWindowStaysInFrontOfTheWindowItDisables()
    {
        TMdiForm* f = h->main.get();
        QTest::mouseClick(f->findChild<QToolButton*>(QStringLiteral("sSpeedButton4")), Qt::LeftButton);
        QPointer<TformAylikOdemeler3> finance = formAylikOdemeler3.data();
        QVERIFY(finance);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(finance.data()));
        QTest::mouseClick(finance->BitBtn5, Qt::LeftButton);
        QPointer<ToolWindow> choice = FormExcelSec.data();
        QVERIFY(choice);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(choice.data()));
        QVERIFY(!finance->isEnabled());

        // the disabled finance window is brought forward (a click on it, the window manager's
        // pick): the choice comes back over it and takes the keyboard
        finance->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(choice.data()));

        // the import window over the choice, then closed: the choice is in front again
        QTest::mouseClick(choice->findChild<QPushButton*>(QStringLiteral("sButton2")), Qt::LeftButton);
        QPointer<ToolWindow> import = FormExceldenAktar.data();
        QVERIFY(import);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(import.data()));
        // the main window, two windows down, brought forward: the front of the chain answers
        f->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(import.data()));
        finance->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(import.data()));
        import->close();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(choice.data()));
        QVERIFY(choice->isEnabled());
        finance->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(choice.data()));

        choice->close();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(finance.data()));
        QVERIFY(finance->isEnabled());
        finance->close();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(f));
        // nothing holds the main window any more: bringing it forward brings nothing else along
        f->activateWindow();
        QTest::qWait(20);
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(f));
    }

    // The spreadsheet opened for the operator: the program's windows go behind it without being
    // hidden and shown again (shown again, a tool window raises itself and takes the keyboard).
    void steppingBackLeavesTheWindowsWhereTheyAre()
    {
        TMdiForm* f = h->main.get();
        QTest::mouseClick(f->findChild<QToolButton*>(QStringLiteral("sSpeedButton4")), Qt::LeftButton);
        QPointer<ToolWindow> finance = formAylikOdemeler3.data();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(finance.data()));
        struct Count : QObject {
            int hides = 0, shows = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Hide) ++hides;
                if (e->type() == QEvent::Show) ++shows;
                return false;
            }
        } count;
        finance->installEventFilter(&count);
        ToolWindow::stepBackForOtherProgram();
        QVERIFY(!finance->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(finance->isVisible());
        QCOMPARE(count.hides, 0);
        QCOMPARE(count.shows, 0);
        QCoreApplication::processEvents();
        QVERIFY(ToolWindow::steppedBack());
        QEvent back(QEvent::ApplicationActivate);
        QCoreApplication::sendEvent(qApp, &back);
        QVERIFY(finance->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(count.hides, 0);
        finance->removeEventFilter(&count);
    }

    // Tool windows open centred and whole on the screen (the headless platform's screen is
    // 800×600: the windows that fit it).
    void toolWindowsOpenCentredAndWhole_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::newRow("server connection") << "MenuSunucu" << "FormSunucuBaglantisi";
        QTest::newRow("day price") << "MenuGunlukFiyat" << "FormGunlukFiyat";
        QTest::newRow("scale settings") << "Kantar1" << "FormKantarAyarlari";
    }
    void toolWindowsOpenCentredAndWhole()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        press(h->main->findChild<QObject*>(command));
        QWidget* w = topLevel(window);
        QVERIFY(w);
        const QRect avail = w->screen()->availableGeometry();
        const QRect outer = w->frameGeometry();
        QVERIFY2(avail.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6").arg(outer.x()).arg(outer.y()).arg(outer.width())
                                                       .arg(outer.height()).arg(avail.width()).arg(avail.height())));
        QVERIFY2(qAbs(outer.center().x() - avail.center().x()) <= 1 && qAbs(outer.center().y() - avail.center().y()) <= 1,
                 qPrintable(QStringLiteral("centre %1,%2").arg(outer.center().x()).arg(outer.center().y())));
        // every box and choice as tall as it must be, none over another
        QList<QWidget*> boxes;
        for (QWidget* c : w->findChildren<QWidget*>())
            if (c->isVisible() && (qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c))
                && !qobject_cast<QComboBox*>(c->parentWidget()) && !qobject_cast<QAbstractSpinBox*>(c->parentWidget()))
                boxes << c;
        const auto inWindow = [w](QWidget* c) { return QRect(c->mapTo(w, QPoint(0, 0)), c->size()); };
        for (int i = 0; i < boxes.size(); ++i) {
            QVERIFY2(boxes[i]->height() >= boxes[i]->minimumHeight(), qPrintable(boxes[i]->objectName()));
            for (int j = i + 1; j < boxes.size(); ++j)
                QVERIFY2(!inWindow(boxes[i]).intersects(inWindow(boxes[j])),
                         qPrintable(boxes[i]->objectName() + QStringLiteral(" overlaps ") + boxes[j]->objectName()));
        }
        w->close();
    }

    // A window taller than the screen shrinks to it.
    void aTallWindowShrinksToTheScreen()
    {
        Screen::heightOverride = 400;
        QWidget opener;
        auto* tall = new ToolWindow(&opener, false);
        tall->resize(300, 700);
        tall->show();
        Screen::heightOverride = 0;
        QVERIFY2(tall->height() <= 400, qPrintable(QString::number(tall->height())));
        QCOMPARE(tall->width(), 300);
        tall->close();
        MainWindowHarness::flushDeletes();
    }
};

QTEST_MAIN(TestWindowOrder)
#include "test_windoworder.moc"
