#include "MainWindowHarness.h"
#include "accounts/FormAylikOdemeler3.h"
#include "accounts/FormCariListesi.h"
#include "accounts/FormTahsilat3.h"
#include "platform/DataGrid.h"
#include "platform/OnScreenKeyboard.h"
#include "platform/Regional.h"
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// The keyboard opened by the windows' own commands, typing into the real boxes by clicks on its
// keys, as a finger on a touch desk would.
class TestOnScreenKeyboard : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowHarness> h;
    TMdiForm* f = nullptr;
    qint64 sukru = -1;

    static OnScreenKeyboard* kb() { return OnScreenKeyboard::existing(); }
    static QPushButton* key(const QString& name)
    {
        return kb() ? kb()->findChild<QPushButton*>(QStringLiteral("tus_") + name) : nullptr;
    }
    static bool tap(const QString& name)
    {
        QPushButton* b = key(name);
        if (!b || !b->isVisible() || !b->isEnabled()) return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }
    // Taps the keys that type `text`: the upper-case key first wherever the case must change.
    static bool type(const QString& text)
    {
        for (const QChar c : text) {
            const QString s(c);
            if (c == QLatin1Char(' ')) {
                if (!tap(QStringLiteral("Bosluk"))) return false;
                continue;
            }
            const QString up = TurkceBuyukHarf(s);
            if (c.isLetter() && kb()->upperCase() != (s == up) && !tap(QStringLiteral("Buyuk"))) return false;
            if (!tap(c.isLetter() ? up : s)) return false;
        }
        return true;
    }
    // The keyboard is never the active window, and the box keeps the focus of its window.
    static void verifyFocusStaysIn(QWidget* box)
    {
        QVERIFY(kb());
        QVERIFY(!kb()->isActiveWindow());
        QCOMPARE(QApplication::activeWindow(), box->window());
        QCOMPARE(QApplication::focusWidget(), box);
    }
    void focus(QWidget* box)
    {
        QApplication::setActiveWindow(box->window());
        box->setFocus();
        QCOMPARE(QApplication::focusWidget(), box);
    }
    TFormCARI_LISTESI* customerList()
    {
        TFormCARI_LISTESI* l = FormCARI_LISTESI;
        if (l) QApplication::setActiveWindow(l);
        return l;
    }

private slots:
    void init()
    {
        TMdiForm::screenWidthOverride = 1280;
        TFormCARI_LISTESI::screenWidthOverride = 1280;
        TformAylikOdemeler3::screenWidthOverride = 1280;
        h = std::make_unique<MainWindowHarness>([this](Database* db) {
            Rows r(db);
            sukru = r.customer(QStringLiteral("ŞÜKRÜ IŞIK"), QStringLiteral("05321110001"));
            r.customer(QStringLiteral("ÇAĞLI ĞÖZ"), QStringLiteral("05321110002"));
            r.customer(QStringLiteral("ÇAĞLI İNCE"), QStringLiteral("05321110003"));
        });
        f = h->unlocked();
    }
    void cleanup()
    {
        delete OnScreenKeyboard::existing();
        h.reset();
        TMdiForm::screenWidthOverride = 0;
        TFormCARI_LISTESI::screenWidthOverride = 0;
        TformAylikOdemeler3::screenWidthOverride = 0;
    }

    void commandShowsAndHidesTheKeyboard()
    {
        QVERIFY(!kb() || !kb()->isVisible());
        QTest::mouseClick(f->intake->Button1, Qt::LeftButton);
        QVERIFY(kb());
        QVERIFY(kb()->isVisible());
        QCOMPARE(kb()->objectName(), QStringLiteral("EkranKlavyesi"));
        QVERIFY(kb()->isWindow());
        QVERIFY(!kb()->parentWidget());   // not disabled with a window a tool window disables
        QVERIFY(kb()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(kb()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(kb()->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(!kb()->isActiveWindow());
        QCOMPARE(QApplication::activeWindow(), f);
        QVERIFY(Messages::shownTexts().isEmpty());

        // at the foot of the screen, keys a finger can hit, and none of them takes the focus
        const QRect area = kb()->screen()->availableGeometry();
        QCOMPARE(kb()->frameGeometry().bottom(), area.bottom());
        QVERIFY(area.contains(kb()->frameGeometry()));
        const auto keys = kb()->findChildren<QPushButton*>();
        QCOMPARE(keys.size(), 11 + 1 + 12 + 11 + 1 + 1 + 11 + 3);
        for (QPushButton* b : keys) {
            QVERIFY2(b->width() >= 50 && b->height() >= 50, qPrintable(b->objectName()));
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            QVERIFY2(kb()->rect().contains(b->geometry()), qPrintable(b->objectName()));
            QVERIFY2(!b->text().isEmpty(), qPrintable(b->objectName()));
        }
        for (const char* k : {"Ş", "Ğ", "Ü", "Ö", "Ç", "I", "İ", "1", "0", "Sil", "Enter", "Bosluk", "Buyuk", "Gizle"})
            QVERIFY2(key(QString::fromUtf8(k)), k);
        QCOMPARE(key(QStringLiteral("I"))->text(), QStringLiteral("ı"));
        QCOMPARE(key(QStringLiteral("İ"))->text(), QStringLiteral("i"));

        // the command again hides it; once more shows it; its own key hides it too
        QTest::mouseClick(f->intake->Button1, Qt::LeftButton);
        QVERIFY(!kb()->isVisible());
        QTest::mouseClick(f->intake->Button1, Qt::LeftButton);
        QVERIFY(kb()->isVisible());
        QVERIFY(tap(QStringLiteral("Gizle")));
        QVERIFY(!kb()->isVisible());
    }

    // "KLAVYE" tapped while typing in a box leaves the caret there: the next key types at once.
    void theCommandLeavesTheCaretInTheBox_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("intake name") << "comboMusteriAdi";
        QTest::newRow("intake quantity") << "Edit6";
        QTest::newRow("finance quick add name") << "Edit2";
    }
    void theCommandLeavesTheCaretInTheBox()
    {
        QFETCH(QString, box);
        QWidget* window = f;
        QPushButton* command = f->intake->Button1;
        if (box == QLatin1String("Edit2")) {
            f->sSpeedButton4Click();
            QVERIFY(formAylikOdemeler3);
            window = formAylikOdemeler3;
            command = formAylikOdemeler3->Button8;
        }
        auto* e = window->findChild<QLineEdit*>(box);
        QVERIFY(e);
        focus(e);
        QTest::mouseClick(command, Qt::LeftButton);
        QVERIFY(kb() && kb()->isVisible());
        verifyFocusStaysIn(e);
        QVERIFY(type(QStringLiteral("7")));
        QCOMPARE(e->text(), QStringLiteral("7"));
    }

    void upperCaseKeyFollowsTheTurkishRule()
    {
        OnScreenKeyboard::toggle();
        QVERIFY(tap(QStringLiteral("Buyuk")));
        QVERIFY(kb()->upperCase());
        QVERIFY(key(QStringLiteral("Buyuk"))->isChecked());
        QCOMPARE(key(QStringLiteral("I"))->text(), QStringLiteral("I"));
        QCOMPARE(key(QStringLiteral("İ"))->text(), QStringLiteral("İ"));
        QCOMPARE(key(QStringLiteral("Ş"))->text(), QStringLiteral("Ş"));
        QCOMPARE(key(QStringLiteral("7"))->text(), QStringLiteral("7"));
        QVERIFY(tap(QStringLiteral("Buyuk")));   // latched until pressed again
        QVERIFY(!kb()->upperCase());
        QCOMPARE(key(QStringLiteral("I"))->text(), QStringLiteral("ı"));
    }

    void typesIntoTheIntakeName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("upper case") << QStringLiteral("ŞÜKRÜ IŞIK") << QStringLiteral("ŞÜKRÜ IŞIK");
        // the name box writes upper case by the Turkish rule: ı stays dotless, i keeps its dot
        QTest::newRow("lower case") << QStringLiteral("çağlı ğöz") << QStringLiteral("ÇAĞLI ĞÖZ");
        QTest::newRow("dotted and dotless") << QStringLiteral("iı İI") << QStringLiteral("İI İI");
        QTest::newRow("digits and signs") << QStringLiteral("a-1,2.0") << QStringLiteral("A-1,2.0");
    }
    void typesIntoTheIntakeName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit* box = f->intake->comboMusteriAdi;
        QTest::mouseClick(f->intake->Button1, Qt::LeftButton);   // the real command
        focus(box);
        QVERIFY(type(typed));
        QCOMPARE(box->text(), shown);
        verifyFocusStaysIn(box);
    }

    void backspaceDeletesBeforeTheCaret()
    {
        QLineEdit* box = f->intake->comboMusteriAdi;
        QTest::mouseClick(f->intake->Button1, Qt::LeftButton);
        focus(box);
        QVERIFY(type(QStringLiteral("ŞÜKRÜX")));
        QVERIFY(tap(QStringLiteral("Sil")));
        QCOMPARE(box->text(), QStringLiteral("ŞÜKRÜ"));
        box->setCursorPosition(2);
        QVERIFY(tap(QStringLiteral("Sil")));
        QCOMPARE(box->text(), QStringLiteral("ŞKRÜ"));
        verifyFocusStaysIn(box);
    }

    // Enter is the Enter key of the box: the name search picks the one customer it finds.
    void enterInTheIntakeNamePicksTheCustomer()
    {
        QLineEdit* box = f->intake->comboMusteriAdi;
        QTest::mouseClick(f->intake->Button1, Qt::LeftButton);
        focus(box);
        QVERIFY(type(QStringLiteral("şükrü")));
        QCOMPARE(f->intake->Edit5->text(), QStringLiteral("05"));
        QVERIFY(tap(QStringLiteral("Enter")));
        QCOMPARE(box->text(), QStringLiteral("ŞÜKRÜ IŞIK"));
        QCOMPARE(f->intake->Edit5->text(), QStringLiteral("05321110001"));
        QCOMPARE(f->intake->MusteriNoGizli->text(), QString::number(sukru));
        QVERIFY(!FormCARI_LISTESI);
        QVERIFY(!kb()->isActiveWindow());
    }

    // Two customers match: Enter opens the customer list (a frameless tool window that disables
    // the main window); the keyboard types on into the list's boxes.
    void typesIntoTheCustomerList()
    {
        QLineEdit* box = f->intake->comboMusteriAdi;
        QTest::mouseClick(f->intake->Button1, Qt::LeftButton);
        focus(box);
        QVERIFY(type(QStringLiteral("çağ")));
        QVERIFY(tap(QStringLiteral("Enter")));
        TFormCARI_LISTESI* l = customerList();
        QVERIFY(l);
        QVERIFY(!f->isEnabled());
        QVERIFY(kb()->isEnabled());
        QVERIFY(kb()->isVisible());

        focus(l->Edit1);
        l->Edit1->clear();
        QVERIFY(type(QStringLiteral("çağlı i")));
        QCOMPARE(l->Edit1->text(), QStringLiteral("ÇAĞLI İ"));
        verifyFocusStaysIn(l->Edit1);
        QVERIFY(tap(QStringLiteral("Enter")));
        QVERIFY2(l->dsetMusteriler->commandText().contains(QStringLiteral("'%ÇAĞLI İ%'")), qPrintable(l->dsetMusteriler->commandText()));
        QCOMPARE(l->dsetMusteriler->recordCount(), 1);
        QCOMPARE(l->dsetMusteriler->fieldByName(QStringLiteral("AdiSoyadi")).asString(), QStringLiteral("ÇAĞLI İNCE"));
        QVERIFY(tap(QStringLiteral("Sil")));
        QCOMPARE(l->Edit1->text(), QStringLiteral("ÇAĞLI "));
        verifyFocusStaysIn(l->Edit1);

        // the telephone box of the same window
        focus(l->Edit2);
        QVERIFY(type(QStringLiteral("0532111000")));
        QCOMPARE(l->Edit2->text(), QStringLiteral("0532111000"));
        verifyFocusStaysIn(l->Edit2);

        // the list's own keyboard command hides and shows the same keyboard
        OnScreenKeyboard* before = kb();
        l->Label3Click();
        QVERIFY(!kb()->isVisible());
        l->Label3Click();
        QVERIFY(kb()->isVisible());
        QCOMPARE(kb(), before);
    }

    // The collection window (opened from the finance window): the description keeps lower and
    // upper case as typed; the amount box refuses letters and Enter moves on, as from the keys.
    void typesIntoTheCollectionWindow()
    {
        f->sSpeedButton4Click();
        TformAylikOdemeler3* fin = formAylikOdemeler3;
        QVERIFY(fin);
        QVERIFY(fin->dSetMusteriler->gotoKey(sukru));
        fin->BitBtn2->click();
        TFormTahsilat3* w = FormTahsilat3;
        QVERIFY(w);
        Messages::clearShown();
        QApplication::setActiveWindow(w);
        fin->Button8Click();   // "Klavye" of the finance window
        QVERIFY(kb() && kb()->isVisible());

        focus(w->Aciklama);
        QVERIFY(type(QStringLiteral("Işık İçin ışık için 5")));
        QCOMPARE(w->Aciklama->toPlainText(), QStringLiteral("Işık İçin ışık için 5"));
        verifyFocusStaysIn(w->Aciklama);
        QVERIFY(tap(QStringLiteral("Enter")));   // a new line, as the Enter key gives there
        QVERIFY(tap(QStringLiteral("Sil")));
        QVERIFY(tap(QStringLiteral("Sil")));
        QCOMPARE(w->Aciklama->toPlainText(), QStringLiteral("Işık İçin ışık için "));

        QLineEdit* amount = w->amountBox();
        focus(amount);
        QVERIFY(type(QStringLiteral("12a,5")));
        QCOMPARE(amount->text(), QStringLiteral("12,5"));   // the box's own key rule refused the letter
        verifyFocusStaysIn(amount);
        QVERIFY(tap(QStringLiteral("Enter")));
        QVERIFY(QApplication::focusWidget() != amount);
        QCOMPARE(QApplication::focusWidget()->window(), static_cast<QWidget*>(w));
        QVERIFY(!kb()->isActiveWindow());
        QVERIFY(Messages::shownTexts().isEmpty());
    }

    // A modal message would sit under the keys that stay on top, and takes every click until it
    // is answered: the keyboard steps aside while it is open and comes back after it.
    void stepsAsideForAModalMessage()
    {
        QTest::mouseClick(f->intake->Button1, Qt::LeftButton);
        QVERIFY(kb()->isVisible());
        {
            QMessageBox box(QMessageBox::Question, QStringLiteral("Soru"), QStringLiteral("Emin misiniz?"),
                            QMessageBox::Yes | QMessageBox::No, f);
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            QApplication::setActiveWindow(&box);
            QTRY_VERIFY(!kb()->isVisible());
            QVERIFY(kb()->wanted());
            box.hide();
        }
        QApplication::setActiveWindow(f);
        focus(f->intake->comboMusteriAdi);
        QTRY_VERIFY(kb()->isVisible());
        QVERIFY(type(QStringLiteral("öz")));
        QCOMPARE(f->intake->comboMusteriAdi->text(), QStringLiteral("ÖZ"));
        // hidden by the operator, it stays hidden whatever the windows do
        QVERIFY(tap(QStringLiteral("Gizle")));
        QVERIFY(!kb()->wanted());
        focus(f->intake->Edit5);
        QVERIFY(!kb()->isVisible());
        QTest::mouseClick(f->intake->Button1, Qt::LeftButton);
        QVERIFY(kb()->isVisible());
    }

    // With no box focused in the window being worked in, the keys type nowhere: not into the
    // box focused before, and nothing fails.
    void keysWithNoFocusedBoxTypeNowhere()
    {
        QLineEdit* box = f->intake->comboMusteriAdi;
        OnScreenKeyboard::toggle();
        focus(box);
        QVERIFY(type(QStringLiteral("a")));
        QCOMPARE(box->text(), QStringLiteral("A"));
        box->clearFocus();
        QVERIFY(!QApplication::focusWidget());
        QCOMPARE(QApplication::activeWindow(), f);
        QVERIFY(type(QStringLiteral("aş")));
        QVERIFY(tap(QStringLiteral("Enter")));
        QVERIFY(tap(QStringLiteral("Sil")));
        QCOMPARE(box->text(), QStringLiteral("A"));
        QVERIFY(Messages::shownTexts().isEmpty());
        QVERIFY(!kb()->isActiveWindow());
    }

    // The keyboard over the main window as a picture, for a look (set VELDORAN_KEYBOARD_PNG).
    void picture()
    {
        const QString out = qEnvironmentVariable("VELDORAN_KEYBOARD_PNG");
        if (out.isEmpty()) QSKIP("VELDORAN_KEYBOARD_PNG not set");
        QTest::mouseClick(f->intake->Button1, Qt::LeftButton);
        focus(f->intake->comboMusteriAdi);
        QVERIFY(type(QStringLiteral("şükrü ışık")));
        QVERIFY(tap(QStringLiteral("Buyuk")));
        QImage screen(kb()->screen()->geometry().size(), QImage::Format_RGB32);
        screen.fill(Qt::black);
        QPainter p(&screen);
        p.drawPixmap(f->geometry().topLeft(), f->grab());
        p.drawPixmap(kb()->geometry().topLeft(), kb()->grab());
        p.end();
        QVERIFY(screen.save(out));
        QVERIFY(kb()->grab().save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-keys.png"))));
    }
};

QTEST_MAIN(TestOnScreenKeyboard)
#include "test_onscreenkeyboard.moc"
