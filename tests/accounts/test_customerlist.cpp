/*
 * Qt tests for the customer list window opened over the main window. Each test gets a fresh
 * harness seeded with four customers (the fourth taking an extra "1" argument), unlocks the main
 * form and opens the list on it with both screen-width overrides set to 1280. Tests drive the name
 * box, which searches on Return and key presses, the telephone box, which searches on every
 * change, the clear label, the two pick actions and the grid layout, and read the results through
 * names(). cleanup drops the harness and puts both overrides back to 0, so later tests start from
 * the default width.
 */
#include "MainWindowHarness.h"
#include "accounts/FormCariListesi.h"
#include "app/MdiForm.h"
#include "data/Session.h"
#include "intake/IntakePanel.h"
#include "data/Settings.h"
#include "platform/DataGrid.h"
#include "platform/Messages.h"
#include <QApplication>
#include <QHeaderView>
#include <QtTest>

class TestCustomerList : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowHarness> h;
    TMdiForm* f = nullptr;
    // A QPointer clears itself when the window is destroyed, which lets
    // pickFillsTheIntakeAndCloses check that the window closed and lets
    // greyBlacklistAndPickRefused check that it stayed open.
    QPointer<TFormCARI_LISTESI> l;
    QStringList names()
    {
        QStringList n;
        Dataset& d = *l->dsetMusteriler;
        // Walks the dataset from first to eof, so the names come back in the window's current
        // order and the current record ends at the end.
        for (d.first(); !d.eof(); d.next()) n << d[QStringLiteral("AdiSoyadi")].asString();
        return n;
    }

private slots:
    void init()
    {
        // Both overrides are set before the harness and the window exist, so the window is built
        // for a 1280-wide screen, which gives the 10pt header checked in
        // opensDisablingTheMainWindow.
        TMdiForm::screenWidthOverride = 1280;
        TFormCARI_LISTESI::screenWidthOverride = 1280;
        h = std::make_unique<MainWindowHarness>([](Database* db) {
            Rows r(db);
            r.customer(QStringLiteral("AHMET YILMAZ"), QStringLiteral("05325320001"));
            r.customer(QStringLiteral("O'NEIL"), QStringLiteral("05440000002"));
            r.customer(QStringLiteral("MEHMET AHMETOĞLU"), QStringLiteral("05551110003"));
            r.customer(QStringLiteral("ZEKİ KARA"), QStringLiteral("05445320004"), QVariant(), QStringLiteral("1"));
        });
        f = h->unlocked();
        QVERIFY(f->isEnabled());
        l = openCustomerList(f->session, f->intake, f);
        // The list must be the active window with Edit1 focused, or the simulated key clicks in
        // the name-box test would not reach the box.
        QApplication::setActiveWindow(l);
        l->activateWindow();
        l->Edit1->setFocus();
        // Clears messages left from setup, so shownTexts only holds what the test itself triggers.
        Messages::clearShown();
    }
    void cleanup()
    {
        h.reset();
        TMdiForm::screenWidthOverride = 0;
        TFormCARI_LISTESI::screenWidthOverride = 0;
    }

    void opensDisablingTheMainWindow()
    {
        QVERIFY(!f->isEnabled());
        QCOMPARE(l->windowTitle(), QStringLiteral("Cari Listesi"));
        // On opening, rows are sorted by name; an emptied search lists them newest first instead,
        // as the apostrophe test shows.
        QCOMPARE(names(), (QStringList{"AHMET YILMAZ", "MEHMET AHMETOĞLU", "O'NEIL", "ZEKİ KARA"}));
        QVERIFY(l->DBGrid1->horizontalHeader()->styleSheet().contains(QStringLiteral("font-size: 10pt")));
    }

    void nameBoxSearchesTheTextBeforeEachKey()
    {
        QVERIFY(QTest::qWaitForWindowActive(l));
        l->Edit1->setFocus();
        QTest::keyClicks(l->Edit1, QStringLiteral("ahm"));
        // Typed lowercase text is shown upper-cased in the box.
        QCOMPARE(l->Edit1->text(), QStringLiteral("AHM"));
        // the last search ran as the m went down: on "AH"
        QVERIFY2(l->dsetMusteriler->commandText().contains(QStringLiteral("'%AH%'")), qPrintable(l->dsetMusteriler->commandText()));
        QTest::keyClick(l->Edit1, Qt::Key_Return);
        QVERIFY(l->dsetMusteriler->commandText().contains(QStringLiteral("LIKE  '%AHM%'")));
        QCOMPARE(names(), (QStringList{"AHMET YILMAZ", "MEHMET AHMETOĞLU"}));
    }

    void apostropheAndEmptySearch()
    {
        // a name a wildcard in the apostrophe's place would match as well: the mark is searched as typed
        h->rows.customer(QStringLiteral("O NEIL"), QStringLiteral("05440000005"));
        l->Edit1->setText(QStringLiteral("O'NEIL"));
        l->Edit1KeyDown(Qt::Key_Return);
        QCOMPARE(names(), QStringList{"O'NEIL"});
        QVERIFY(l->dsetMusteriler->commandText().contains(QStringLiteral("'%O''NEIL%'")));
        l->Edit1->setText(QStringLiteral("O NEIL"));
        l->Edit1KeyDown(Qt::Key_Return);
        QCOMPARE(names(), QStringList{"O NEIL"});
        l->Edit1->clear();
        l->Edit1KeyDown(Qt::Key_Return);
        QCOMPARE(names(), (QStringList{"O NEIL", "ZEKİ KARA", "MEHMET AHMETOĞLU", "O'NEIL", "AHMET YILMAZ"}));   // newest first
    }

    void telephoneBoxSearchesOnEveryChange()
    {
        l->Edit2->setText(QStringLiteral("532"));
        QCOMPARE(names(), (QStringList{"AHMET YILMAZ", "ZEKİ KARA"}));
        l->Edit2->setText(QStringLiteral("   "));
        // A telephone box holding only spaces lists every customer, newest first, the same as an
        // empty search.
        QCOMPARE(names(), (QStringList{"ZEKİ KARA", "MEHMET AHMETOĞLU", "O'NEIL", "AHMET YILMAZ"}));
        l->Edit2->setText(QStringLiteral("0555"));
        QCOMPARE(names(), QStringList{"MEHMET AHMETOĞLU"});
        l->Label15Click();   // TEMİZLE
        QCOMPARE(l->Edit1->text(), QString());
        QCOMPARE(l->Edit2->text(), QString());
        QCOMPARE(names().size(), 4);
        QCOMPARE(names().first(), QStringLiteral("ZEKİ KARA"));
    }

    void greyBlacklistAndPickRefused()
    {
        l->Edit2->setText(QStringLiteral("0544532"));
        QCOMPARE(names(), QStringList{"ZEKİ KARA"});
        QVERIFY(l->DBGrid1->isGreyRow(0));
        // A greyed row is painted with this exact RGB colour.
        QCOMPARE(l->DBGrid1->rowBackground(0), QColor(158, 158, 158));
        l->Label10Click();
        QCOMPARE(Messages::shownTexts(), QStringList{"Cari/Müşteri Kara Listede Olduğundan İşlem Yapılmasına İzin Verilemiyor."});
        // After the refused pick the window is still open and the intake's customer name stays
        // empty.
        QVERIFY(l);
        QCOMPARE(f->intake->comboMusteriAdi->text(), QString());
    }

    void pickFillsTheIntakeAndCloses()
    {
        f->intake->Edit6->setEnabled(true);
        l->Edit2->setText(QStringLiteral("05551110003"));
        l->DBGrid1DblClick();
        // QTRY_VERIFY keeps running events until the QPointer clears, because the window may close
        // only after the event loop runs.
        QTRY_VERIFY(!l);
        QVERIFY(f->isEnabled());
        QCOMPARE(f->intake->comboMusteriAdi->text(), QStringLiteral("MEHMET AHMETOĞLU"));
        QCOMPARE(f->intake->Edit5->text(), QStringLiteral("05551110003"));
        QCOMPARE(f->intake->MusteriNoGizli->text(), QStringLiteral("3"));
        QVERIFY(f->intake->Panel28->isVisible());
        QCOMPARE(f->intake->Label17->text(), QStringLiteral("0"));
        QCOMPARE(f->intake->Label3->text(), QStringLiteral("0,00 %"));
    }

    void columnsAndTitleFont()
    {
        const QList<GridColumn>& c = l->DBGrid1->columns();
        QCOMPARE(c.size(), 4);
        QCOMPARE(c[0].title, QStringLiteral("CARİ NO"));
        QCOMPARE(c[0].widthPercent, 8.05);
        QCOMPARE(c[1].widthPercent, 42.58);
        QCOMPARE(c[2].widthPercent, 30.92);
        QCOMPARE(c[3].title, QStringLiteral("BORÇ/BAKİYE"));
        QCOMPARE(c[3].widthPercent, 15.28);
        // The open window is deleted and the list reopened at 1920 wide, which gives the larger
        // 15pt header font.
        delete l.data();
        TFormCARI_LISTESI::screenWidthOverride = 1920;
        l = openCustomerList(f->session, f->intake, f);
        QVERIFY(l->DBGrid1->horizontalHeader()->styleSheet().contains(QStringLiteral("font-size: 15pt")));
    }
};

QTEST_MAIN(TestCustomerList)
#include "test_customerlist.moc"
