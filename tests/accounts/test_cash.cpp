/*
 * Drives the collection and payment windows through the finance window and checks what they store.
 * Each test function, and each data row, gets a fresh AccountsHarness from init; customerAt makes
 * a customer with one purchase and selects them, collection or payment opens the cash window, fill
 * types into it, and the save click posts. Checks read Finans, cariHareketleri and the customer's
 * balance directly, compare the whole database dump before and after a refused or failing save,
 * and count messages through Messages, whose answers are queued before a question is asked.
 */
#include "AccountsHarness.h"
#include "data/Ledger.h"
#include "data/Settings.h"
#include "platform/DataGrid.h"
#include <QClipboard>
#include <QtTest>

class TestCash : public QObject {
    Q_OBJECT
    std::unique_ptr<AccountsHarness> h;
    // -1 until customerAt has stored a customer.
    qint64 cust = -1;

    QVariant val(const QString& sql, const QVariantList& p = {}) { return h->db->scalar(sql, p); }
    qint64 units(const QString& sql, const QVariantList& p = {}) { return val(sql, p).toLongLong(); }

    // A customer whose balance is `balance`, made of one purchase (the ledger agrees with it).
    void customerAt(const char* purchase)
    {
        // With no balance text, the balance comes only from the purchase added next.
        cust = h->addCustomer(QStringLiteral("AHMET YILMAZ"), QStringLiteral("05320000001"));
        h->addPurchase(cust, purchase);
        h->open();
        QVERIFY(h->select(cust));
    }
    TFormTahsilat3* collection()
    {
        // BitBtn2 on the finance window opens the collection window; the messages shown while it
        // opens are cleared so checks count only what the save shows.
        h->fin->BitBtn2->click();
        Messages::clearShown();
        return FormTahsilat3;
    }
    TFormOdeme3* payment()
    {
        // BitBtn3 opens the payment window the same way.
        h->fin->BitBtn3->click();
        Messages::clearShown();
        return FormOdeme3;
    }
    void fill(TCashWindow* w, const QString& amount, const QString& type, const QString& note, const QString& discount = QString())
    {
        w->amountBox()->setText(amount);
        // Only the collection window has a discount box; the payment window's is null, so its
        // discount is skipped.
        if (w->discountBox()) w->discountBox()->setText(discount);
        w->TahsilatTipi->setCurrentIndex(w->TahsilatTipi->findText(type));   // the list only
        // setText and setPlainText bypass the key filters, so tests can put in text the keyboard
        // could not type.
        w->Aciklama->setPlainText(note);
    }
    // Opens the statement and the edit window of its movement of that kind.
    TCashWindow* editWindow(const QString& kind)
    {
        // BitBtn6 opens the statement. The loop leaves the cursor on the first movement of that
        // kind, or past the end if there is none.
        h->fin->BitBtn6->click();
        TFormCariHesapEkstresi3* s = FormCariHesapEkstresi3;
        Dataset& mv = *s->tableCariHareketleri;
        for (mv.first(); !mv.eof(); mv.next())
            if (mv[QStringLiteral("HareketTipi")].asString() == kind) break;
        // Messages shown by the double-click stay recorded, so a test can read the message of the
        // edit window opening.
        Messages::clearShown();
        s->DBGrid1DblClick();
        if (kind == QLatin1String("Tahsilat")) return FormTahsilat3.data();
        return FormOdeme3.data();
    }

private slots:
    // Qt calls init before and cleanup after each test function and each of its data rows, so no
    // test sees another's rows or windows.
    void init() { h = std::make_unique<AccountsHarness>(); }
    void cleanup() { h.reset(); }

    void workedPostings_data()
    {
        QTest::addColumn<bool>("isCollection");
        QTest::addColumn<QString>("purchase");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("balanceAfter");
        QTest::addColumn<QString>("ledgerAmount");
        QTest::addColumn<QString>("ledgerBakiye");
        QTest::addColumn<QString>("storedNote");
        // Columns in order: window, purchase, typed amount, discount, note, balance after, ledger
        // amount, ledger Bakiye, stored note. The discount rows show the ledger amount as amount
        // plus discount, for example 100 + 10 = 110 and -500 − 110 = -610. An empty note still
        // gets the discount prefix with its trailing space.
        QTest::newRow("collection 100 on -500") << true << "500" << "100" << "" << "" << "-600" << "100" << "-600" << "";
        QTest::newRow("with discount 10 and peşin") << true << "500" << "100" << "10" << "peşin" << "-610" << "110" << "-610"
                                                    << "İndirim:10,00TL peşin";
        // The quote, percent, underscore and brackets must be stored as typed.
        QTest::newRow("payment 250 on -600") << false << "600" << "250" << "" << "O'NEIL %_[x]" << "-350" << "250" << "-350" << "O'NEIL %_[x]";
        QTest::newRow("collection 12,5 exact") << true << "500" << "12,5" << "0,25" << "" << "-512,75" << "12,75" << "-512,75"
                                               << "İndirim:0,25TL ";
    }
    void workedPostings()
    {
        QFETCH(bool, isCollection);
        QFETCH(QString, purchase);
        QFETCH(QString, amount);
        QFETCH(QString, discount);
        QFETCH(QString, note);
        QFETCH(QString, balanceAfter);
        QFETCH(QString, ledgerAmount);
        QFETCH(QString, ledgerBakiye);
        QFETCH(QString, storedNote);
        // The QByteArray temporary lives until customerAt returns, so the pointer stays valid for
        // the call.
        customerAt(purchase.toUtf8().constData());
        TCashWindow* w = isCollection ? static_cast<TCashWindow*>(collection()) : payment();
        QVERIFY(w);
        QCOMPARE(w->Label5->text(), QStringLiteral("AHMET YILMAZ"));
        // The window shows the balance before posting, which is minus the purchase.
        QCOMPARE(w->Label6->text(), QStringLiteral("-") + purchase);
        fill(w, amount, isCollection ? QStringLiteral("Nakit") : QStringLiteral("Çek"), note, discount);
        // Answers the one question the save asks, the receipt question, with no.
        Messages::queueAnswer(false);
        w->saveButton()->click();
        AccountsHarness::flush();
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(Messages::shown().first().kind, Messages::Kind::Question);
        QCOMPARE(Messages::shown().first().caption, isCollection ? QStringLiteral("TAHSİLAT - PARA ALDIM") : QStringLiteral("ÖDEME - PARA VERDİM"));
        // After the save and flush, the cash window is gone and the finance window is enabled
        // again.
        QVERIFY(isCollection ? !FormTahsilat3 : !FormOdeme3);
        QVERIFY(h->fin->isEnabled());

        QCOMPARE(h->balance(cust), Money::parse(balanceAfter).units());
        const qint64 finansNo = units(QStringLiteral("SELECT max(FinansNo) FROM Finans"));
        const QString fin = QStringLiteral(" FROM Finans WHERE FinansNo=%1").arg(finansNo);
        const qint64 a = Money::parse(amount).units();
        // Finans.bakiye keeps the balance from before the posting, not the one after.
        QCOMPARE(units(QStringLiteral("SELECT bakiye") + fin), -Money::parse(purchase).units());
        QCOMPARE(val(QStringLiteral("SELECT Aciklama") + fin).toString(), storedNote);
        QCOMPARE(units(QStringLiteral("SELECT deger") + fin), 1);
        // Date and time come from the fixture's clock.
        QCOMPARE(val(QStringLiteral("SELECT Tarih") + fin).toString(), QStringLiteral("2026-12-12 00:00:00"));
        QCOMPARE(val(QStringLiteral("SELECT saat") + fin).toString(), QStringLiteral("2026-12-12 10:00:00"));
        if (isCollection) {
            QCOMPARE(units(QStringLiteral("SELECT TahsilatMiktari") + fin), a);
            QCOMPARE(units(QStringLiteral("SELECT indirim") + fin), discount.isEmpty() ? 0 : Money::parse(discount).units());
            QVERIFY(val(QStringLiteral("SELECT OdemeMiktari") + fin).isNull());
        } else {
            QCOMPARE(units(QStringLiteral("SELECT OdemeMiktari") + fin), a);
            QVERIFY(val(QStringLiteral("SELECT indirim") + fin).isNull());
        }
        const QString led = QStringLiteral(" FROM cariHareketleri WHERE HareketTipi<>'FINDIK ALIMI'");
        QCOMPARE(units(QStringLiteral("SELECT count(*)") + led), 1);
        QCOMPARE(val(QStringLiteral("SELECT SatisNo") + led).toString(), QString::number(finansNo));
        QCOMPARE(val(QStringLiteral("SELECT HareketTipi") + led).toString(), isCollection ? QStringLiteral("Tahsilat") : QStringLiteral("Ödeme"));
        // A collection fills Alacak and a payment fills Borc; the other column stays null.
        QCOMPARE(units(QStringLiteral("SELECT %1").arg(isCollection ? "Alacak" : "Borc") + led), Money::parse(ledgerAmount).units());
        QVERIFY(val(QStringLiteral("SELECT %1").arg(isCollection ? "Borc" : "Alacak") + led).isNull());
        QCOMPARE(units(QStringLiteral("SELECT Bakiye") + led), Money::parse(ledgerBakiye).units());
        QCOMPARE(val(QStringLiteral("SELECT Aciklama") + led).toString(), storedNote);
        QCOMPARE(val(QStringLiteral("SELECT MusteriNo") + led).toString(), QString::number(cust));
        // The stored balance must equal the sum of the movements.
        QCOMPARE(h->ledgerEffect(cust), h->balance(cust));
        // the finance window shows the new balance and movement
        QCOMPARE(h->fin->lBorc->text(), Money::parse(balanceAfter).text());
        // Two rows: the purchase and the new movement.
        QCOMPARE(h->fin->tableCariHareketleri->recordCount(), 2);
    }

    void ledgerCarriesTheNumberOfItsOwnFinansRow()
    {
        customerAt("500");
        // a Finans row stored later by someone else must not be taken for ours
        h->db->exec(QStringLiteral("INSERT INTO Finans (FinansNo, MusteriNo, TahsilatMiktari) VALUES (500, 99, 1)"));
        h->db->exec(QStringLiteral("DELETE FROM Finans WHERE FinansNo=500"));
        TFormTahsilat3* w = collection();
        fill(w, QStringLiteral("5"), QStringLiteral("Nakit"), QString());
        Messages::queueAnswer(false);   // no receipt
        w->kaydet->click();
        const qint64 no = units(QStringLiteral("SELECT FinansNo FROM Finans WHERE MusteriNo=?"), {cust});
        QCOMPARE(no, 501);
        // The ledger row must carry 501, the number its own Finans row took.
        QCOMPARE(val(QStringLiteral("SELECT SatisNo FROM cariHareketleri WHERE HareketTipi='Tahsilat'")).toString(), QStringLiteral("501"));
    }

    void printedReceipt()
    {
        customerAt("500");
        // The receipt goes to the printer named by this setting.
        Settings::write(QStringLiteral("FisYazicisi"), QStringLiteral("KASA YAZICISI"));
        TFormTahsilat3* w = collection();
        fill(w, QStringLiteral("100"), QStringLiteral("Nakit"), QStringLiteral("peşin"), QStringLiteral("10"));
        // Yes to the receipt question, so exactly one print is recorded.
        Messages::queueAnswer(true);
        w->kaydet->click();
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Print), 1);
        const auto rec = ReportOutput::last();
        QCOMPARE(rec.report, QStringLiteral("frxTAHSILAT"));
        QCOMPARE(rec.printer, QStringLiteral("KASA YAZICISI"));
        QCOMPARE(rec.copies, 1);
        QVERIFY(!rec.dialog);
        const QString all = rec.prepared.allTexts().join('|');
        // The receipt shows the discount, the customer and the balance after, -500 − 100 − 10 =
        // -610.
        QVERIFY2(all.contains(QStringLiteral("İNDİRİM : 10")) && all.contains(QStringLiteral("AHMET YILMAZ")) && all.contains(QStringLiteral("-610")),
                 qPrintable(all));
        QCOMPARE(units(QStringLiteral("SELECT count(*) FROM YEDEK_1")), 0);
    }

    void keyFilterAndEmptyBox()
    {
        customerAt("500");
        TFormTahsilat3* w = collection();
        w->show();
        QApplication::setActiveWindow(w);
        // Empty at first; after any change, an empty amount box shows 0 while the discount box may
        // stay empty.
        QCOMPARE(w->tahsilatMiktari->text(), QString());   // empty until its first change
        w->tahsilatMiktari->setText(QStringLiteral("5"));
        w->tahsilatMiktari->clear();
        QCOMPARE(w->tahsilatMiktari->text(), QStringLiteral("0"));
        w->tahsilatMiktari->setText(QString());   // shows 0 again
        w->tahsilatMiktari->selectAll();
        QTest::keyClick(w->tahsilatMiktari, Qt::Key_Backspace);
        QCOMPARE(w->tahsilatMiktari->text(), QStringLiteral("0"));
        QTest::keyClick(w->tahsilatMiktari, Qt::Key_Backspace);
        QCOMPARE(w->tahsilatMiktari->text(), QStringLiteral("0"));
        w->tahsilatMiktari->setText(QStringLiteral("1"));
        w->tahsilatMiktari->setCursorPosition(1);
        // Starting from "1" with the cursor at the end, the letters, the dot, the minus sign and
        // the second comma are dropped, leaving "123,45".
        QTest::keyClicks(w->tahsilatMiktari, QStringLiteral("2a.-3,4,5x"));
        QCOMPARE(w->tahsilatMiktari->text(), QStringLiteral("123,45"));
        w->Edit1->clear();
        // The leading comma and the letter are dropped, giving "7,5".
        QTest::keyClicks(w->Edit1, QStringLiteral(",7b,5"));
        QCOMPARE(w->Edit1->text(), QStringLiteral("7,5"));
        w->Edit1->clear();
        QCOMPARE(w->Edit1->text(), QString());   // the discount box may stay empty
    }

    // The operator's way through the form, by keys only: amount, discount, type, note, buttons.
    void tabAndEnterFollowTheFormTopToBottom_data()
    {
        // The same path must hold for Tab, Return and keypad Enter; only the step out of the note
        // uses Tab alone.
        QTest::addColumn<int>("key");
        QTest::newRow("Tab") << int(Qt::Key_Tab);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void tabAndEnterFollowTheFormTopToBottom()
    {
        QFETCH(int, key);
        customerAt("500");
        TFormTahsilat3* w = collection();
        w->show();
        QApplication::setActiveWindow(w);
        w->tahsilatMiktari->setFocus();
        auto focused = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
        QCOMPARE(focused(), QStringLiteral("tahsilatMiktari"));
        QTest::keyClicks(w->tahsilatMiktari, QStringLiteral("100"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(focused(), QStringLiteral("Edit1"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("50"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(focused(), QStringLiteral("TahsilatTipi"));
        // the type box offers its list only: typed digits never become a type
        QVERIFY(!w->TahsilatTipi->isEditable());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("50"));
        // Typed digits leave the type box without a choice; Down picks its first item.
        QCOMPARE(w->TahsilatTipi->currentText(), QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(w->TahsilatTipi->currentText(), QStringLiteral("Nakit"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(focused(), QStringLiteral("Aciklama"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("pesin"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focused(), QStringLiteral("kaydet"));
        QCOMPARE(w->Aciklama->toPlainText(), QStringLiteral("pesin"));   // Tab moved on, it typed nothing
        Messages::queueAnswer(false);
        // Space presses the focused save button; the no answers the receipt question.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(units(QStringLiteral("SELECT TahsilatMiktari FROM Finans")), AccountsHarness::u("100"));
        QCOMPARE(units(QStringLiteral("SELECT indirim FROM Finans")), AccountsHarness::u("50"));
        QCOMPARE(val(QStringLiteral("SELECT islemTipi FROM Finans")).toString(), QStringLiteral("Nakit"));
        // -500 − 100 − 50 = -650.
        QCOMPARE(h->balance(cust), AccountsHarness::u("-650"));
    }

    // Typed keys that are no amount never reach the boxes; a paste is taken whole or refused.
    void amountBoxesRefuseWhatIsNoAmount_data()
    {
        QTest::addColumn<bool>("isCollection");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");     // the box after the paste
        QTest::addColumn<QString>("message");   // empty: taken
        // The same pasted text is refused by both windows, each quoting it under its own field
        // name.
        const QString emoji = QString::fromUtf8("5\xF0\x9F\x98\x80");
        QTest::newRow("collection, grouped") << true << "1.254.580,25" << "1.254.580,25" << "";
        QTest::newRow("payment, grouped") << false << "87.500" << "87.500" << "";
        QTest::newRow("collection, emoji") << true << emoji << "7"
                                           << QStringLiteral("ALDIĞINIZ PARA MİKTARI alanına '%1' yazılamaz: tutarı 1.234,50 biçiminde yazınız (binlikler nokta ile, kuruş virgülden sonra).").arg(emoji);
        QTest::newRow("payment, emoji") << false << emoji << "7"
                                        << QStringLiteral("VERDİĞİNİZ PARA MİKTARI alanına '%1' yazılamaz: tutarı 1.234,50 biçiminde yazınız (binlikler nokta ile, kuruş virgülden sonra).").arg(emoji);
    }
    void amountBoxesRefuseWhatIsNoAmount()
    {
        QFETCH(bool, isCollection);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        customerAt("500");
        TCashWindow* w = isCollection ? static_cast<TCashWindow*>(collection()) : payment();
        w->show();
        QApplication::setActiveWindow(w);
        QLineEdit* box = w->amountBox();
        box->setFocus();
        box->clear();
        box->selectAll();
        // typed keys: 7, an emoji, a euro sign (each as the keyboard sends it, its text whole)
        for (const QString& t : {QStringLiteral("7"), QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xE2\x82\xAC")}) {
            // Sent as raw key events carrying their text, as a keyboard would send them; only the
            // 7 has a key code.
            QKeyEvent press(QEvent::KeyPress, t == QLatin1String("7") ? Qt::Key_7 : Qt::Key_unknown, Qt::NoModifier, t);
            QApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, t);
            QApplication::sendEvent(box, &release);
        }
        // Only the 7 gets in, and no message is shown for the keys that were dropped.
        QCOMPARE(box->text(), QStringLiteral("7"));
        QCOMPARE(Messages::shownTexts(), QStringList());
        QApplication::clipboard()->setText(pasted);
        box->selectAll();
        box->paste();
        // Lets anything queued by the paste run before the box and the messages are checked.
        QCoreApplication::processEvents();
        QCOMPARE(box->text(), shown);
        QCOMPARE(Messages::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    void aCollectionBeyondTheBalanceLimitQuotesWhatWasTyped()
    {
        customerAt("99999999000");
        TFormTahsilat3* w = collection();
        const QStringList before = h->dump();
        fill(w, QStringLiteral("5000"), QStringLiteral("Nakit"), QString(), QStringLiteral("1,5"));
        w->kaydet->click();
        QCOMPARE(Messages::shownTexts(),
                 QStringList{QStringLiteral("Tahsilat Miktarınız '5000' (indirim '1,5') kaydedilemez: müşterinin bakiyesi en fazla 99.999.999.999,99 olabilir.")});
        QCOMPARE(h->dump(), before);
        QVERIFY(FormTahsilat3);
    }

    void checksStopWithNothingStored_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Each row is refused with exactly one message, leaves the dump unchanged, keeps the
        // window open and puts focus on the box named in the last column. An empty type leaves no
        // type chosen.
        QTest::newRow("no type") << "5" << "" << "" << "Lütfen Tahsilat Tipini Seçiniz." << "TahsilatTipi";
        QTest::newRow("zero") << "0" << "Nakit" << "" << "Tahsilat Miktarınız \"0\" dan büyük olmalıdır." << "tahsilatMiktari";
        QTest::newRow("zero with comma") << "0,00" << "Nakit" << "" << "Tahsilat Miktarınız \"0\" dan büyük olmalıdır." << "tahsilatMiktari";
        QTest::newRow("pasted letters") << "12a" << "Nakit" << "" << "Tahsilat Miktarınız geçerli bir sayı olmalıdır." << "tahsilatMiktari";
        QTest::newRow("pasted two commas") << "1,2,3" << "Nakit" << "" << "Tahsilat Miktarınız geçerli bir sayı olmalıdır." << "tahsilatMiktari";
        // Text with a minus sign can only arrive by setText or a paste; it gets the
        // greater-than-zero message, not the invalid-number one.
        QTest::newRow("pasted negative") << "-5" << "Nakit" << "" << "Tahsilat Miktarınız \"0\" dan büyük olmalıdır." << "tahsilatMiktari";
        QTest::newRow("huge") << "999999999999999" << "Nakit" << "" << "Tahsilat Miktarınız geçerli bir sayı olmalıdır." << "tahsilatMiktari";
        QTest::newRow("empty") << "" << "Nakit" << "" << "Tahsilat Miktarınız boş olamaz." << "tahsilatMiktari";
        QTest::newRow("bad discount") << "5" << "Nakit" << "1,2,3" << "İndirim miktarı geçerli bir sayı olmalıdır." << "Edit1";
    }
    void checksStopWithNothingStored()
    {
        QFETCH(QString, amount);
        QFETCH(QString, type);
        QFETCH(QString, discount);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        customerAt("500");
        TFormTahsilat3* w = collection();
        w->show();
        QApplication::setActiveWindow(w);
        const QStringList before = h->dump();
        // A non-empty note makes sure the refusals do not depend on the note.
        fill(w, amount, type, QStringLiteral("not"), discount);
        w->kaydet->click();
        QCOMPARE(Messages::shownTexts(), QStringList{message});
        QCOMPARE(h->dump(), before);
        QVERIFY(FormTahsilat3);
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
    }

    // The note box takes no more than the column keeps once the discount text and a later
    // cancellation's text are written in front of it: the statement's cancel keeps it whole.
    void noteBoxTakesWhatTheColumnKeeps()
    {
        customerAt("500");
        TFormTahsilat3* w = collection();
        // The 1000 discount stands in for a long discount text, and the 300-character note is more
        // than the box keeps.
        fill(w, QStringLiteral("10"), QStringLiteral("Nakit"), QString(300, QLatin1Char('x')), QStringLiteral("1000"));
        // the column's 255 characters less the longest discount text and a cancellation's text
        const int limit = 255 - QStringLiteral("İndirim:99.999.999.999,99TL ").size()
                          - QStringLiteral("12.12.2026 10:00:00 Tarihinde iptal edilmiştir. ").size();
        QCOMPARE(Ledger::noteLimit(), limit);
        QCOMPARE(w->Aciklama->toPlainText().size(), limit);
        Messages::queueAnswer(false);
        w->kaydet->click();
        const QString stored = val(QStringLiteral("SELECT Aciklama FROM Finans")).toString();
        QVERIFY(stored.startsWith(QStringLiteral("İndirim:1.000,00TL ")));
        // The note is stored after the discount prefix, cut to the limit.
        QVERIFY(stored.endsWith(QString(limit, QLatin1Char('x'))));
        AccountsHarness::flush();
        h->fin->BitBtn6->click();
        TFormCariHesapEkstresi3* s = FormCariHesapEkstresi3;
        Dataset& mv = *s->tableCariHareketleri;
        for (mv.first(); !mv.eof(); mv.next())
            if (mv[QStringLiteral("HareketTipi")].asString() == QLatin1String("Tahsilat")) break;
        Messages::queueAnswer(true);
        // Yes to the cancel question; the cancellation text is written in front of the stored note
        // and nothing of it is lost.
        s->S1Click();
        const QString cancelled = val(QStringLiteral("SELECT Aciklama FROM Finans")).toString();
        QVERIFY(cancelled.contains(QStringLiteral("Tarihinde iptal edilmiştir.")));
        QVERIFY(cancelled.endsWith(stored));
    }

    void failureBetweenFinansAndLedgerLeavesEverythingAsBefore_data()
    {
        QTest::addColumn<QString>("fragment");
        // Each row makes a different one of the three writes fail; the unchanged dump shows that
        // the writes before it were undone too.
        QTest::newRow("ledger row") << "INSERT INTO \"cariHareketleri\"";
        QTest::newRow("balance") << "UPDATE \"Musteriler\"";
        QTest::newRow("Finans row") << "INSERT INTO \"Finans\"";
    }
    void failureBetweenFinansAndLedgerLeavesEverythingAsBefore()
    {
        QFETCH(QString, fragment);
        customerAt("500");
        TFormTahsilat3* w = collection();
        fill(w, QStringLiteral("100"), QStringLiteral("Nakit"), QStringLiteral("peşin"), QStringLiteral("10"));
        const QStringList before = h->dump();
        Database::setFailingWrite(fragment);
        w->kaydet->click();
        // Cleared before the checks, so the retry below writes normally.
        Database::setFailingWrite(QString());
        QCOMPARE(h->dump(), before);
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(Messages::shown().first().kind, Messages::Kind::Error);
        QVERIFY(FormTahsilat3);
        // the same window posts once the disk works again, and only once
        Messages::queueAnswer(false);
        w->kaydet->click();
        // The retry posts 100 plus 10 once: -500 − 110 = -610, with a single Finans row.
        QCOMPARE(h->balance(cust), AccountsHarness::u("-610"));
        QCOMPARE(units(QStringLiteral("SELECT count(*) FROM Finans")), 1);
        QCOMPARE(h->ledgerEffect(cust), h->balance(cust));
    }

    void editCollectionWithDiscountKeepsTheBooks()
    {
        customerAt("500");
        TFormTahsilat3* c = collection();
        fill(c, QStringLiteral("100"), QStringLiteral("Nakit"), QStringLiteral("peşin"), QStringLiteral("10"));
        Messages::queueAnswer(false);   // no receipt
        c->kaydet->click();
        QCOMPARE(h->balance(cust), AccountsHarness::u("-610"));
        auto* w = static_cast<TFormTahsilat3*>(editWindow(QStringLiteral("Tahsilat")));
        QVERIFY(w);
        // The statement stays disabled while a collection edit is open and is enabled again once
        // the edit closes.
        QVERIFY(!FormCariHesapEkstresi3->isEnabled());
        QCOMPARE(w->tahsilatMiktari->text(), QStringLiteral("100"));
        QCOMPARE(w->Edit1->text(), QStringLiteral("10"));
        QCOMPARE(w->Aciklama->toPlainText(), QStringLiteral("peşin"));
        QCOMPARE(w->TahsilatTipi->currentIndex(), 0);
        QVERIFY(w->BitBtn2->isVisibleTo(w));
        // In edit mode the delete button shows and yenile is hidden.
        QVERIFY(!w->yenile->isVisibleTo(w));
        QCOMPARE(w->Label11->text(), val(QStringLiteral("SELECT FinansNo FROM Finans")).toString());
        // Only the amount and the note change; the discount stays 10.
        w->tahsilatMiktari->setText(QStringLiteral("120"));
        w->Aciklama->setPlainText(QStringLiteral("peşin 2"));
        Messages::queueAnswer(false);
        w->kaydet->click();
        AccountsHarness::flush();
        QVERIFY(!FormTahsilat3);
        QVERIFY(FormCariHesapEkstresi3->isEnabled());
        QCOMPARE(Messages::shown().last().text, QStringLiteral("Tahsilat Başarıyla Güncellendi. Yazdırmak İster misiniz?"));
        // The amount goes from 100 to 120, so the balance moves by 20: -610 → -630.
        QCOMPARE(h->balance(cust), AccountsHarness::u("-630"));
        QCOMPARE(units(QStringLiteral("SELECT TahsilatMiktari FROM Finans")), AccountsHarness::u("120"));
        QCOMPARE(units(QStringLiteral("SELECT indirim FROM Finans")), AccountsHarness::u("10"));
        QCOMPARE(units(QStringLiteral("SELECT bakiye FROM Finans")), AccountsHarness::u("-500"));
        // The ledger amount is amount plus discount: 120 + 10 = 130.
        QCOMPARE(units(QStringLiteral("SELECT Alacak FROM cariHareketleri WHERE HareketTipi='Tahsilat'")), AccountsHarness::u("130"));
        // the edit keeps the balance stored with the collection: the one after it was first posted
        QCOMPARE(units(QStringLiteral("SELECT Bakiye FROM cariHareketleri WHERE HareketTipi='Tahsilat'")), AccountsHarness::u("-610"));
        QCOMPARE(val(QStringLiteral("SELECT Aciklama FROM cariHareketleri WHERE HareketTipi='Tahsilat'")).toString(), QStringLiteral("İndirim:10,00TL peşin 2"));
        QCOMPARE(val(QStringLiteral("SELECT Aciklama FROM Finans")).toString(), QStringLiteral("İndirim:10,00TL peşin 2"));
        QCOMPARE(h->ledgerEffect(cust), h->balance(cust));
        // the statement still lists the customer's rows, not one narrowed row
        QCOMPARE(FormCariHesapEkstresi3->ledgerQuery()->recordCount(), 2);
        QCOMPARE(FormCariHesapEkstresi3->Label9->text(), QStringLiteral("-630,00"));
    }

    void deleteFromTheEditWindowReversesTheStoredAmounts()
    {
        customerAt("500");
        TFormTahsilat3* c = collection();
        fill(c, QStringLiteral("100"), QStringLiteral("Nakit"), QStringLiteral("peşin"), QStringLiteral("10"));
        Messages::queueAnswer(false);   // no receipt
        c->kaydet->click();
        auto* w = static_cast<TFormTahsilat3*>(editWindow(QStringLiteral("Tahsilat")));
        QCOMPARE(w->tahsilatMiktari->text(), QStringLiteral("100"));
        w->tahsilatMiktari->setText(QStringLiteral("3"));   // what the box holds does not matter
        Messages::queueAnswer(false);
        // With no as the answer, the delete stops and the balance stays -610.
        w->BitBtn2->click();
        QCOMPARE(Messages::lastText(), QStringLiteral("Seçili Kaydı Silmek İstediğinizden Emin misiniz ?"));
        QCOMPARE(h->balance(cust), AccountsHarness::u("-610"));
        Messages::queueAnswer(true);
        // The delete reverses the stored 110, not the 3 in the box: -610 + 110 = -500.
        w->BitBtn2->click();
        AccountsHarness::flush();
        QCOMPARE(Messages::lastText(), QStringLiteral("Silme İşleminiz Başarılı Bir Şekilde Gerçekleştirilmiştir"));
        QCOMPARE(h->balance(cust), AccountsHarness::u("-500"));
        QCOMPARE(units(QStringLiteral("SELECT count(*) FROM Finans")), 0);
        QCOMPARE(units(QStringLiteral("SELECT count(*) FROM cariHareketleri")), 1);
        QVERIFY(!FormTahsilat3);
        // Deleting closes both the edit window and the statement and re-enables the finance
        // window.
        QVERIFY(!FormCariHesapEkstresi3);
        QVERIFY(h->fin->isEnabled());
        QCOMPARE(h->fin->lBorc->text(), QStringLiteral("-500,00"));
    }

    void paymentEditAndDeleteExactDecimals()
    {
        customerAt("600");
        TFormOdeme3* p = payment();
        fill(p, QStringLiteral("12,5"), QStringLiteral("Nakit"), QStringLiteral("500 TL avans"));
        Messages::queueAnswer(false);   // no receipt
        p->BitBtn1->click();
        // A payment raises the balance: -600 + 12,5 = -587,5.
        QCOMPARE(h->balance(cust), AccountsHarness::u("-587,5"));
        auto* w = static_cast<TFormOdeme3*>(editWindow(QStringLiteral("Ödeme")));
        QVERIFY(w);
        QVERIFY(FormCariHesapEkstresi3->isEnabled());   // the payment edit leaves the statement enabled
        QCOMPARE(w->odemeMiktari->text(), QStringLiteral("12,5"));
        QCOMPARE(w->Aciklama->toPlainText(), QStringLiteral("500 TL avans"));
        QCOMPARE(w->BitBtn1->width(), 113);
        w->odemeMiktari->setText(QStringLiteral("25,25"));
        Messages::queueAnswer(false);
        w->BitBtn1->click();
        AccountsHarness::flush();
        // After the edit, -600 + 25,25 = -574,75.
        QCOMPARE(h->balance(cust), AccountsHarness::u("-574,75"));
        QCOMPARE(units(QStringLiteral("SELECT OdemeMiktari FROM Finans")), AccountsHarness::u("25,25"));
        QCOMPARE(units(QStringLiteral("SELECT TahsilatMiktari FROM Finans")), 0);
        QCOMPARE(units(QStringLiteral("SELECT Borc FROM cariHareketleri WHERE HareketTipi='Ödeme'")), AccountsHarness::u("25,25"));
        QCOMPARE(val(QStringLiteral("SELECT Aciklama FROM cariHareketleri WHERE HareketTipi='Ödeme'")).toString(), QStringLiteral("500 TL avans"));
        QVERIFY(!h->fin->isEnabled());   // the statement is still open over it
        // The statement's cursor is still on the payment, so a double-click opens its edit again.
        FormCariHesapEkstresi3->DBGrid1DblClick();
        TFormOdeme3* again = FormOdeme3;
        QVERIFY(again);
        QCOMPARE(again->odemeMiktari->text(), QStringLiteral("25,25"));
        Messages::queueAnswer(true);
        again->BitBtn2->click();
        AccountsHarness::flush();
        // The delete returns the balance to the purchase alone.
        QCOMPARE(h->balance(cust), AccountsHarness::u("-600"));
        QCOMPARE(h->ledgerEffect(cust), h->balance(cust));
        QCOMPARE(units(QStringLiteral("SELECT count(*) FROM Finans")), 0);
    }

    void movementWithoutItsFinansRowChangesNothing()
    {
        customerAt("500");
        TFormTahsilat3* c = collection();
        fill(c, QStringLiteral("100"), QStringLiteral("Nakit"), QString());
        Messages::queueAnswer(false);   // no receipt
        c->kaydet->click();
        // Leaves the ledger movement without its Finans row.
        h->db->exec(QStringLiteral("DELETE FROM Finans"));
        const QStringList before = h->dump();
        auto* w = static_cast<TFormTahsilat3*>(editWindow(QStringLiteral("Tahsilat")));
        QVERIFY(w);
        QVERIFY(Messages::lastText().contains(QStringLiteral("bulunamadı")));
        QVERIFY(!w->kaydet->isEnabled());
        // The handlers are called directly, past the disabled button, and must still change
        // nothing.
        w->saveClick();
        Messages::queueAnswer(true);
        w->BitBtn2Click();
        QCOMPARE(h->dump(), before);
    }

    void editFailureLeavesEverythingAsBefore()
    {
        customerAt("500");
        TFormTahsilat3* c = collection();
        fill(c, QStringLiteral("100"), QStringLiteral("Nakit"), QString(), QStringLiteral("10"));
        Messages::queueAnswer(false);   // no receipt
        c->kaydet->click();
        auto* w = static_cast<TFormTahsilat3*>(editWindow(QStringLiteral("Tahsilat")));
        w->tahsilatMiktari->setText(QStringLiteral("40"));
        const QStringList before = h->dump();
        // A failing ledger update must roll back the Finans change as well.
        Database::setFailingWrite(QStringLiteral("UPDATE \"cariHareketleri\""));
        w->kaydet->click();
        Database::setFailingWrite(QString());
        QCOMPARE(h->dump(), before);
        QCOMPARE(Messages::shown().last().kind, Messages::Kind::Error);
        // A failing Finans delete must roll the whole delete back too.
        Database::setFailingWrite(QStringLiteral("DELETE FROM \"Finans\""));
        Messages::queueAnswer(true);
        w->BitBtn2->click();
        Database::setFailingWrite(QString());
        QCOMPARE(h->dump(), before);
        // The statement still lists the purchase and the collection.
        QCOMPARE(FormCariHesapEkstresi3->ledgerQuery()->recordCount(), 2);
    }
};

// Builds the test runner's main for TestCash.
QTEST_MAIN(TestCash)
#include "test_cash.moc"
