#include "SecurityHarness.h"
#include "data/Dataset.h"
#include "platform/Clock.h"
#include "security/MD5.h"
#include <QtTest>

class TestFormSifreDegisimi : public QObject {
    Q_OBJECT
private:
    static QString storedDigest(TMdiForm* main, int no)
    {
        return main->session->baglanti->scalar(QStringLiteral("SELECT Sifre FROM Kullanicilar WHERE no = ?"), {no}).toString();
    }

private slots:
    void cleanup() { TMdiForm::screenWidthOverride = 0; }

    void opensOverDisabledMainWindow()
    {
        SecurityHarness h;
        openPasswordWindow(h.main->session, h.main.get());
        QVERIFY(formSifreDegisimi);
        QCOMPARE(formSifreDegisimi->windowTitle(), QString::fromUtf8("GÜVENLİK - KULLANICI"));
        QVERIFY(!h.main->isEnabled());
        QVERIFY(!(formSifreDegisimi->windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(formSifreDegisimi->windowFlags() & Qt::WindowStaysOnTopHint);
        for (const char* name : {"tsifre", "ysifrem", "ysifred"}) {
            auto* e = formSifreDegisimi->findChild<QLineEdit*>(QLatin1String(name));
            QVERIFY(e);
            QCOMPARE(e->echoMode(), QLineEdit::Password);
        }
        QCOMPARE(formSifreDegisimi->BitBtn4->text(), QStringLiteral("Klavye"));
        QCOMPARE(formSifreDegisimi->BitBtn2->text(), QStringLiteral("Kapat"));
        QCOMPARE(formSifreDegisimi->BitBtn1->text(), QStringLiteral("Tamam"));
        QVERIFY(formSifreDegisimi->BitBtn1->isDefault());
        QVERIFY(formSifreDegisimi->Label4->text().contains(QLatin1String(kFactoryPassword)));
        // reading row 1 leaves no narrowing behind on the shared users view
        QVERIFY(!h.main->session->tableKullanicilar->filtered());
    }

    void buttonGapFollowsScreenWidth_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("gap");   // round(W * 0.99 / 100)
        QTest::newRow("1024") << 1024 << 10;
        QTest::newRow("1177") << 1177 << 12;
        QTest::newRow("1280") << 1280 << 13;
        QTest::newRow("1920") << 1920 << 19;
    }
    void buttonGapFollowsScreenWidth()
    {
        QFETCH(int, screen);
        QFETCH(int, gap);
        TMdiForm::screenWidthOverride = screen;
        SecurityHarness h;
        openPasswordWindow(h.main->session, h.main.get());
        const auto* w = formSifreDegisimi.data();
        QCOMPARE(w->BitBtn2->x(), w->BitBtn4->x() + w->BitBtn4->width() + gap);
        QCOMPARE(w->BitBtn1->x(), w->BitBtn2->x() + w->BitBtn2->width() + gap);
        QCOMPARE(w->BitBtn1->y(), w->BitBtn4->y());
        QVERIFY(w->BitBtn1->x() + w->BitBtn1->width() <= w->width());
    }

    void scalesWithScreenWidth()
    {
        TMdiForm::screenWidthOverride = 1177;
        int designWidth = 0, designFont = 0;
        {
            SecurityHarness h;
            openPasswordWindow(h.main->session, h.main.get());
            designWidth = formSifreDegisimi->tsifre->width();
            designFont = formSifreDegisimi->tsifre->font().pixelSize() > 0
                             ? formSifreDegisimi->tsifre->font().pixelSize()
                             : qRound(formSifreDegisimi->tsifre->font().pointSizeF());
        }
        TMdiForm::screenWidthOverride = 2354;
        SecurityHarness h;
        openPasswordWindow(h.main->session, h.main.get());
        QVERIFY(qAbs(formSifreDegisimi->tsifre->width() - 2 * designWidth) <= 2);
        const int font = formSifreDegisimi->tsifre->font().pixelSize() > 0
                             ? formSifreDegisimi->tsifre->font().pixelSize()
                             : qRound(formSifreDegisimi->tsifre->font().pointSizeF());
        QVERIFY(font > designFont);
    }

    void checksComeInOrder_data()
    {
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");   // empty: focus not moved
        const QString differ = QString::fromUtf8("Girdiğiniz Şifreler Farklı. Lütfen Kontrol Edin !");
        const QString noOld = QString::fromUtf8("Lütfen Eski Şifreyi Giriniz.");
        const QString noNew = QString::fromUtf8("Lütfen Yeni Şifreyi Giriniz.");
        const QString wrongOld = QString::fromUtf8("Eski Sifrenizi Yanlış Girdiniz. Lütfen Kontrol Edin !");
        QTest::newRow("differing before empty old") << "" << "55" << "56" << differ << "ysifred";
        QTest::newRow("differing with right old") << "1" << "55" << "" << differ << "ysifred";
        QTest::newRow("all empty") << "" << "" << "" << noOld << "";
        QTest::newRow("empty old") << "" << "55" << "55" << noOld << "";
        QTest::newRow("empty new with wrong old") << "9" << "" << "" << noNew << "";
        QTest::newRow("wrong old") << "2" << "55" << "55" << wrongOld << "tsifre";
        QTest::newRow("old is digest text") << SecurityHarness::md5("1") << "55" << "55" << wrongOld << "tsifre";
        QTest::newRow("old with trailing blank") << "1 " << "55" << "55" << wrongOld << "tsifre";
    }
    void checksComeInOrder()
    {
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        SecurityHarness h;
        const QString before = storedDigest(h.main.get(), 1);
        openPasswordWindow(h.main->session, h.main.get());
        QPointer<TformSifreDegisimi> w = formSifreDegisimi;
        w->tsifre->setText(oldPw);
        w->ysifrem->setText(newPw);
        w->ysifred->setText(confirm);
        w->ysifrem->setFocus();   // where the operator was typing; no check moves focus there
        w->BitBtn1Click();
        QCOMPARE(Messages::shownTexts(), QStringList{message});
        QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(),
                 focus.isEmpty() ? QStringLiteral("ysifrem") : focus);
        QCOMPARE(storedDigest(h.main.get(), 1), before);
        QVERIFY(w && w->isVisible());
        QVERIFY(!h.main->isEnabled());
    }

    void successfulChangeStoresDigestAndTime()
    {
        SecurityHarness h([](Database* db) {
            db->exec(QStringLiteral("INSERT INTO Kullanicilar (KullaniciAdi, Sifre) VALUES ('ikinci', ?)"),
                     {SecurityHarness::md5(QStringLiteral("777"))});
        });
        openPasswordWindow(h.main->session, h.main.get());
        QPointer<TformSifreDegisimi> w = formSifreDegisimi;
        w->tsifre->setText(QStringLiteral("1"));
        w->ysifrem->setText(QStringLiteral("2468"));
        w->ysifred->setText(QStringLiteral("2468"));
        QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
        QCOMPARE(Messages::shownTexts(), QStringList{QString::fromUtf8("Güvenlik Bilgileri Güncellenmiştir.")});
        QCOMPARE(storedDigest(h.main.get(), 1), SecurityHarness::md5(QStringLiteral("2468")));
        QCOMPARE(storedDigest(h.main.get(), 2), SecurityHarness::md5(QStringLiteral("777")));
        Dataset* users = h.main->session->tableKullanicilar;
        QVERIFY(!users->filtered());
        QVERIFY(users->locate(QStringLiteral("no"), {1}));
        QCOMPARE(users->fieldByName(QStringLiteral("OlusturmaTarih")).asDateTime(), TestEnv::fixedNow());
        QVERIFY(h.main->isEnabled());
        SecurityHarness::flushDeletes();
        QVERIFY(w.isNull());

        // the new password opens the lock, the old one no longer does
        TFormGUVENLIK::endProgram = [] {};
        showKeypadLock(h.main->session, h.main.get());
        FormGUVENLIK->tsifre->setText(QStringLiteral("1"));
        FormGUVENLIK->BitBtn11Click();
        QCOMPARE(Messages::lastText(), QString::fromUtf8("Şifreniz doğru değildir."));
        for (const char* key : {"BitBtn2", "BitBtn4", "BitBtn6", "BitBtn8"})
            QTest::mouseClick(FormGUVENLIK->findChild<QPushButton*>(QLatin1String(key)), Qt::LeftButton);
        FormGUVENLIK->BitBtn11Click();
        QVERIFY(h.main->isEnabled());
    }

    void textPasswordUsesDigestRule()
    {
        SecurityHarness h;
        openPasswordWindow(h.main->session, h.main.get());
        const QString pw = QString::fromUtf8("şğı");
        formSifreDegisimi->tsifre->setText(QStringLiteral("1"));
        formSifreDegisimi->ysifrem->setText(pw);
        formSifreDegisimi->ysifred->setText(pw);
        formSifreDegisimi->BitBtn1Click();
        const QString stored = storedDigest(h.main.get(), 1);
        QCOMPARE(stored, MD5Hex(pw));
        QVERIFY(stored != QString::fromLatin1(QCryptographicHash::hash(pw.toUtf8(), QCryptographicHash::Md5).toHex()));
    }

    void enterKeyPressesTamam()
    {
        SecurityHarness h;
        openPasswordWindow(h.main->session, h.main.get());
        QPointer<TformSifreDegisimi> w = formSifreDegisimi;
        QTest::keyClicks(w->tsifre, QStringLiteral("1"));
        QTest::keyClicks(w->ysifrem, QStringLiteral("3579"));
        QTest::keyClicks(w->ysifred, QStringLiteral("3579"));
        QTest::keyClick(w->ysifred, Qt::Key_Return);
        QCOMPARE(storedDigest(h.main.get(), 1), SecurityHarness::md5(QStringLiteral("3579")));
        QCOMPARE(Messages::shownTexts().size(), 1);
    }

    void closeButtonChangesNothing()
    {
        SecurityHarness h;
        const QString before = storedDigest(h.main.get(), 1);
        openPasswordWindow(h.main->session, h.main.get());
        QPointer<TformSifreDegisimi> w = formSifreDegisimi;
        w->tsifre->setText(QStringLiteral("1"));
        w->ysifrem->setText(QStringLiteral("22"));
        w->ysifred->setText(QStringLiteral("22"));
        QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
        QVERIFY(h.main->isEnabled());
        SecurityHarness::flushDeletes();
        QVERIFY(w.isNull());
        QCOMPARE(storedDigest(h.main.get(), 1), before);
        QVERIFY(Messages::shownTexts().isEmpty());
    }
};

QTEST_MAIN(TestFormSifreDegisimi)
#include "test_formsifredegisimi.moc"
