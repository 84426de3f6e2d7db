/*
 * Qt Test suite that drives the past-receipts window (TFormUrunHazir) against a fresh test
 * database for each test. Every test seeds customers, receipts and their ledger movements with
 * direct SQL, opens the window over an opener widget, then acts through its edit boxes, buttons,
 * menu actions and key handlers. Assertions read back the dataset's row order, the summary labels,
 * grid formatting, the window's base query text, the Messages log and whole-table dumps from Rows.
 * Tests that cancel a receipt or mark it paid queue an answer on Messages before triggering the
 * action, because the window asks a question first and reads that answer.
 */
#include <cmath>
#include "Fixture.h"
#include "Rows.h"
#include "data/Ledger.h"
#include "data/Session.h"
#include "intake/FormUretimiptal.h"
#include "intake/FormUrunHazir.h"
#include "platform/Clock.h"
#include "platform/DataGrid.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include "platform/report/Report.h"
#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

namespace {
// llround rounds to the nearest integer, so a product such as 12.4 * kScale that lands a hair
// below a whole number still becomes that number. Compare stored money and quantity columns
// against u(...) rather than against raw doubles.
qint64 u(double v) { return std::llround(v * Money::kScale); }   // test data only: exact for the values used
}

class TestPastReceipts : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // The window disables this parent while it is open and enables it again on close, so it must
    // be shown for isEnabled to mean anything.
    std::unique_ptr<QWidget> opener;
    // Borrowed from env and replaced in every init; never owned here.
    Database* db = nullptr;
    Session* s = nullptr;
    // QPointer becomes null once the window deletes itself, which is what
    // closingEnablesTheOpenerAndSignals waits for and why cleanup checks it before deleting.
    QPointer<TFormUrunHazir> w;

    // The balance is stored scaled in ToplamBorc; the returned row id is what addReceipt takes as
    // musteriNo and what balance() reads back.
    qint64 addCustomer(const QString& ad, const QString& tel, double balance)
    {
        // Values are bound as parameters, so names with Turkish letters or quotes go in unchanged.
        db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi, ToplamBorc) VALUES (?,?,?)"), {ad, tel, u(balance)});
        // Must be read straight after the insert, before any other statement changes the last id.
        return db->lastInsertId();
    }
    // A receipt as the intake stores it, with its ledger movement.
    void addReceipt(qint64 no, const QString& ad, const QString& tel, double kg, double yield, double amount,
                    const QString& when, int paid = 0, qint64 musteriNo = 0, const QString& note = QString())
    {
        // Teslimat and Hazir are fixed at 0 so every seeded row passes the window's base filter
        // (visible in telephoneQueryText), and the user name is the one the cancel test expects to
        // be copied. A zero musteriNo and an empty note are stored as NULL; `when` fills the
        // given, delivery and Tarih columns alike.
        db->exec(QStringLiteral("INSERT INTO uretim_hizmet (MusteriAdi, MusteriTelefon, FindikMiktari, Tutar, indirim, ParaAlindi, Hazir, "
                                "Teslimat, VerilisTarihi, TeslimatTarihi, TamamlamaTarihi, KullaniciAdi, SMS, MusteriNo, islemTipi, Tarih, "
                                "HizmetNo, SiparisNotu, RANDIMAN) VALUES (?,?,?,?,0,?,0,0,?,?,'2027-12-12 00:00:00','KULLANICI',0,?,"
                                "'FINDIK ALIMI',?,?,?,?)"),
                 {ad, tel, u(kg), u(amount), paid, when, when, musteriNo ? QVariant(musteriNo) : QVariant(), when, no,
                  note.isEmpty() ? QVariant() : QVariant(note), u(yield)});
        // The matching ledger movement: Tarih keeps only the day part with a midnight time, and
        // HizmetTutar and Alacak carry the negated amount. SatisNo holds the receipt number as
        // text, which is how the cancel tests count what is left for a receipt.
        db->exec(QStringLiteral("INSERT INTO cariHareketleri (Tarih, DetayliTarih, SatisNo, Borc, HizmetTutar, Alacak, islemTipi, HareketTipi, "
                                "Aciklama, Bakiye, MusteriAdi, MusteriNo) VALUES (?,?,?,0,?,?,'FINDIK','FINDIK ALIMI',?,0,?,?)"),
                 {when.left(10) + QStringLiteral(" 00:00:00"), when, QString::number(no), -u(amount), -u(amount),
                  QString::number(no) + QStringLiteral(" nolu Hizmet."), ad, QString::number(musteriNo)});
    }
    // Walks the window's dataset from first to eof, so the result is the on-screen order; it
    // leaves the cursor past the last row, so call select() afterwards if an action needs a
    // current row.
    QStringList numbers()
    {
        QStringList n;
        Dataset& d = *w->dsetUretimHizmet;
        for (d.first(); !d.eof(); d.next()) n << d[QStringLiteral("HizmetNo")].asString();
        return n;
    }
    // Order is count, quantity, yield, unpaid (Label13), then paid (Label12), matching every
    // expected totals list below.
    QStringList totals()
    {
        return {w->Label9->text(), w->Label11->text(), w->Label19->text(), w->Label13->text(), w->Label12->text()};
    }
    void open()
    {
        // The window is created over the opener, which it disables.
        w = openPastReceipts(s, opener.get());
        // Clears whatever opening showed, so later checks of shownTexts see only the test's own
        // actions.
        Messages::clearShown();
    }
    void select(const QString& no)
    {
        // Moves the dataset cursor onto the receipt; F1, F2 and N1 act on the current row.
        QVERIFY(w->dsetUretimHizmet->locate(QStringLiteral("HizmetNo"), {no.toLongLong()}));
    }
    qint64 balance(qint64 musteriNo)
    {
        // Returns the raw scaled integer, so compare it against u(...).
        return db->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler WHERE MusteriNo=?"), {musteriNo}).toLongLong();
    }

    // A small stock: ALİ twice on 11.12, once on 12.12; others around.
    void stock()
    {
        // Inserted out of number order so the opening list proves it sorts by time: 7000001 is
        // earliest, then 7000002, 7000004, 7000003 and 7000005. Paid rows 7000003 and 7000002 give
        // 3000 + 2000 = 5000; the rest give 1000 + 500 + 12345.67 = 13845.67 unpaid.
        addReceipt(7000003, QStringLiteral("VELİ KAYA"), QStringLiteral("05320000003"), 300, 60, 3000, QStringLiteral("2026-12-12 09:00:00"), 1);
        addReceipt(7000001, QStringLiteral("ALİ YILMAZ"), QStringLiteral("05320000001"), 100, 50, 1000, QStringLiteral("2026-12-10 08:00:00"));
        addReceipt(7000002, QStringLiteral("ALİ ÇAKIR"), QStringLiteral("05440000002"), 200, 55, 2000, QStringLiteral("2026-12-11 08:30:00"), 1);
        addReceipt(7000004, QStringLiteral("MEHMET ALİOĞLU"), QStringLiteral("05440000004"), 50, 40, 500, QStringLiteral("2026-12-11 15:00:00"));
        addReceipt(7000005, QStringLiteral("ALI KURT"), QStringLiteral("05550000005"), 1000, 52, 12345.67, QStringLiteral("2026-12-12 09:30:00"));
    }

private slots:
    void init()
    {
        // A new environment per test means no rows and no session state carry over between tests.
        env = std::make_unique<TestEnv>();
        db = env->db();
        s = env->session();
        opener = std::make_unique<QWidget>();
        // Shown so the disable/enable check on open and close is observable.
        opener->show();
        // Preview counts in reprintPreviewsTheSelectedReceipt start from zero.
        ReportOutput::clear();
    }
    void cleanup()
    {
        // Either window may already be gone (closed by a test); the guarded pointers are null then
        // and nothing is deleted twice.
        if (w) delete w.data();
        if (FormUretimiptal) delete FormUretimiptal.data();
        // The opener and then the environment go only after both windows have been deleted.
        opener.reset();
        env.reset();
    }

    void opensWithEveryReceiptOldestFirstAndTotals()
    {
        stock();
        open();
        QCOMPARE(w->windowTitle(), QStringLiteral("GEÇMİŞ KAYITLAR"));
        QCOMPARE(FormUrunHazir.data(), w.data());
        QVERIFY(!opener->isEnabled());
        // At open both pickers show the same day; after a reset (see clearingTheNameBoxResets) the
        // lower one moves back one month.
        QCOMPARE(w->tarih1->date(), QDate(2026, 12, 12));
        QCOMPARE(w->tarih2->date(), QDate(2026, 12, 12));
        // Sorted by given time, not by number or by insert order.
        QCOMPARE(numbers(), (QStringList{"7000001", "7000002", "7000004", "7000003", "7000005"}));
        // The grid shows the same five rows as the dataset.
        QCOMPARE(w->DBGrid1->model()->rowCount(), 5);
        // 1650 kg; (100*50 + 200*55 + 50*40 + 300*60 + 1000*52) / 1650 = 53,33
        QCOMPARE(totals(), (QStringList{"Fiş Sayısı : 5", "Fındık Miktarı : 1,65 ton", "Genel Randıman : 53,33 %",
                                        "Ödenmeyen Toplam Tutar : 13.845,67", "Ödenen Toplam Tutar : 5.000,00"}));
        // No client-side filter is in force on open.
        QCOMPARE(w->listFilter(), QString());
    }

    void closingEnablesTheOpenerAndSignals()
    {
        open();
        // Spy is attached before the click so the single emission is caught.
        QSignalSpy spy(w.data(), &TFormUrunHazir::receiptsChanged);
        w->Button2->click();
        QCOMPARE(spy.count(), 1);
        QVERIFY(opener->isEnabled());
        // The window is not gone when click returns, so QTRY_VERIFY keeps processing events until
        // the guarded pointer clears.
        QTRY_VERIFY(!w);
    }

    // The one-day range includes 00:00:00 and 23:59:59 of the chosen day and excludes the second
    // before and the midnight after: rows 2 and 3 give 20 + 30 = 50,00 kg, shown in kg rather than
    // tons.
    void oneDayRangeTakesBothEnds()
    {
        addReceipt(1, QStringLiteral("A"), QStringLiteral("1"), 10, 50, 10, QStringLiteral("2026-12-10 23:59:59"));
        addReceipt(2, QStringLiteral("B"), QStringLiteral("2"), 20, 50, 20, QStringLiteral("2026-12-11 00:00:00"));
        addReceipt(3, QStringLiteral("C"), QStringLiteral("3"), 30, 50, 30, QStringLiteral("2026-12-11 23:59:59"));
        addReceipt(4, QStringLiteral("D"), QStringLiteral("4"), 40, 50, 40, QStringLiteral("2026-12-12 00:00:00"));
        open();
        w->tarih1->setDate(QDate(2026, 12, 11));
        w->tarih2->setDate(QDate(2026, 12, 11));
        w->Button1->click();
        QCOMPARE(numbers(), (QStringList{"2", "3"}));
        QCOMPARE(w->Label9->text(), QStringLiteral("Fiş Sayısı : 2"));
        QCOMPARE(w->Label11->text(), QStringLiteral("Fındık Miktarı : 50,00 kg"));
    }

    void nameSearchThenDateFilterTotalsThoseRows()
    {
        stock();
        open();
        QTest::keyClicks(w->Edit2, QStringLiteral("ali"));
        // Typed lower case is upper-cased by the Turkish rule, so "ali" becomes "ALİ" with a
        // dotted capital İ.
        QCOMPARE(w->Edit2->text(), QStringLiteral("ALİ"));
        QTest::keyClick(w->Edit2, Qt::Key_Return);
        // ALİ is not ALI: the Turkish letters differ
        QCOMPARE(numbers(), (QStringList{"7000002", "7000001", "7000004"}));   // by name: ALİ ÇAKIR, ALİ YILMAZ, MEHMET ALİOĞLU
        // Name results sort by name ascending, not by time.
        QCOMPARE(w->Label9->text(), QStringLiteral("Fiş Sayısı : 3"));
        w->tarih1->setDate(QDate(2026, 12, 11));
        w->tarih2->setDate(QDate(2026, 12, 12));
        w->Button1->click();
        // The date filter keeps the name search and its ORDER BY in the base query instead of
        // replacing it.
        QVERIFY(w->baseQuery().contains(QStringLiteral("MusteriAdi LIKE '%ALİ%' ORDER BY MusteriAdi ASC")));
        // 7000001 drops out because its time is before the lower date.
        QCOMPARE(numbers(), (QStringList{"7000002", "7000004"}));
        // 250 kg; (200*55 + 50*40) / 250 = 52
        QCOMPARE(totals(), (QStringList{"Fiş Sayısı : 2", "Fındık Miktarı : 250,00 kg", "Genel Randıman : 52,00 %",
                                        "Ödenmeyen Toplam Tutar : 500,00", "Ödenen Toplam Tutar : 2.000,00"}));
        // a quantity filter replaces the date filter over the same search
        w->sDecimalSpinEdit1->setValue(60);
        // Bounds 60 to 150 over the name search keep only 7000001 (100 kg); it comes back although
        // the date filter had removed it, so the date filter is gone.
        w->sDecimalSpinEdit2->setValue(150);
        w->Button7->click();
        QCOMPARE(numbers(), QStringList{"7000001"});
        QCOMPARE(w->Label9->text(), QStringLiteral("Fiş Sayısı : 1"));
    }

    // The number search matches the digits as a substring: "12" finds 7001200, 7000012, 1200000
    // and 7120000 but not 7000021, whose digits run 2 then 1.
    void numberSearchFindsTheDigitsAnywhere()
    {
        addReceipt(7001200, QStringLiteral("A"), QStringLiteral("1"), 10, 50, 10, QStringLiteral("2026-12-10 10:00:00"));
        addReceipt(7000012, QStringLiteral("B"), QStringLiteral("2"), 10, 50, 10, QStringLiteral("2026-12-10 11:00:00"));
        addReceipt(7000021, QStringLiteral("C"), QStringLiteral("3"), 10, 50, 10, QStringLiteral("2026-12-10 12:00:00"));
        addReceipt(1200000, QStringLiteral("D"), QStringLiteral("4"), 10, 50, 10, QStringLiteral("2026-12-10 13:00:00"));
        addReceipt(7120000, QStringLiteral("E"), QStringLiteral("5"), 10, 50, 10, QStringLiteral("2026-12-10 14:00:00"));
        open();
        w->Edit1->setText(QStringLiteral("12"));
        QTest::keyClick(w->Edit1, Qt::Key_Return);
        // Results come back in ascending number order, not in insert order.
        QCOMPARE(numbers(), (QStringList{"1200000", "7000012", "7001200", "7120000"}));
        QCOMPARE(w->Label9->text(), QStringLiteral("Fiş Sayısı : 4"));
    }

    void telephoneQueryText()
    {
        stock();
        open();
        w->Edit3->setText(QStringLiteral("0544"));
        // Calls the key handler directly instead of sending a key event.
        w->Edit3KeyDown(Qt::Key_Return);
        // The exact query text is pinned, spacing included, so any change to how the telephone
        // search builds its SQL shows up here.
        QCOMPARE(w->baseQuery(), QStringLiteral("select * from uretim_hizmet WHERE Teslimat=0 and Hazir=0 and MusteriTelefon LIKE '%0544%'ORDER BY MusteriTelefon"));
        // 0544 matches two telephones, listed in telephone order.
        QCOMPARE(numbers(), (QStringList{"7000002", "7000004"}));
    }

    void searchThatFindsNothing_data()
    {
        // Names the QLineEdit to type into; it is looked up by object name in the test.
        QTest::addColumn<QString>("box");
        // Only the name box empties the list when nothing matches; the number and telephone boxes
        // keep the previous list.
        QTest::addColumn<bool>("emptied");
        QTest::newRow("number") << "Edit1" << false;
        QTest::newRow("name") << "Edit2" << true;
        QTest::newRow("telephone") << "Edit3" << false;
    }
    void searchThatFindsNothing()
    {
        QFETCH(QString, box);
        QFETCH(bool, emptied);
        stock();
        open();
        // A telephone search first narrows the list to the two 0532 rows, so an unchanged list is
        // distinguishable from the full one.
        w->Edit3->setText(QStringLiteral("0532"));
        w->Edit3KeyDown(Qt::Key_Return);
        const QStringList before = numbers();
        const QStringList beforeTotals = totals();
        QCOMPARE(before, (QStringList{"7000001", "7000003"}));
        auto* e = w->findChild<QLineEdit*>(box);
        e->setText(QStringLiteral("99999"));
        QTest::keyClick(e, Qt::Key_Return);
        if (emptied) {
            QCOMPARE(numbers(), QStringList());
            // All five labels reset to zero, and the quantity falls back to kg.
            QCOMPARE(totals(), (QStringList{"Fiş Sayısı : 0", "Fındık Miktarı : 0,00 kg", "Genel Randıman : 0,00 %",
                                            "Ödenmeyen Toplam Tutar : 0,00", "Ödenen Toplam Tutar : 0,00"}));
        } else {
            QCOMPARE(numbers(), before);
            QCOMPARE(totals(), beforeTotals);
        }
        // The busy cursor set during the search is restored on every path.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(Messages::shownTexts().isEmpty());
    }

    void emptySearchBoxKeepsFocusAndList()
    {
        stock();
        open();
        const QString base = w->baseQuery();
        // An empty box on Enter builds no new query and keeps all five rows.
        w->Edit1KeyDown(Qt::Key_Return);
        QCOMPARE(w->baseQuery(), base);
        QCOMPARE(numbers().size(), 5);
    }

    void clearingTheNameBoxResets()
    {
        stock();
        open();
        w->Edit2->setText(QStringLiteral("VELİ"));
        w->Edit2KeyDown(Qt::Key_Return);
        QCOMPARE(numbers(), QStringList{"7000003"});
        // A date filter is applied on top of the name search so that clearing the name must undo
        // both.
        w->tarih1->setDate(QDate(2026, 12, 12));
        w->Button1->click();
        // Clearing the text alone, without Enter, resets the dates, the list, the filter and the
        // totals.
        w->Edit2->clear();
        QCOMPARE(w->tarih1->date(), QDate(2026, 11, 12));
        QCOMPARE(w->tarih2->date(), QDate(2026, 12, 12));
        QCOMPARE(numbers().size(), 5);
        QCOMPARE(w->listFilter(), QString());
        QCOMPARE(w->Label9->text(), QStringLiteral("Fiş Sayısı : 5"));
    }

    void temizleResetsEverything()
    {
        stock();
        open();
        // Number and telephone text are typed but never submitted; only Button7's quantity filter
        // runs. Bounds 100 to 200 are inclusive and keep 7000001 (100 kg) and 7000002 (200 kg).
        w->Edit1->setText(QStringLiteral("7000"));
        w->Edit3->setText(QStringLiteral("05"));
        w->sDecimalSpinEdit1->setValue(100);
        w->sDecimalSpinEdit2->setValue(200);
        w->Button7->click();
        QCOMPARE(numbers().size(), 2);
        // Button4 clears every search box and bound and brings back the default date range and the
        // full list.
        w->Button4->click();
        QCOMPARE(w->Edit1->text(), QString());
        QCOMPARE(w->Edit3->text(), QString());
        // Spin edits display with a comma decimal separator.
        QCOMPARE(w->sDecimalSpinEdit1->text(), QStringLiteral("0,00"));
        QCOMPARE(w->sDecimalSpinEdit2->text(), QStringLiteral("0,00"));
        QCOMPARE(w->tarih1->date(), QDate(2026, 11, 12));
        QCOMPARE(numbers().size(), 5);
    }

    void quantityBounds_data()
    {
        // Bounds are inclusive and keep fractions: 12.5 to 20 keeps 12.5 and 20 but drops 12.4 and
        // 20.01; 0 to 12.49 keeps only 12.4; 12 to 20 keeps the first three. A low bound above the
        // high one gives an empty list without an error message.
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("fractional low") << 12.5 << 20.0 << QStringList{"2", "3"};
        QTest::newRow("fractional high") << 0.0 << 12.49 << QStringList{"1"};
        QTest::newRow("whole") << 12.0 << 20.0 << QStringList{"1", "2", "3"};
        QTest::newRow("low above high") << 20.0 << 10.0 << QStringList{};
    }
    void quantityBounds()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(QStringList, expected);
        addReceipt(1, QStringLiteral("A"), QStringLiteral("1"), 12.4, 50, 10, QStringLiteral("2026-12-10 10:00:00"));
        addReceipt(2, QStringLiteral("B"), QStringLiteral("2"), 12.5, 50, 10, QStringLiteral("2026-12-10 11:00:00"));
        addReceipt(3, QStringLiteral("C"), QStringLiteral("3"), 20, 50, 10, QStringLiteral("2026-12-10 12:00:00"));
        addReceipt(4, QStringLiteral("D"), QStringLiteral("4"), 20.01, 50, 10, QStringLiteral("2026-12-10 13:00:00"));
        open();
        w->sDecimalSpinEdit1->setValue(low);
        w->sDecimalSpinEdit2->setValue(high);
        w->Button7->click();
        QCOMPARE(numbers(), expected);
        QCOMPARE(w->Label9->text(), QStringLiteral("Fiş Sayısı : %1").arg(expected.size()));
        QVERIFY(Messages::shownTexts().isEmpty());
    }

    void columnsTitlesAndFormats()
    {
        // One receipt with fractional quantity, yield and amount and a note, to check every
        // column's display format.
        addReceipt(7000005, QStringLiteral("AYŞE"), QStringLiteral("0555"), 1250.5, 48.25, 15000.75, QStringLiteral("2026-12-01 09:15:00"), 0, 0,
                   QStringLiteral("KURU"));
        open();
        QStringList titles, fields;
        // Field names come from the grid's column list, titles from the model header, in the same
        // column order.
        for (const GridColumn& c : w->DBGrid1->columns()) fields << c.field;
        for (int i = 0; i < w->DBGrid1->model()->columnCount(); ++i)
            titles << w->DBGrid1->model()->headerData(i, Qt::Horizontal).toString();
        QCOMPARE(fields, (QStringList{"VerilisTarihi", "MusteriAdi", "MusteriTelefon", "FindikMiktari", "HizmetNo", "Tutar", "ParaAlindi", "RANDIMAN",
                                      "SiparisNotu"}));
        // the operator reads words, never a field's name
        QCOMPARE(titles, (QStringList{"Veriliş Tarihi", "Müşteri Adı", "Telefon", "Fındık Miktarı", "Fiş No", "Tutar", "Ödendi", "Randıman",
                                      "Siparis Notu"}));
        // Dates show day.month.year with seconds; numbers use a dot for thousands and a comma for
        // decimals with two places.
        QCOMPARE(w->DBGrid1->displayText(0, 0), QStringLiteral("01.12.2026 09:15:00"));
        QCOMPARE(w->DBGrid1->displayText(0, 3), QStringLiteral("1.250,50"));
        QCOMPARE(w->DBGrid1->displayText(0, 4), QStringLiteral("7000005"));
        QCOMPARE(w->DBGrid1->displayText(0, 5), QStringLiteral("15.000,75"));
        // ParaAlindi 0 is shown as Hayır (and 1 as Evet, checked in markPaidOnceAndOnlyOnce).
        QCOMPARE(w->DBGrid1->displayText(0, 6), QStringLiteral("Hayır"));
        QCOMPARE(w->DBGrid1->displayText(0, 7), QStringLiteral("48,25"));
        // The receipt number and yield columns are centred.
        QCOMPARE(w->DBGrid1->columns()[4].alignment, Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(w->DBGrid1->columns()[7].alignment, Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(w->F1->text(), QStringLiteral("Fiş'i Tekrar Yazdır"));
        QCOMPARE(w->F2->text(), QStringLiteral("Fişi İptal Et"));
        QCOMPARE(w->N1->text(), QStringLiteral("Ödeme Yapıldı"));
        QCOMPARE(w->Button7->text(), QStringLiteral("Fındık Miktarına Göre\nFiltrele"));
        QCOMPARE(w->Label18->text(), QStringLiteral("NOT: Aramak için, Enter'a Tıklayınız"));
    }

    // At 1024×768 the receipt number, amounts and telephone show whole, however large, and the
    // totals beside the list stay inside the window.
    void bigNumbersShowWholeOnASmallScreen()
    {
        // A name of the longest kind used and amounts of 99999999.99 are the widest values the
        // grid must show in full.
        addReceipt(7000001, QStringLiteral("MEHMET ALİ KARAKOÇOĞLU ŞÜKRÜOĞ"), QStringLiteral("05441112233"), 99999999.99, 99.99, 99999999.99,
                   QStringLiteral("2026-12-12 09:00:00"));
        addReceipt(7000002, QStringLiteral("ALİ"), QStringLiteral("05441112234"), 99999999.99, 50, 99999999.99, QStringLiteral("2026-12-12 10:00:00"), 1);
        open();
        w->resize(1004, 728);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.data()));
        DataGrid* g = w->DBGrid1;
        const QFontMetrics fm(g->font());
        // Each cell's text plus 8 px must fit its column width; the loop starts at 1 and stops
        // before the last column, skipping the date and the note.
        for (int c = 1; c < g->columns().size() - 1; ++c) {   // every column but the date and the note
            const QString t = g->displayText(0, c);
            QVERIFY2(fm.horizontalAdvance(t) + 8 <= g->columnWidth(c),
                     qPrintable(QStringLiteral("%1: '%2' in %3 px").arg(g->columns()[c].field, t).arg(g->columnWidth(c))));
        }
        for (QLabel* l : {w->Label9, w->Label11, w->Label19, w->Label12, w->Label13}) {
            // Text is measured word-wrapped inside the label's contents rectangle, so wrapping
            // onto an extra line that overflows the height also fails.
            const QRect need = QFontMetrics(l->font()).boundingRect(l->contentsRect(), Qt::TextWordWrap, l->text());
            QVERIFY2(need.width() <= l->contentsRect().width() && need.height() <= l->contentsRect().height(),
                     qPrintable(l->text()));
            // The label's right edge, mapped to window coordinates, must not pass the window's
            // width.
            QVERIFY(l->mapTo(w.data(), QPoint(l->width(), 0)).x() <= w->width());
        }
    }

    void popupOnlyOverRows()
    {
        open();
        // With no rows, a mouse-up over the grid shows no menu.
        w->DBGrid1MouseUp(QPoint(100, 100));
        QVERIFY(!w->PopupMenu1->isVisible());
        // The window is deleted and reopened so it reloads the list including the new row.
        delete w.data();
        addReceipt(1, QStringLiteral("A"), QStringLiteral("1"), 10, 50, 10, QStringLiteral("2026-12-10 10:00:00"));
        open();
        w->DBGrid1MouseUp(QPoint(100, 100));
        // The same point now lies over a row, so the menu appears; it is hidden again so it is not
        // left open.
        QVERIFY(w->PopupMenu1->isVisible());
        w->PopupMenu1->hide();
    }

    void reprintPreviewsTheSelectedReceipt()
    {
        stock();
        open();
        select(QStringLiteral("7000004"));
        // F1 previews the current row, which select() moved to 7000004.
        w->F1->trigger();
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
        QCOMPARE(ReportOutput::last().prepared.textsOf("FisNo").first().text, QStringLiteral("7000004"));
        // Printing leaves no rows in Tablo3, either in the session's dataset or in the table.
        QCOMPARE(s->dsTABLO3->rowCount(), 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM Tablo3")).toInt(), 0);
    }

    void cancelMovesTheReceiptAndGivesTheAmountBack()
    {
        // Balances are negative: ALİ's -7000 plus the cancelled 5000 gives the expected -2000, and
        // VELİ's -3000 must not change.
        const qint64 ali = addCustomer(QStringLiteral("ALİ ÇAKIR"), QStringLiteral("05440000002"), -7000);
        const qint64 other = addCustomer(QStringLiteral("VELİ KAYA"), QStringLiteral("05320000003"), -3000);
        addReceipt(7000002, QStringLiteral("ALİ ÇAKIR"), QStringLiteral("05440000002"), 200, 55, 5000, QStringLiteral("2026-12-11 08:30:00"), 1, ali,
                   QStringLiteral("ISLAK"));
        addReceipt(7000003, QStringLiteral("ALİ ÇAKIR"), QStringLiteral("05440000002"), 100, 50, 2000, QStringLiteral("2026-12-11 09:30:00"), 0, ali);
        addReceipt(7000004, QStringLiteral("VELİ KAYA"), QStringLiteral("05320000003"), 100, 50, 3000, QStringLiteral("2026-12-11 10:30:00"), 0, other);
        // an older cancellation is listed after the new one
        db->exec(QStringLiteral("INSERT INTO uretim_hizmet_iptal (MusteriAdi, HizmetNo, İptal_Tarihi) VALUES ('ESKİ', 1, '2026-12-01 00:00:00')"));
        open();
        w->Edit2->setText(QStringLiteral("ALİ"));
        w->Edit2KeyDown(Qt::Key_Return);
        select(QStringLiteral("7000002"));
        // The answer must be queued before the trigger, since the question is asked during it.
        Messages::queueAnswer(true);
        w->F2->trigger();
        const auto shown = Messages::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, Messages::Kind::Question);
        // The question names the receipt, the customer and the formatted amount.
        QCOMPARE(shown[0].text, QStringLiteral("7000002 numaralı fiş iptal edilecek.\nMüşteri: ALİ ÇAKIR\nTutar: 5.000,00\n\n"
                                               "Bu işlemi yapmak istediğinize emin misiniz?"));
        QCOMPARE(shown[0].caption, QStringLiteral("ZEMRA"));

        QCOMPARE(balance(ali), u(-2000));
        QCOMPARE(balance(other), u(-3000));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet WHERE HizmetNo=7000002")).toInt(), 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM cariHareketleri WHERE SatisNo='7000002'")).toInt(), 0);
        // Three ledger movements were seeded and only the cancelled receipt's is removed.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM cariHareketleri")).toInt(), 2);
        // The cancelled copy keeps the receipt's own values, including paid flag, note, customer
        // number and scaled quantity, amount and yield.
        Statement st(db, QStringLiteral("SELECT MusteriAdi, MusteriTelefon, FindikMiktari, Tutar, ParaAlindi, VerilisTarihi, MusteriNo, "
                                                  "SiparisNotu, RANDIMAN, İptal_Tarihi, KullaniciAdi, islemTipi FROM uretim_hizmet_iptal WHERE HizmetNo=7000002"));
        QVERIFY(st.step());
        QCOMPARE(st.text(0), QStringLiteral("ALİ ÇAKIR"));
        QCOMPARE(st.text(1), QStringLiteral("05440000002"));
        QCOMPARE(st.integer(2), u(200));
        QCOMPARE(st.integer(3), u(5000));
        QCOMPARE(st.integer(4), 1);
        QCOMPARE(st.text(5), QStringLiteral("2026-12-11 08:30:00"));
        QCOMPARE(st.integer(6), ali);
        QCOMPARE(st.text(7), QStringLiteral("ISLAK"));
        QCOMPARE(st.integer(8), u(55));
        QCOMPARE(st.text(9), QStringLiteral("2026-12-12 00:00:00"));
        QCOMPARE(st.text(10), QStringLiteral("KULLANICI"));
        QCOMPARE(st.text(11), QStringLiteral("FINDIK ALIMI"));
        st.reset();

        // the window is reset; no shared view is left narrowed
        QCOMPARE(numbers(), (QStringList{"7000003", "7000004"}));
        QCOMPARE(w->Edit2->text(), QString());
        QCOMPARE(w->Label9->text(), QStringLiteral("Fiş Sayısı : 2"));
        // The session's shared tables are left unfiltered with every record, and the customers
        // report prints both customers.
        QVERIFY(!s->tableMusteriler->filtered());
        QCOMPARE(s->tableMusteriler->recordCount(), 2);
        QVERIFY(!s->tableCariHareketleri->filtered());
        QCOMPARE(s->tableCariHareketleri->recordCount(), 2);
        QCOMPARE(s->tableUretimHizmet->recordCount(), 2);
        s->frxReportMusteriler->PrepareReport();
        const QStringList printed = s->frxReportMusteriler->prepared().allTexts();
        QVERIFY(printed.contains(QStringLiteral("ALİ ÇAKIR")));
        QVERIFY(printed.contains(QStringLiteral("VELİ KAYA")));

        // listed first in the cancelled receipts window, with its note
        TFormUretimiptal* x = openCancelledReceipts(s, opener.get());
        // Two cancelled rows: the new one first, then the older ESKİ row.
        QCOMPARE(x->dsetUretimHizmet_iptal->recordCount(), 2);
        QCOMPARE(x->DBGrid1->displayText(0, 1), QStringLiteral("7000002"));
        QCOMPARE(x->DBGrid1->displayText(0, 2), QStringLiteral("ALİ ÇAKIR"));
        QCOMPARE(x->DBGrid1->displayText(0, 5), QStringLiteral("5.000,00"));
        QCOMPARE(x->DBGrid1->displayText(0, 7), QStringLiteral("ISLAK"));
        QCOMPARE(x->DBGrid1->displayText(1, 2), QStringLiteral("ESKİ"));
    }

    void cancelAnsweredNoChangesNothing()
    {
        const qint64 ali = addCustomer(QStringLiteral("ALİ"), QStringLiteral("1"), -5000);
        addReceipt(7, QStringLiteral("ALİ"), QStringLiteral("1"), 10, 50, 5000, QStringLiteral("2026-12-11 08:30:00"), 0, ali);
        open();
        // A dump of every table before the action; identical afterwards means nothing was written.
        const QStringList before = Rows(db).dump();
        Messages::queueAnswer(false);
        w->F2->trigger();
        QCOMPARE(Rows(db).dump(), before);
        QCOMPARE(numbers(), QStringList{"7"});
    }

    void cancelFailureLeavesEveryTable_data()
    {
        QTest::addColumn<QString>("failing");
        // Each row names the start of one write in the cancel to fail; the whole cancel must roll
        // back whichever step fails.
        QTest::newRow("copy") << "INSERT INTO \"uretim_hizmet_iptal\"";
        QTest::newRow("balance") << "UPDATE \"Musteriler\"";
        QTest::newRow("movement") << "DELETE FROM \"cariHareketleri\"";
        QTest::newRow("receipt") << "DELETE FROM \"uretim_hizmet\"";
    }
    void cancelFailureLeavesEveryTable()
    {
        QFETCH(QString, failing);
        const qint64 ali = addCustomer(QStringLiteral("ALİ"), QStringLiteral("1"), -5000);
        addReceipt(7, QStringLiteral("ALİ"), QStringLiteral("1"), 10, 50, 5000, QStringLiteral("2026-12-11 08:30:00"), 0, ali);
        addReceipt(8, QStringLiteral("ALİ"), QStringLiteral("1"), 10, 50, 1000, QStringLiteral("2026-12-11 09:30:00"), 0, ali);
        open();
        const QStringList before = Rows(db).dump();
        // Must be switched off again right after the trigger, or the retry below would fail too.
        Database::setFailingWrite(failing);
        Messages::queueAnswer(true);
        w->F2->trigger();
        Database::setFailingWrite(QString());
        QCOMPARE(Rows(db).dump(), before);
        // The confirmation question plus one error message.
        QCOMPARE(Messages::shown().size(), 2);
        QCOMPARE(Messages::shown().last().kind, Messages::Kind::Error);
        QVERIFY(Messages::lastText().contains(QStringLiteral("yazma başarısız")));
        QCOMPARE(numbers(), (QStringList{"7", "8"}));
        QVERIFY(!s->tableMusteriler->filtered());
        QVERIFY(!s->tableCariHareketleri->filtered());
        // No cancelled copy survives the rollback.
        QCOMPARE(s->tableUretimHizmet_iptal->recordCount(), 0);
        // the same receipt cancels once the failure is gone
        select(QStringLiteral("7"));
        Messages::queueAnswer(true);
        w->F2->trigger();
        // The retry on the same receipt succeeds: -5000 + 5000 = 0.
        QCOMPARE(balance(ali), u(0));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet_iptal")).toInt(), 1);
    }

    void cancelWithoutItsCustomerCreatesNone()
    {
        const qint64 other = addCustomer(QStringLiteral("VELİ"), QStringLiteral("2"), -100);
        // Customer number 999 has no row in Musteriler.
        addReceipt(7, QStringLiteral("SİLİNMİŞ"), QStringLiteral("1"), 10, 50, 5000, QStringLiteral("2026-12-11 08:30:00"), 0, 999);
        open();
        Messages::queueAnswer(true);
        w->F2->trigger();
        // The receipt is still cancelled and copied, its ledger movement removed, and no customer
        // is created; an information message says the balance was not changed.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toInt(), 1);
        QCOMPARE(balance(other), u(-100));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet")).toInt(), 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet_iptal")).toInt(), 1);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM cariHareketleri")).toInt(), 0);
        QCOMPARE(Messages::shown().last().kind, Messages::Kind::Information);
        QVERIFY(Messages::lastText().contains(QStringLiteral("bakiyesi değiştirilmedi")));
    }

    void markPaidOnceAndOnlyOnce()
    {
        const qint64 ali = addCustomer(QStringLiteral("ALİ"), QStringLiteral("1"), -5000);
        addReceipt(7, QStringLiteral("ALİ"), QStringLiteral("1"), 10, 50, 5000, QStringLiteral("2026-12-11 08:30:00"), 0, ali);
        open();
        Messages::queueAnswer(false);
        // Answering No leaves the paid flag at 0.
        w->N1->trigger();
        QCOMPARE(db->scalar(QStringLiteral("SELECT ParaAlindi FROM uretim_hizmet")).toInt(), 0);
        QCOMPARE(Messages::shown().last().caption, QStringLiteral("ZEMRAVEL"));
        QCOMPARE(Messages::lastText(), QStringLiteral("Ödemeyi Yapıldı olarak işaretelmek istediğinize emin misiniz?"));
        Messages::queueAnswer(true);
        w->N1->trigger();
        QCOMPARE(db->scalar(QStringLiteral("SELECT ParaAlindi FROM uretim_hizmet")).toInt(), 1);
        QCOMPARE(Messages::lastText(), QStringLiteral("İşleminiz Başarı bir şekilde gerçekleştirilmiştir."));
        // nothing but the flag is written; the list and its totals show it at once
        QCOMPARE(balance(ali), u(-5000));
        // Only the flag changes: the balance stays and no Finans row is written.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM Finans")).toInt(), 0);
        // Totals and the grid update at once: 5000 moves from unpaid to paid.
        QCOMPARE(w->Label12->text(), QStringLiteral("Ödenen Toplam Tutar : 5.000,00"));
        QCOMPARE(w->Label13->text(), QStringLiteral("Ödenmeyen Toplam Tutar : 0,00"));
        QCOMPARE(w->DBGrid1->displayText(0, 6), QStringLiteral("Evet"));
        const QStringList before = Rows(db).dump();
        Messages::clearShown();
        w->N1->trigger();   // no answer queued: a question would be answered No and show up here
        QCOMPARE(Messages::shownTexts(), QStringList{"Ödemesi Zaten Yapılmış."});
        QCOMPARE(Rows(db).dump(), before);
    }

    void badInputGivesAListNeverAnError_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        // Quotes, LIKE wildcards, brackets, statement-like text and a 5000-character string, each
        // tried in all three boxes (39 rows; row names cut to 20 characters).
        const QStringList texts{"'", "O'NEIL", "%", "_", "[", "]", "[A-", "[!0]", "'; DROP TABLE uretim_hizmet; --",
                                QString(5000, QLatin1Char('A')), "abc", "#12.12.2026#", ")"};
        for (const char* box : {"Edit1", "Edit2", "Edit3"})
            for (const QString& t : texts) QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(box, t.left(20)))) << box << t;
    }
    void badInputGivesAListNeverAnError()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        stock();
        // A row with a quote in both name and telephone, so quoted searches have something to
        // match.
        addReceipt(9, QStringLiteral("O'NEIL"), QStringLiteral("0'5"), 10, 50, 10, QStringLiteral("2026-12-10 10:00:00"));
        open();
        const QStringList before = Rows(db).dump();
        auto* e = w->findChild<QLineEdit*>(box);
        e->setText(text);
        QTest::keyClick(e, Qt::Key_Return);
        // A quoted name search must find exactly that row.
        if (text == QLatin1String("O'NEIL") && box == QLatin1String("Edit2")) QCOMPARE(numbers(), QStringList{"9"});
        // A date filter is then built on top of whatever query the search left.
        w->tarih1->setDate(QDate(2026, 12, 1));
        w->Button1->click();
        // The failing texts, if any, are printed to help the report.
        QVERIFY2(Messages::shownTexts().isEmpty(), qPrintable(Messages::shownTexts().join(QLatin1Char('\n'))));
        QCOMPARE(Rows(db).dump(), before);
        // The dataset stays open after every input.
        QVERIFY(w->dsetUretimHizmet->isOpen());
    }
};

// QTEST_MAIN creates the QApplication the widgets need; the moc include builds the Q_OBJECT class
// defined in this file.
QTEST_MAIN(TestPastReceipts)
#include "test_pastreceipts.moc"
