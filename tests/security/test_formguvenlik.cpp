/*
 * Tests the keypad lock TFormGUVENLIK that showKeypadLock opens over the main window: the layout
 * and rounded masks of its twelve keys, the workplace name it shows, and how a typed digit
 * password is checked against the Kullanicilar table, where passwords are stored as MD5 hex
 * digests. Each test builds a fresh SecurityHarness, seeding the database through a callback when
 * needed, opens the lock and drives it by clicking keys BitBtn1 to BitBtn12 or by key presses.
 * Unlocking re-enables the main window and deletes the lock; a wrong or missing password keeps it.
 * Quitting or closing calls TFormGUVENLIK::endProgram, which init replaces with a counter.
 */
#include "SecurityHarness.h"
#include "data/Dataset.h"
#include <QtTest>

class TestFormGuvenlik : public QObject {
    Q_OBJECT
private:
    // How many times endProgram ran in the current test; reset by init.
    int m_endCalls = 0;

    static void press(TFormGUVENLIK* lock, const QString& digits)
    {
        for (QChar d : digits) {
            const int n = d.digitValue();
            // Keys are named after their digit, except 0, which is BitBtn10; a missing key fails
            // the test.
            auto* key = lock->findChild<QPushButton*>(QStringLiteral("BitBtn%1").arg(n == 0 ? 10 : n));
            QVERIFY(key);
            QTest::mouseClick(key, Qt::LeftButton);
        }
    }
    static void enter(TFormGUVENLIK* lock)
    {
        // BitBtn11 is the enter key.
        QTest::mouseClick(lock->findChild<QPushButton*>(QStringLiteral("BitBtn11")), Qt::LeftButton);
    }
    static void addUser(Database* db, const QString& name, const QString& digest)
    {
        // The placeholders bind the name and the digest in that order.
        db->exec(QStringLiteral("INSERT INTO Kullanicilar (KullaniciAdi, Sifre) VALUES (?, ?)"), {name, digest});
    }

private slots:
    void init()
    {
        m_endCalls = 0;
        // The hook counts calls instead of ending the program; the lambda captures this test
        // object.
        TFormGUVENLIK::endProgram = [this] { ++m_endCalls; };
    }

    void opensLockedOverDisabledMainWindow()
    {
        SecurityHarness h;
        showKeypadLock(h.main->session, h.main.get());
        QVERIFY(FormGUVENLIK);
        QVERIFY(FormGUVENLIK->isVisible());
        // While locked the main window is disabled and the lock, frameless, on top and without a
        // parent, stays enabled.
        QVERIFY(!h.main->isEnabled());
        QVERIFY(FormGUVENLIK->isEnabled());
        QVERIFY(FormGUVENLIK->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(FormGUVENLIK->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(FormGUVENLIK->parentWidget() == nullptr);
        // the typed password is never on screen
        QVERIFY(!FormGUVENLIK->tsifre->isVisible());
        QCOMPARE(FormGUVENLIK->tsifre->echoMode(), QLineEdit::Password);
        QVERIFY(FormGUVENLIK->Label1->text().contains(QLatin1String(kFactoryPassword)));
    }

    void keypadLayout()
    {
        SecurityHarness h;
        showKeypadLock(h.main->session, h.main.get());
        TFormGUVENLIK* lock = FormGUVENLIK;
        // Captions in BitBtn1 to BitBtn12 order.
        const QStringList captions = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
                                      QString::fromUtf8("SİSTEME\nGİR"), QString::fromUtf8("VAZGEÇ")};
        // row and column of each key: 1 2 3 / 4 5 6 / 7 8 9 / VAZGEÇ 0 SİSTEME GİR
        const int rows[12] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
        // In the last row BitBtn10 (0) is in column 1, BitBtn11 (enter) in column 2 and BitBtn12
        // (quit) in column 0.
        const int cols[12] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 1, 2, 0};
        const QRect first = lock->BitBtn1->geometry();
        for (int i = 0; i < 12; ++i) {
            auto* key = lock->findChild<QPushButton*>(QStringLiteral("BitBtn%1").arg(i + 1));
            QVERIFY(key);
            QCOMPARE(key->text(), captions[i]);
            QCOMPARE(key->width(), key->height());
            QVERIFY(key->width() >= 80);   // finger-sized
            // Column step from key 2 and row step from key 4, both measured from key 1; key 12
            // must then sit at first.x and first.y + 3 steps.
            const int stepX = lock->BitBtn2->x() - first.x();
            const int stepY = lock->BitBtn4->y() - first.y();
            QCOMPARE(key->x(), first.x() + cols[i] * stepX);
            QCOMPARE(key->y(), first.y() + rows[i] * stepY);
            // rounded region from (2,2) to (w-2,h-2) with 15x15 corners
            const QRegion mask = key->mask();
            const int w = key->width(), hh = key->height();
            // Inside at 2 pixels from an edge, outside at 1 and at w-2 or h-2, so the region spans
            // 2 to w-3; the corner point (2,2) is cut by the rounding while (9,9) is inside.
            QVERIFY(mask.contains(QPoint(w / 2, hh / 2)));
            QVERIFY(mask.contains(QPoint(w / 2, 2)));
            QVERIFY(mask.contains(QPoint(2, hh / 2)));
            QVERIFY(!mask.contains(QPoint(w / 2, 1)));
            QVERIFY(!mask.contains(QPoint(1, hh / 2)));
            QVERIFY(!mask.contains(QPoint(w - 2, hh / 2)));
            QVERIFY(!mask.contains(QPoint(w / 2, hh - 2)));
            QVERIFY(!mask.contains(QPoint(2, 2)));          // cut by the corner ellipse
            QVERIFY(!mask.contains(QPoint(w - 3, hh - 3)));
            QVERIFY(mask.contains(QPoint(9, 9)));
        }
    }

    void showsWorkplaceName()
    {
        // The seed renames workplace 1 before the lock opens.
        SecurityHarness h([](Database* db) {
            db->exec(QStringLiteral("UPDATE Ureticiler SET UreticiAdi = ? WHERE UreticiNo = 1"),
                     {QString::fromUtf8("ÇAKIR FINDIK")});
        });
        showKeypadLock(h.main->session, h.main.get());
        QCOMPARE(FormGUVENLIK->sLabelFX2->text(), QString::fromUtf8("ÇAKIR FINDIK"));
    }

    void closedProfileViewKeepsDesignText()
    {
        SecurityHarness h;
        // With the profile view closed, no name can be read, so the label keeps its design text.
        h.main->session->tableUreticiler->close();
        showKeypadLock(h.main->session, h.main.get());
        QCOMPARE(FormGUVENLIK->sLabelFX2->text(), QStringLiteral("ZEMRA"));
    }

    void enterWithNothingTypedDoesNotConsultTable()
    {
        SecurityHarness h;
        Dataset* users = h.main->session->tableKullanicilar;
        // A filter set beforehand, which an empty enter must leave untouched.
        users->setFilter(QStringLiteral("[no]=999"));
        users->setFiltered(true);
        showKeypadLock(h.main->session, h.main.get());
        enter(FormGUVENLIK);
        // Exactly one message, and the lock stays up.
        QCOMPARE(Messages::shownTexts(), QStringList{QString::fromUtf8("Lütfen Önce Şifreyi Giriniz.")});
        QCOMPARE(users->filter(), QStringLiteral("[no]=999"));
        QVERIFY(users->filtered());
        QVERIFY(FormGUVENLIK && FormGUVENLIK->isVisible());
        QVERIFY(!h.main->isEnabled());
    }

    void wrongPasswordStartsAfresh()
    {
        SecurityHarness h;
        showKeypadLock(h.main->session, h.main.get());
        QPointer<TFormGUVENLIK> lock = FormGUVENLIK;
        // A wrong digit, after which the field is cleared so the next "1" is checked on its own.
        press(lock, QStringLiteral("2"));
        enter(lock);
        QCOMPARE(Messages::shownTexts(), QStringList{QString::fromUtf8("Şifreniz doğru değildir.")});
        QVERIFY(lock->tsifre->text().isEmpty());
        QVERIFY(lock->isVisible());
        QVERIFY(!h.main->isEnabled());
        // "1" alone is right; "21" would not be
        press(lock, QStringLiteral("1"));
        enter(lock);
        // Still one message: the right password adds none.
        QCOMPARE(Messages::shownTexts().size(), 1);
        QVERIFY(h.main->isEnabled());
        // Runs pending deletions so the lock's destruction shows through the QPointer.
        SecurityHarness::flushDeletes();
        QVERIFY(lock.isNull());
        QCOMPARE(m_endCalls, 0);
    }

    void anyUserRowUnlocks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        // Row 1 is the default user, whose password is "1"; the zeros row exercises the 0 key,
        // BitBtn10.
        QTest::newRow("row 1 by keys") << QStringLiteral("1") << QStringLiteral("keys");
        QTest::newRow("row 2 by keys") << QStringLiteral("4321") << QStringLiteral("keys");
        QTest::newRow("row 2 by keyboard") << QStringLiteral("4321") << QStringLiteral("keyboard");
        QTest::newRow("row 2 by number pad") << QStringLiteral("4321") << QStringLiteral("keypad");
        QTest::newRow("row 3 with zeros") << QStringLiteral("900") << QStringLiteral("keys");
    }
    void anyUserRowUnlocks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        SecurityHarness h([](Database* db) {
            addUser(db, QStringLiteral("ikinci"), SecurityHarness::md5(QStringLiteral("4321")));
            addUser(db, QStringLiteral("üçüncü"), SecurityHarness::md5(QStringLiteral("900")));
        });
        showKeypadLock(h.main->session, h.main.get());
        QPointer<TFormGUVENLIK> lock = FormGUVENLIK;
        if (how == QLatin1String("keys")) {
            press(lock, typed);
            enter(lock);
        } else {
            // Keyboard rows send Qt::Key_0 plus the digit; the number-pad row adds KeypadModifier
            // and ends with Enter instead of Return.
            const Qt::KeyboardModifiers mod = how == QLatin1String("keypad") ? Qt::KeypadModifier : Qt::NoModifier;
            for (QChar d : typed)
                QTest::keyClick(lock.data(), Qt::Key(Qt::Key_0 + d.digitValue()), mod);
            QTest::keyClick(lock.data(), how == QLatin1String("keypad") ? Qt::Key_Enter : Qt::Key_Return, mod);
        }
        QVERIFY(Messages::shownTexts().isEmpty());
        QVERIFY(h.main->isEnabled());
        SecurityHarness::flushDeletes();
        QVERIFY(lock.isNull());
        // no narrowing by the password digest is left behind on the users view
        QVERIFY(!h.main->session->tableKullanicilar->filtered());
        QCOMPARE(h.main->session->tableKullanicilar->filter(), QString());
        QCOMPARE(m_endCalls, 0);
    }

    void anotherRowsPasswordPlusDigitFails()
    {
        SecurityHarness h([](Database* db) {
            addUser(db, QStringLiteral("ikinci"), SecurityHarness::md5(QStringLiteral("4321")));
        });
        showKeypadLock(h.main->session, h.main.get());
        // The stored password "4321" followed by one more digit must not match.
        press(FormGUVENLIK, QStringLiteral("43215"));
        enter(FormGUVENLIK);
        QCOMPARE(Messages::lastText(), QString::fromUtf8("Şifreniz doğru değildir."));
        QVERIFY(!h.main->isEnabled());
    }

    void emptyUsersTableKeepsLockSilently()
    {
        // With no users, even "1" neither unlocks nor shows a message.
        SecurityHarness h([](Database* db) { db->exec(QStringLiteral("DELETE FROM Kullanicilar")); });
        Dataset* users = h.main->session->tableKullanicilar;
        users->setFilter(QStringLiteral("[no]=1"));
        users->setFiltered(true);
        showKeypadLock(h.main->session, h.main.get());
        press(FormGUVENLIK, QStringLiteral("1"));
        enter(FormGUVENLIK);
        QVERIFY(Messages::shownTexts().isEmpty());
        QVERIFY(FormGUVENLIK && FormGUVENLIK->isVisible());
        QVERIFY(!h.main->isEnabled());
        // the check leaves the view as it found it: no digest filter is set
        QVERIFY(users->filtered());
        QCOMPARE(users->filter(), QStringLiteral("[no]=1"));
    }

    void quitKeyEndsProgram()
    {
        SecurityHarness h;
        showKeypadLock(h.main->session, h.main.get());
        // BitBtn12 is the quit key; the main window stays disabled.
        QTest::mouseClick(FormGUVENLIK->BitBtn12, Qt::LeftButton);
        QCOMPARE(m_endCalls, 1);
        QVERIFY(!h.main->isEnabled());
    }

    void closingWhileLockedEndsProgram()
    {
        SecurityHarness h;
        showKeypadLock(h.main->session, h.main.get());
        // Closing the lock counts as quitting.
        FormGUVENLIK->close();
        QCOMPARE(m_endCalls, 1);
    }

    void otherKeysTypeNothing()
    {
        SecurityHarness h;
        showKeypadLock(h.main->session, h.main.get());
        // Letters, minus, asterisk and backspace type nothing into the hidden field, so Return
        // then acts as if nothing was typed.
        QTest::keyClicks(FormGUVENLIK.data(), QStringLiteral("a-*"));
        QTest::keyClick(FormGUVENLIK.data(), Qt::Key_Backspace);
        QVERIFY(FormGUVENLIK->tsifre->text().isEmpty());
        QTest::keyClick(FormGUVENLIK.data(), Qt::Key_Return);
        QCOMPARE(Messages::lastText(), QString::fromUtf8("Lütfen Önce Şifreyi Giriniz."));
    }
};

QTEST_MAIN(TestFormGuvenlik)
#include "test_formguvenlik.moc"
