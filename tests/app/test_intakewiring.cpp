/*
 * Drives the intake panel inside a freshly built main window, sending synthetic key, clipboard and
 * mouse events to its boxes. init() builds the window at a 1280 px screen width before each test,
 * and cleanup() destroys it and clears the override. The tests check upper-casing with Turkish
 * letters, the character filters of the telephone, quantity and yield boxes for both typing and
 * pasting, the single customer search when leaving the telephone box, focus movement on Tab and
 * Enter, and the save button's refusal of an empty name.
 */
#include "MainWindowHarness.h"
#include "app/MdiForm.h"
#include "data/Session.h"
#include "intake/IntakePanel.h"
#include "data/Dataset.h"
#include "platform/Messages.h"
#include <QClipboard>
#include <QApplication>
#include <QtTest>

// The intake controls reach their handlers: typing, Enter, leaving the telephone box, KAYDET.
// Types text as key events, Turkish letters included (QTest's key clicks take ASCII only).
static void type(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        const QChar up = ch.toUpper();
        // For ASCII, the upper-case code point equals Qt's key code for that letter. For other
        // letters the key stays unknown and the event text carries the character.
        const int key = up.unicode() < 128 ? up.unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

class TestIntakeWiring : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowHarness> h;
    TMdiForm* f = nullptr;

private slots:
    void init()
    {
        // Must be set before the window is built, because the window lays itself out for this
        // width.
        TMdiForm::screenWidthOverride = 1280;
        h = std::make_unique<MainWindowHarness>();
        f = h->unlocked();
        QVERIFY(QTest::qWaitForWindowActive(f));
    }
    void cleanup()
    {
        h.reset();
        TMdiForm::screenWidthOverride = 0;
    }

    void typedNameIsUpperCased()
    {
        f->intake->comboMusteriAdi->setFocus();
        // The expected "ALİ IŞIK" checks that i becomes İ and ı becomes I.
        type(f->intake->comboMusteriAdi, QStringLiteral("ali ışık"));
        QCOMPARE(f->intake->comboMusteriAdi->text(), QStringLiteral("ALİ IŞIK"));
    }

    void keyFiltersDropCharacters_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // The box already holds "05". Only the digits 5, 3, 2 and 1 of the typed text are kept,
        // giving "055321".
        QTest::newRow("telephone digits only") << "Edit5" << QStringLiteral("5a3-2 1") << QStringLiteral("055321");
        // The expected text drops the leading comma into the empty box, the second comma and the
        // letter.
        QTest::newRow("quantity one comma") << "Edit6" << QStringLiteral(",12,5,3x") << QStringLiteral("12,53");
        // The period is dropped and the single comma kept.
        QTest::newRow("yield one comma") << "Edit26" << QStringLiteral("4.8,2") << QStringLiteral("48,2");
    }
    void keyFiltersDropCharacters()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto* e = f->findChild<QLineEdit*>(edit);
        QVERIFY(e);
        e->setFocus();
        // Moves the caret to the end without selecting, so the typed text is appended.
        e->end(false);
        QTest::keyClicks(e, typed);
        QCOMPARE(e->text(), shown);
        QTest::keyClick(e, Qt::Key_Backspace);   // backspace always passes
        QCOMPARE(e->text(), shown.left(shown.size() - 1));
    }

    void typedNoteIsUpperCased()
    {
        f->intake->SiparisNotu->setFocus();
        type(f->intake->SiparisNotu, QStringLiteral("kuru iç fındık"));
        QCOMPARE(f->intake->SiparisNotu->text(), QStringLiteral("KURU İÇ FINDIK"));
        // a correction in the middle keeps the caret where it is
        f->intake->SiparisNotu->setCursorPosition(4);
        type(f->intake->SiparisNotu, QStringLiteral("u"));
        QCOMPARE(f->intake->SiparisNotu->text(), QStringLiteral("KURUU İÇ FINDIK"));
        // Inserting at position 4 leaves the caret just after the new letter, at 5.
        QCOMPARE(f->intake->SiparisNotu->cursorPosition(), 5);
    }

    void pastedTextKeepsTheBoxRules_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        // A paste containing any refused character is rejected whole, so the box keeps "05".
        QTest::newRow("telephone letters refused") << "Edit5" << "05" << "32ABC4567" << "05";
        QTest::newRow("telephone digits taken") << "Edit5" << "05" << "321234567" << "05321234567";
        QTest::newRow("quantity second comma refused") << "Edit6" << "12,5" << ",3" << "12,5";
        QTest::newRow("quantity period refused") << "Edit6" << "" << "1.250" << "";
        QTest::newRow("yield decimal taken") << "Edit26" << "" << "48,25" << "48,25";
    }
    void pastedTextKeepsTheBoxRules()
    {
        QFETCH(QString, edit);
        QFETCH(QString, start);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        auto* e = f->findChild<QLineEdit*>(edit);
        QVERIFY(e);
        e->setText(start);
        e->setFocus();
        e->end(false);
        // Pasting through the clipboard and Ctrl+V runs the paste path rather than the key filter.
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e->text(), shown);
    }

    void leavingTheTelephoneSearchesOnce()
    {
        h.reset();
        // Rebuilds the window over a database seeded with one customer, so a telephone search
        // finds a name.
        h = std::make_unique<MainWindowHarness>([](Database* db) { Rows(db).customer(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567")); });
        f = h->unlocked();
        QVERIFY(QTest::qWaitForWindowActive(f));
        int searches = 0;
        connect(f->session->dsMUSTERILERIM, &Dataset::rowsReset, this, [&] {
            // Resets that leave the view closed are not counted, so one search adds exactly 1.
            if (f->session->dsMUSTERILERIM->isOpen()) ++searches;   // a search closes and opens the view
        });

        // Enter: one search, the pick, the cursor in the quantity box
        f->intake->Edit5->setFocus();
        QTRY_VERIFY(f->intake->Edit5->hasFocus());
        f->intake->Edit5->setText(QStringLiteral("05321234567"));
        QTest::keyClick(f->intake->Edit5, Qt::Key_Return);
        QCOMPARE(searches, 1);
        QCOMPARE(f->intake->comboMusteriAdi->text(), QStringLiteral("ALİ VELİ"));
        QVERIFY(f->intake->Panel28->isVisible());
        QTRY_VERIFY(f->intake->Edit6->hasFocus());

        // Tab out of the box: the same search, once
        f->intake->comboMusteriAdi->clear();
        // Clearing the name and hiding the panel lets the second search show its effect anew.
        f->intake->Panel28->hide();
        f->intake->Edit5->setFocus();
        QTRY_VERIFY(f->intake->Edit5->hasFocus());
        searches = 0;
        QTest::keyClick(f->intake->Edit5, Qt::Key_Tab);
        QCOMPARE(searches, 1);
        QCOMPARE(f->intake->comboMusteriAdi->text(), QStringLiteral("ALİ VELİ"));
    }

    void tabMovesAlongTheIntakeRow()
    {
        f->intake->comboMusteriAdi->setFocus();
        QTRY_VERIFY(f->intake->comboMusteriAdi->hasFocus());
        const QList<QWidget*> order{f->intake->Edit5, f->intake->Edit6, f->intake->Edit26, f->intake->Edit1};
        QWidget* from = f->intake->comboMusteriAdi;
        for (QWidget* to : order) {
            QTest::keyClick(from, Qt::Key_Tab);
            QTRY_VERIFY2(to->hasFocus(), qPrintable(to->objectName()));
            from = to;
        }
        QCOMPARE(f->intake->Edit5->text(), QStringLiteral("05"));   // the filter kept no tab character
    }

    void enterMovesThroughTheNumbers()
    {
        f->intake->Edit6->setFocus();
        QTRY_VERIFY(f->intake->Edit6->hasFocus());
        QTest::keyClick(f->intake->Edit6, Qt::Key_Return);
        QTRY_VERIFY(f->intake->Edit26->hasFocus());
        QTest::keyClick(f->intake->Edit26, Qt::Key_Enter);   // the keypad's Enter too
        QTRY_VERIFY(f->intake->Edit1->hasFocus());
    }

    void saveButtonRunsTheSave()
    {
        // With no customer name, the save is refused with this message and the button stays
        // usable.
        QTest::mouseClick(f->intake->Button3, Qt::LeftButton);
        QCOMPARE(Messages::lastText(), QStringLiteral("Müşteri Adı Boş Olamaz."));
        QVERIFY(f->intake->Button3->isEnabled());
    }
};

QTEST_MAIN(TestIntakeWiring)
#include "test_intakewiring.moc"
