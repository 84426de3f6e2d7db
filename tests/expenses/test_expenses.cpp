/*
 * Drives the expenses window through its own widgets and then checks what it stored in the
 * MasrafGiderler table, which messages it showed, its total labels and its report output. init()
 * gives each test function, and each data row, a fresh TestEnv, a shown opener widget and an empty
 * report log, so no rows or previews carry over. The add() helper writes rows straight to the
 * table and must run before open(), because the window works out its totals and list when it
 * opens. Amounts are compared as Money units: the data rows store 5 as 50000, so one lira is 10000
 * units.
 */
#include "Fixture.h"
#include "accounts/FormCariListesi.h"
#include "data/Dataset.h"
#include "data/Session.h"
#include "expenses/FormMasraflarGiderler.h"
#include "platform/Clock.h"
#include "platform/DataGrid.h"
#include "platform/Messages.h"
#include "platform/report/Report.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// The fixture keeps its state in fields because init() and cleanup() are separate slots that
// QtTest calls around each test.
class TestExpenses : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Shown in init() so that the tests can watch the expenses window disable it while open and
    // enable it again on close.
    std::unique_ptr<QWidget> opener;
    // A QPointer turns null once the window is destroyed, so cleanup() deletes only a window that
    // is still alive and the close tests can wait on !w.
    QPointer<TFormMasraflarGiderler> w;

    // Every date in the tests is an offset from this day, so the -30 and -31 day boundaries hold
    // whatever day the suite runs.
    QDate today() const { return Clock::today(); }

    // Bypasses the window and appends through a Dataset. The date is stored at midnight and deger
    // is set to 1, matching what a save through the window stores.
    void add(const QDate& d, const QString& name, const QString& amount)
    {
        Dataset t(env->db(), QStringLiteral("MasrafGiderler"));
        t.open();
        t.append();
        t[QStringLiteral("Tarih")].setAsDateTime(QDateTime(d, QTime(0, 0)));
        t[QStringLiteral("GiderAdi")].setAsString(name);
        t[QStringLiteral("Miktar")].setAsMoney(Money::parse(amount));
        t[QStringLiteral("deger")].setAsInteger(1);
        t.post();
    }
    // setActiveWindow lets focus checks and key clicks reach the window's boxes. Messages shown
    // while opening are cleared, so each test sees only those its own actions raise.
    void open()
    {
        w = openExpensesWindow(env->session(), opener.get());
        QApplication::setActiveWindow(w);
        Messages::clearShown();
    }
    // Reads the window's own dataset row by row, so the result follows its current filter and
    // order, just as the grid shows it.
    QStringList listed()
    {
        QStringList out;
        Dataset& t = *w->tableMasraflarGiderler;
        for (int r = 0; r < t.recordCount(); ++r) out << t.valueAt(r, QStringLiteral("GiderAdi")).toString();
        return out;
    }
    // Both date edits are set before the apply button is clicked; any range check message comes
    // from that click.
    void range(const QDate& a, const QDate& b)
    {
        w->tarih1->setDate(a);
        w->tarih2->setDate(b);
        w->BtnZamanagore->click();
    }
    // Fills name, note and amount, then presses the save button.
    void save(const QString& name, const QString& amount, const QString& note = QString())
    {
        w->EdtGiderAdi->setText(name);
        w->EdtGiderAciklamasi->setPlainText(note);
        w->EdtGiderMiktari->setText(amount);
        w->BitBtn1->click();
    }

private slots:
    // ReportOutput is cleared so that a preview count of 1 refers only to this test's report.
    void init()
    {
        env = std::make_unique<TestEnv>();
        opener = std::make_unique<QWidget>();
        opener->show();
        ReportOutput::clear();
    }
    // The window was built over env's session and the opener, so it is deleted first, then the
    // opener, then the environment.
    void cleanup()
    {
        if (w) delete w.data();
        opener.reset();
        env.reset();
    }

    // The default range runs from 30 days back to today. The range total labels stay hidden until
    // a range is applied, and then an empty table shows 0,00 with no message.
    void opensOverItsOpenerWithEmptyTotalsAndTheRangeOfThirtyDays()
    {
        open();
        QVERIFY(!opener->isEnabled());
        QCOMPARE(FormMasraflarGiderler.data(), w.data());
        QCOMPARE(w->windowTitle(), QStringLiteral("Masraflar & Giderler"));
        QCOMPARE(w->LabelGunluk->text(), QStringLiteral("0,00"));
        QCOMPARE(w->LabelAylik->text(), QStringLiteral("0,00"));
        QVERIFY(w->Label6->isHidden());
        QVERIFY(w->Label7->isHidden());
        QCOMPARE(w->tarih1->date(), today().addDays(-30));
        QCOMPARE(w->tarih2->date(), today());
        range(today().addDays(-30), today());
        QVERIFY(Messages::shown().isEmpty());
        QCOMPARE(w->Label6->text(), QStringLiteral("0,00"));
        QVERIFY(w->Label6->isVisible());
    }

    // Daily 0,1 + 0,2 must come out as exactly 0,30. The thirty-day total takes today, -1 and -30
    // (0,3 + 1000 + 0,7 = 1.001,00) but not -31 (5000), so day -30 is inside the window and day
    // -31 is outside.
    void totalsAreExactAndCountTheThirtiethDayBack()
    {
        add(today(), QStringLiteral("A"), QStringLiteral("0,1"));
        add(today(), QStringLiteral("B"), QStringLiteral("0,2"));
        add(today().addDays(-1), QStringLiteral("C"), QStringLiteral("1000"));
        add(today().addDays(-30), QStringLiteral("D"), QStringLiteral("0,7"));
        add(today().addDays(-31), QStringLiteral("E"), QStringLiteral("5000"));
        open();
        QCOMPARE(w->LabelGunluk->text(), QStringLiteral("0,30"));
        QCOMPARE(w->LabelAylik->text(), QStringLiteral("1.001,00"));
        // newest first, every expense listed
        QCOMPARE(listed(), (QStringList{"E", "D", "C", "B", "A"}));
    }

    void aSavedExpenseIsFirstAndInBothTotalsAtOnce()
    {
        add(today().addDays(-3), QStringLiteral("ESKİ"), QStringLiteral("100"));
        open();
        save(QStringLiteral("MAZOT"), QStringLiteral("1250"), QStringLiteral("traktör"));
        QCOMPARE(Messages::shownTexts(), QStringList{QStringLiteral("YENİ GİDER BAŞARIYLA KAYDEDİLDİ.")});
        QCOMPARE(listed().first(), QStringLiteral("MAZOT"));
        // Grid columns: 0 is the date as dd.MM.yyyy, 1 is the name and 3 is the amount with
        // grouping dots. Daily is 1250 alone, and the thirty-day total adds the -3 day row: 1250 +
        // 100 = 1.350,00.
        QCOMPARE(w->DBGrid1->displayText(0, 1), QStringLiteral("MAZOT"));
        QCOMPARE(w->DBGrid1->displayText(0, 0), today().toString(QStringLiteral("dd.MM.yyyy")));
        QCOMPARE(w->DBGrid1->displayText(0, 3), QStringLiteral("1.250,00"));
        QCOMPARE(w->LabelGunluk->text(), QStringLiteral("1.250,00"));
        QCOMPARE(w->LabelAylik->text(), QStringLiteral("1.350,00"));
        QVERIFY(w->EdtGiderAdi->text().isEmpty());
        QVERIFY(w->EdtGiderMiktari->text().isEmpty());
        QVERIFY(w->EdtGiderAciklamasi->toPlainText().isEmpty());
        // Sorting on Kimlik descending makes the first record the one just saved, so its stored
        // fields can be checked.
        Dataset t(env->db(), QStringLiteral("MasrafGiderler"));
        t.setSort(QStringLiteral("[Kimlik] DESC"));
        t.open();
        QCOMPARE(t[QStringLiteral("GiderAciklamasi")].asString(), QStringLiteral("traktör"));
        QCOMPARE(t[QStringLiteral("Miktar")].asMoney().units(), 1250 * Money::kScale);
        QCOMPARE(t[QStringLiteral("Tarih")].asDateTime(), QDateTime(today(), QTime(0, 0)));
        QCOMPARE(t[QStringLiteral("deger")].asInteger(), 1);
    }

    void entryChecksStopAtTheFirst_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The amount is checked before the name, so with both empty only the amount message
        // appears, and focus moves to the box the message names.
        QTest::newRow("both empty") << "" << "" << "LÜTFEN TUTARI BOŞ BIRAKMAYINIZ." << "EdtGiderMiktari";
        QTest::newRow("amount empty") << "MAZOT" << "" << "LÜTFEN TUTARI BOŞ BIRAKMAYINIZ." << "EdtGiderMiktari";
        QTest::newRow("name empty") << "" << "50" << "LÜTFEN GİDERİN NE OLDUĞUNU BOŞ BIRAKMAYINIZ." << "EdtGiderAdi";
    }
    void entryChecksStopAtTheFirst()
    {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        open();
        w->EdtGiderAdi->setText(name);
        w->EdtGiderMiktari->setText(amount);
        w->BitBtn1->click();
        QCOMPARE(Messages::shownTexts(), QStringList{message});
        // focusWidget() can be null, so its name is compared, with an empty name when nothing has
        // focus.
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
        QCOMPARE(w->tableMasraflarGiderler->recordCount(), 0);
    }

    // A note longer than its column: the column and both lengths, not the engine's words; nothing stored.
    void aTooLongNoteNamesItsColumn()
    {
        open();
        // A 300-character note against a 255-character column, with a valid name and amount.
        save(QStringLiteral("MAZOT"), QStringLiteral("50"), QString(300, QLatin1Char('n')));
        QCOMPARE(Messages::shownTexts(),
                 QStringList{QStringLiteral("'GiderAciklamasi' alanına en fazla 255 karakter girilebilir; girilen 300 karakter.")});
        // Counting the rows proves that the refused save stored nothing.
        QCOMPARE(env->db()->scalar(QStringLiteral("SELECT count(*) FROM MasrafGiderler")).toInt(), 0);
    }

    void theAmountBoxTakesMoneyAsTyped_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("stored");
        // 2350,50 × 10000 = 23505000 units, and 87.500 is a whole 87500 × 10000 = 875000000.
        QTest::newRow("decimal comma") << "2350,50" << "2350,50" << qint64(23505000);
        QTest::newRow("grouping dots") << "1.254.580,25" << "1.254.580,25" << qint64(12545802500);
        QTest::newRow("whole") << "87.500" << "87.500" << qint64(875000000);
        // keys that cannot lead to an amount are dropped one by one
        QTest::newRow("stray keys") << "1a-2,3.4,5x" << "12,34" << qint64(123400);
        // After 1.234 a fifth digit would make a group of four, so it is dropped and 1234 × 10000
        // = 12340000 is stored.
        QTest::newRow("a group too long") << "1.2345" << "1.234" << qint64(12340000);
    }
    void theAmountBoxTakesMoneyAsTyped()
    {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(qint64, stored);
        open();
        w->EdtGiderMiktari->setFocus();
        // keyClicks sends real key events, so the box's per-key filtering applies, unlike setText.
        QTest::keyClicks(w->EdtGiderMiktari, keys);
        QCOMPARE(w->EdtGiderMiktari->text(), shown);
        w->EdtGiderAdi->setText(QStringLiteral("MAZOT"));
        w->BitBtn1->click();
        QCOMPARE(Messages::shownTexts(), QStringList{QStringLiteral("YENİ GİDER BAŞARIYLA KAYDEDİLDİ.")});
        QCOMPARE(env->db()->scalar(QStringLiteral("SELECT Miktar FROM MasrafGiderler")).toLongLong(), stored);
    }

    void aPasteIsTakenWholeOrRefusedWithAMessage_data()
    {
        QTest::addColumn<QString>("before");    // the box's text, all of it selected for the paste
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("message");   // empty: taken
        QTest::addColumn<qint64>("stored");
        const QString head = QStringLiteral("Tutar alanına '%1' yazılamaz: ");
        const QString form = QStringLiteral("tutarı 1.234,50 biçiminde yazınız (binlikler nokta ile, kuruş virgülden sonra).");
        QTest::newRow("decimal comma") << "7" << "2350,50" << "" << qint64(23505000);
        QTest::newRow("grouped") << "7" << "1.254.580,25" << "" << qint64(12545802500);
        // A stored value of -1 is never read: refused rows stop before any save.
        QTest::newRow("too large") << "7" << "100000000000" << head.arg("100000000000") + "tutar en fazla 99.999.999.999,99 olabilir." << qint64(-1);
        QTest::newRow("five decimals") << "7" << "1,00005" << head.arg("1,00005") + "virgülden sonra en fazla 2 basamak yazılabilir." << qint64(-1);
        QTest::newRow("point or grouping") << "7" << "12.5" << head.arg("12.5") + form << qint64(-1);
        QTest::newRow("negative") << "7" << "-5" << head.arg("-5") + "tutar eksi olamaz." << qint64(-1);
        QTest::newRow("letters") << "7" << "12,5 TL" << head.arg("12,5 TL") + form << qint64(-1);
        // the paste is named whole, whatever it shares with the text it replaces
        QTest::newRow("a point over what it starts with") << "100" << "12.5" << head.arg("12.5") + form << qint64(-1);
        QTest::newRow("ten to the fifteenth over 100") << "100" << "1000000000000000"
                                                       << head.arg("1000000000000000") + "tutar en fazla 99.999.999.999,99 olabilir." << qint64(-1);
        QTest::newRow("one character") << "7" << "a" << head.arg("a") + form << qint64(-1);
        QTest::newRow("one digit") << "7" << "5" << "" << qint64(50000);
    }
    void aPasteIsTakenWholeOrRefusedWithAMessage()
    {
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, message);
        QFETCH(qint64, stored);
        open();
        w->EdtGiderMiktari->setFocus();
        QTest::keyClicks(w->EdtGiderMiktari, before);
        // Selecting everything makes the paste replace the whole text, so a taken paste must leave
        // exactly the pasted string.
        w->EdtGiderMiktari->selectAll();
        QApplication::clipboard()->setText(pasted);
        w->EdtGiderMiktari->paste();
        // Lets any queued handling of the paste run before checking. The clipboard is cleared
        // afterwards so that no later test pastes this text.
        QCoreApplication::processEvents();
        QApplication::clipboard()->clear();
        if (message.isEmpty()) {
            QCOMPARE(Messages::shownTexts(), QStringList());
            QCOMPARE(w->EdtGiderMiktari->text(), pasted);
            w->EdtGiderAdi->setText(QStringLiteral("MAZOT"));
            w->BitBtn1->click();
            QCOMPARE(env->db()->scalar(QStringLiteral("SELECT Miktar FROM MasrafGiderler")).toLongLong(), stored);
        } else {
            QCOMPARE(Messages::shownTexts(), QStringList{message});
            QCOMPARE(w->EdtGiderMiktari->text(), before);   // never silently changed
        }
    }

    // The paste key is a paste too, one character or many, and a typed key is never one.
    void thePasteKeyIsAPaste()
    {
        open();
        QLineEdit* box = w->EdtGiderMiktari;
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("7"));
        QApplication::clipboard()->setText(QStringLiteral("x"));
        box->selectAll();
        // The Paste key sequence arrives as a key event, yet it must be judged as a whole paste
        // and refused with the format message.
        QTest::keySequence(box, QKeySequence::Paste);
        QCoreApplication::processEvents();
        QCOMPARE(box->text(), QStringLiteral("7"));
        QCOMPARE(Messages::shownTexts(),
                 QStringList{QStringLiteral("Tutar alanına 'x' yazılamaz: tutarı 1.234,50 biçiminde yazınız (binlikler nokta ile, kuruş virgülden sonra).")});
        // the same character typed is dropped as keys are, without a message
        Messages::clearShown();
        // Moves the cursor to the end without selecting, so a typed x would be appended, not
        // replace the 7.
        box->end(false);
        QTest::keyClicks(box, QStringLiteral("x"));
        QCoreApplication::processEvents();
        QCOMPARE(box->text(), QStringLiteral("7"));
        QCOMPARE(Messages::shownTexts(), QStringList());
        QApplication::clipboard()->clear();
    }

    void periodLabelsFilterTheListOnly()
    {
        add(today(), QStringLiteral("BUGÜN"), QStringLiteral("10"));
        add(today().addDays(-30), QStringLiteral("OTUZ"), QStringLiteral("20"));
        add(today().addDays(-40), QStringLiteral("KIRK"), QStringLiteral("40"));
        open();
        // The daily label narrows the list to today and the thirty-day label to days 0 through
        // -30, leaving out -40. The totals stay 10 and 10 + 20 = 30, and BitBtn3 brings back all
        // three rows.
        emit w->LabelGunluk->clicked();
        QCOMPARE(listed(), QStringList{QStringLiteral("BUGÜN")});
        emit w->LabelAylik->clicked();
        QCOMPARE(listed(), (QStringList{QStringLiteral("OTUZ"), QStringLiteral("BUGÜN")}));
        QCOMPARE(w->LabelGunluk->text(), QStringLiteral("10,00"));
        QCOMPARE(w->LabelAylik->text(), QStringLiteral("30,00"));
        w->BitBtn3->click();
        QCOMPARE(listed().size(), 3);
    }

    // Working out the two totals leaves the list as the operator narrowed it: its filter, sort
    // and current row.
    void totalsLeaveTheListAsItIs_data()
    {
        QTest::addColumn<int>("narrowing");
        QTest::newRow("today") << 0;
        QTest::newRow("thirty days") << 1;
        QTest::newRow("date range") << 2;
        // Row 3 falls to the default case: no narrowing at all.
        QTest::newRow("every expense") << 3;
    }
    void totalsLeaveTheListAsItIs()
    {
        QFETCH(int, narrowing);
        add(today(), QStringLiteral("MAZOT"), QStringLiteral("10"));
        add(today(), QStringLiteral("ÇAY"), QStringLiteral("3"));
        add(today().addDays(-1), QStringLiteral("ELEKTRİK"), QStringLiteral("200"));
        add(today().addDays(-30), QStringLiteral("KİRA"), QStringLiteral("1000"));
        add(today().addDays(-40), QStringLiteral("ESKİ"), QStringLiteral("40"));
        open();
        Dataset& t = *w->tableMasraflarGiderler;
        switch (narrowing) {
        case 0: emit w->LabelGunluk->clicked(); break;
        case 1: emit w->LabelAylik->clicked(); break;
        case 2: range(today().addDays(-35), today().addDays(-1)); break;
        default: break;
        }
        // Moves off the first row, so that any reset of the current record by the total methods
        // would show.
        t.setRecNo(2);
        const QString filter = t.filter();
        const bool filtered = t.filtered();
        const QString sort = t.sort();
        const qint64 key = t.currentKey();
        const QStringList shown = listed();
        // A positive key proves a real record is current before the totals run.
        QVERIFY(key > 0);

        // The total methods are called directly, outside any button, to check that they leave the
        // dataset's filter, sort and position alone.
        w->gunlukToplam();
        w->aylikToplam();
        QCOMPARE(t.filter(), filter);
        QCOMPARE(t.filtered(), filtered);
        QCOMPARE(t.sort(), sort);
        QCOMPARE(t.currentKey(), key);
        QCOMPARE(t.recNo(), 2);
        QCOMPARE(listed(), shown);
        // a total reads "1.213,00": the grouping dots go before it is read back as money
        auto units = [](const QLabel* l) { return Money::parse(QString(l->text()).remove(QLatin1Char('.'))).units(); };
        // Daily 10 + 3 = 13 is 130000 units. The thirty-day total adds 200 + 1000 for 1213 =
        // 12130000, leaving out the -40 day row.
        QCOMPARE(units(w->LabelGunluk), qint64(130000));     // 10 + 3
        QCOMPARE(units(w->LabelAylik), qint64(12130000));    // and 200 + 1000
    }

    void dateRanges_data()
    {
        QTest::addColumn<int>("from");   // days from today
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("total");
        // Offsets are days from today. Both ends count: -5..-2 takes BES 5 and IKI 7 for 12,00. A
        // range of tomorrow is taken and shows an empty list and 0,00, while one ending two days
        // ahead is refused. The message texts keep the window's own spacing before the full stop.
        QTest::newRow("one day") << -2 << -2 << QString() << QStringList{"IKI"} << "7,00";
        QTest::newRow("both ends included") << -5 << -2 << QString() << QStringList{"IKI", "BES"} << "12,00";
        QTest::newRow("starts tomorrow") << 1 << 1 << QString() << QStringList{} << "0,00";
        QTest::newRow("starts after tomorrow")
            << 2 << 2 << "Başlangıç Tarihi Gelecek bir tarih olamaz. Lütfen düzeltip tekrar deneyiniz." << QStringList{} << "";
        QTest::newRow("ends after tomorrow")
            << 0 << 2 << "Bitiş Tarihi Gelecek bir tarih olamaz. Lütfen düzeltip tekrar deneyiniz ." << QStringList{} << "";
        QTest::newRow("start after end")
            << -1 << -3 << "Başlangıç Tarihi Bitiş tarihinden sonra olamaz. Lütfen düzeltip tekrar deneyiniz ." << QStringList{} << "";
    }
    void dateRanges()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, message);
        QFETCH(QStringList, rows);
        QFETCH(QString, total);
        add(today().addDays(-5), QStringLiteral("BES"), QStringLiteral("5"));
        add(today().addDays(-2), QStringLiteral("IKI"), QStringLiteral("7"));
        add(today(), QStringLiteral("BUGUN"), QStringLiteral("9"));
        open();
        range(today().addDays(from), today().addDays(to));
        if (message.isEmpty()) {
            QVERIFY(Messages::shown().isEmpty());
            QCOMPARE(listed(), rows);
            QVERIFY(w->Label6->isVisible());
            QVERIFY(w->Label7->isVisible());
            QCOMPARE(w->Label6->text(), total);
            w->BitBtn3->click();
            QVERIFY(w->Label6->isHidden());
            QVERIFY(w->Label7->isHidden());
            QCOMPARE(listed().size(), 3);
        } else {
            // A refused range shows its message, keeps the total label hidden and leaves the list
            // unfiltered with all three rows.
            QCOMPARE(Messages::shownTexts(), QStringList{message});
            QVERIFY(w->Label6->isHidden());
            QCOMPARE(listed().size(), 3);
        }
    }

    void deletingWhileARangeIsShownLeavesTheOldRangeTotal()
    {
        add(today().addDays(-2), QStringLiteral("IKI"), QStringLiteral("7"));
        add(today(), QStringLiteral("BUGUN"), QStringLiteral("9"));
        add(today().addDays(-50), QStringLiteral("ESKI"), QStringLiteral("100"));
        open();
        range(today().addDays(-3), today());
        // The range -3..0 totals BUGUN 9 + IKI 7 = 16.
        QCOMPARE(w->Label6->text(), QStringLiteral("16,00"));
        QCOMPARE(listed(), (QStringList{QStringLiteral("BUGUN"), QStringLiteral("IKI")}));
        w->tableMasraflarGiderler->first();   // BUGUN
        // Answering no to the confirmation shows one message with the window's caption and deletes
        // nothing.
        Messages::queueAnswer(false);
        w->S1->trigger();
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(Messages::shown().first().caption, QStringLiteral("Masraflar & Giderler"));
        QCOMPARE(Messages::shown().first().text, QStringLiteral("Seçili Kaydı Silmek İstediğinizden Emin misiniz ?"));
        QCOMPARE(listed().size(), 2);

        Messages::queueAnswer(true);
        w->S1->trigger();
        // After a confirmed delete the range filter is off, so ESKI at -50 is listed again. The
        // totals are recomputed (daily 0, thirty days 7), but the range label keeps its old 16,00
        // until BitBtn3 hides it.
        QCOMPARE(listed(), (QStringList{QStringLiteral("ESKI"), QStringLiteral("IKI")}));   // filter off
        QCOMPARE(w->LabelGunluk->text(), QStringLiteral("0,00"));
        QCOMPARE(w->LabelAylik->text(), QStringLiteral("7,00"));
        QVERIFY(w->Label6->isVisible());
        QCOMPARE(w->Label6->text(), QStringLiteral("16,00"));
        w->BitBtn3->click();
        QVERIFY(w->Label6->isHidden());
    }

    void deleteOnAnEmptyListAsksNothing()
    {
        open();
        // With no rows there is nothing to delete, so no confirmation is asked.
        w->S1->trigger();
        QVERIFY(Messages::shown().isEmpty());
    }

    void theReportListsExactlyTheShownRowsInTheirOrder()
    {
        add(today().addDays(-2), QStringLiteral("IKI"), QStringLiteral("7"));
        add(today(), QStringLiteral("BUGUN"), QStringLiteral("9"));
        add(today().addDays(-1), QStringLiteral("DUN"), QStringLiteral("3"));
        add(today().addDays(-50), QStringLiteral("ESKI"), QStringLiteral("100"));
        open();
        // The thirty-day filter leaves DUN, BUGUN and IKI in reverse order of insertion, and ESKI
        // at -50 is left out of the report.
        emit w->LabelAylik->clicked();
        w->BitBtn2->click();
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
        const ReportOutput::Record r = ReportOutput::last();
        QCOMPARE(r.report, QStringLiteral("frxReportMASRAFGIDERLER"));
        QStringList names;
        QString texts;
        for (const auto& page : r.prepared.pages)
            for (const auto& item : page.items) {
                // Every item text is gathered, joined by '|', so that a failed check prints the
                // whole prepared report.
                texts += item.text + QLatin1Char('|');
                if (QStringList{"IKI", "BUGUN", "DUN", "ESKI"}.contains(item.text)) names << item.text;
            }
        QCOMPARE(names, (QStringList{QStringLiteral("DUN"), QStringLiteral("BUGUN"), QStringLiteral("IKI")}));
        // 7 + 9 + 3 = 19,00, the total of the shown rows only.
        QVERIFY2(texts.contains(QStringLiteral("19,00")), qPrintable(texts));
    }

    void escapeInTheNameBoxAndKapatClose()
    {
        open();
        w->EdtGiderAdi->setFocus();
        QTest::keyClick(w->EdtGiderAdi, Qt::Key_Escape);
        // QTRY_VERIFY keeps processing events until the window is gone, since closing it need not
        // finish within the key click.
        QTRY_VERIFY(!w);
        QVERIFY(opener->isEnabled());
        // Opening again after a close must disable the opener again, and Button2 must close the
        // window as Escape did.
        open();
        QVERIFY(!opener->isEnabled());
        w->Button2->click();
        QTRY_VERIFY(!w);
        QVERIFY(opener->isEnabled());
    }

    void escapeInOtherBoxesDoesNotClose()
    {
        open();
        QTest::keyClick(w->EdtGiderMiktari, Qt::Key_Escape);
        // Runs pending events so that a deferred close would have happened before the window is
        // checked.
        QApplication::processEvents();
        QVERIFY(w);
        QVERIFY(w->isVisible());
    }
};

// QTEST_MAIN creates a QApplication, which the widgets, focus and clipboard in these tests need.
QTEST_MAIN(TestExpenses)
#include "test_expenses.moc"
