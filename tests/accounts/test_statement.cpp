/*
 * Tests the customer statement window opened from the finance window: its listing, date checks,
 * range filtering, the printed report, the edit window opened by double-click, cancelling
 * collections and payments, Excel export and closing. addCash seeds a collection or payment by
 * writing a Finans row, the customer's new balance and a cariHareketleri row, so tests need not
 * drive the money windows. statement opens the window for one customer and clears messages, so
 * each check sees only its own. Customers sharing a name recur to show that every query selects by
 * customer number.
 */
#include "AccountsHarness.h"
#include "data/Database.h"
#include "platform/Errors.h"
#include "platform/DataGrid.h"
#include "platform/Workbook.h"
#include <QHeaderView>
#include <QLineEdit>
#include <QtTest>
#include <atomic>
#include <sqlite3.h>
#include <thread>

class TestStatement : public QObject {
    Q_OBJECT
    std::unique_ptr<AccountsHarness> h;
    // The customer under test, -1 until a test creates one.
    qint64 cust = -1;

    // One query value as an integer, used for counts and stored amounts.
    qint64 units(const QString& sql, const QVariantList& p = {}) { return h->db->scalar(sql, p).toLongLong(); }
    QVariant val(const QString& sql, const QVariantList& p = {}) { return h->db->scalar(sql, p); }

    // A collection or payment stored as the money windows store it.
    qint64 addCash(qint64 customer, bool collection, const char* amount, const char* discount, const QString& note,
                   const QString& day = QStringLiteral("2026-12-11"))
    {
        // Collections lower the balance by amount plus discount, and payments raise it by the
        // amount. From -500, a collection of 100 with a 10 discount leaves -610. From -600, a
        // payment of 250 leaves -350.
        const qint64 a = AccountsHarness::u(amount), d = discount ? AccountsHarness::u(discount) : 0;
        const qint64 before = h->balance(customer);
        const qint64 after = collection ? before - a - d : before + a;
        const QString name = val(QStringLiteral("SELECT AdiSoyadi FROM Musteriler WHERE MusteriNo=?"), {customer}).toString();
        // The Finans row keeps the balance from before the posting, and it keeps the discount only
        // for collections.
        h->db->exec(QStringLiteral("INSERT INTO Finans (MusteriNo, Tarih, MusteriAdi, islemTipi, TahsilatMiktari, OdemeMiktari, Aciklama, bakiye, indirim, deger) "
                                   "VALUES (?,?,?,'Nakit',?,?,?,?,?,1)"),
                    {customer, day + QStringLiteral(" 00:00:00"), name, collection ? QVariant(a) : QVariant(), collection ? QVariant() : QVariant(a), note,
                     before, collection ? QVariant(d) : QVariant()});
        // Read right after the Finans insert, before the cariHareketleri insert replaces it. The
        // movement keeps this number as text in SatisNo.
        const qint64 no = h->db->lastInsertId();
        h->db->exec(QStringLiteral("UPDATE Musteriler SET ToplamBorc=? WHERE MusteriNo=?"), {after, customer});
        // For a collection, the movement records amount plus discount and the balance from before
        // it. For a payment, it records the balance after it.
        h->db->exec(QStringLiteral("INSERT INTO cariHareketleri (Tarih, DetayliTarih, HareketTipi, islemTipi, MusteriAdi, MusteriNo, Alacak, Borc, Bakiye, Aciklama, SatisNo) "
                                   "VALUES (?,?,?,'Nakit',?,?,?,?,?,?,?)"),
                    {day + QStringLiteral(" 00:00:00"), day + QStringLiteral(" 11:00:00"), collection ? QStringLiteral("Tahsilat") : QStringLiteral("Ödeme"), name,
                     QString::number(customer), collection ? QVariant(a + d) : QVariant(), collection ? QVariant() : QVariant(a),
                     collection ? before : after, note, QString::number(no)});
        return no;
    }
    // Opens the finance window on first use, selects the customer and opens the statement, then
    // clears messages so checks see only what follows. Returns null if the customer can't be
    // selected or no statement opened.
    TFormCariHesapEkstresi3* statement(qint64 customer)
    {
        if (!h->fin) h->open();
        if (!h->select(customer)) return nullptr;
        h->fin->BitBtn6->click();
        Messages::clearShown();
        return FormCariHesapEkstresi3;
    }
    // The HareketTipi of each listed row in grid order. The cursor is left past the last row.
    QStringList kinds(TFormCariHesapEkstresi3* s)
    {
        QStringList k;
        Dataset& d = *s->tableCariHareketleri;
        for (d.first(); !d.eof(); d.next()) k << d[QStringLiteral("HareketTipi")].asString();
        return k;
    }
    // Leaves the cursor on the first row of that kind, the row the next action works on. Returns
    // false when none is listed.
    bool selectKind(TFormCariHesapEkstresi3* s, const QString& kind)
    {
        Dataset& d = *s->tableCariHareketleri;
        for (d.first(); !d.eof(); d.next())
            if (d[QStringLiteral("HareketTipi")].asString() == kind) return true;
        return false;
    }

private slots:
    void init() { h = std::make_unique<AccountsHarness>(); }
    void cleanup() { h.reset(); }

    void opensWithTheCustomersMovementsNewestFirst()
    {
        // Twins by name: the statement must list only cust's two movements, newest first, and none
        // of twin's.
        cust = h->addCustomer(QStringLiteral("AYNI AD"), QStringLiteral("05320000001"));
        const qint64 twin = h->addCustomer(QStringLiteral("AYNI AD"), QStringLiteral("05320000002"));
        h->addPurchase(cust, "500", QStringLiteral("2026-12-01"));
        addCash(cust, false, "250", nullptr, QStringLiteral("avans"), QStringLiteral("2026-12-05"));
        h->addPurchase(twin, "999", QStringLiteral("2026-12-03"));
        auto* s = statement(cust);
        QVERIFY(s);
        QVERIFY(!h->fin->isEnabled());
        QCOMPARE(s->windowTitle(), QStringLiteral("Cari Hesap Ekstresi"));
        QCOMPARE(s->Label11->text(), QString::number(cust));
        QCOMPARE(s->Label2->text(), QStringLiteral("AYNI AD"));
        QCOMPARE(kinds(s), (QStringList{"Ödeme", "FINDIK ALIMI"}));
        // The pickers start a month apart, ending on the day the tests treat as today, with tarih1
        // not yet chosen and showing no text.
        QCOMPARE(s->tarih1->date(), QDate(2026, 11, 12));
        QCOMPARE(s->tarih2->date(), QDate(2026, 12, 12));
        QCOMPARE(s->tarih1->shownText(), QString());
        QVERIFY(!s->tarih1->isChosen());
        // Label6 sums the Borç side (-500,00), Label7 the Alacak side (250,00), and Label9 shows
        // the balance, -500 + 250 = -250,00.
        QCOMPARE(s->Label6->text(), QStringLiteral("-500,00"));
        QCOMPARE(s->Label7->text(), QStringLiteral("250,00"));
        QCOMPARE(s->Label9->text(), QStringLiteral("-250,00"));
        // grid: titles, formats, fonts
        QStringList titles;
        for (int c = 0; c < s->DBGrid1->gridModel()->columnCount(); ++c)
            titles << s->DBGrid1->gridModel()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"Detaylı Tarih", "Hareket Tipi", "İşlem Tipi", "Açıklama", "Alınan(Borç)", "Verilen(Alacak)", "Güncel Bakiye"}));
        // Column widths are percentages of the grid, and the amount column takes 14.48.
        QCOMPARE(s->DBGrid1->columns().at(4).widthPercent, 14.48);
        QCOMPARE(s->DBGrid1->displayText(1, 4), QStringLiteral("-500,00"));
        QVERIFY(s->DBGrid1->horizontalHeader()->styleSheet().contains(QStringLiteral("12pt")));   // 1280 × 9 / 1000
    }

    void dateChecks_data()
    {
        // Offsets are days from the day the tests treat as today. Tomorrow is still accepted, two
        // days ahead is refused for either picker, and a start after the end is refused. Each
        // refusal moves focus to the picker named in the focus column.
        QTest::addColumn<int>("startOffset");
        QTest::addColumn<int>("endOffset");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("tomorrow accepted") << 1 << 1 << "" << "";
        QTest::newRow("start day after tomorrow") << 2 << 2 << "Başlangıç Tarihi Gelecek bir tarih olamaz. Lütfen düzeltip tekrar deneyiniz." << "tarih1";
        QTest::newRow("end day after tomorrow") << 0 << 2 << "Bitiş Tarihi Gelecek bir tarih olamaz. Lütfen düzeltip tekrar deneyiniz ." << "tarih2";
        QTest::newRow("start after end") << 0 << -1 << "Başlangıç Tarihi Bitiş tarihinden sonra olamaz. Lütfen düzeltip tekrar deneyiniz ." << "tarih2";
    }
    void dateChecks()
    {
        QFETCH(int, startOffset);
        QFETCH(int, endOffset);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        cust = h->addCustomer(QStringLiteral("AHMET"), QStringLiteral("05320000001"));
        h->addPurchase(cust, "10", QStringLiteral("2026-12-12"));
        auto* s = statement(cust);
        s->show();
        QApplication::setActiveWindow(s);
        s->tarih1->setDate(QDate(2026, 12, 12).addDays(startOffset));
        s->tarih2->setDate(QDate(2026, 12, 12).addDays(endOffset));
        // Each case runs for both BitBtn4 and BitBtn1, and both must give the same result.
        for (QPushButton* b : {s->BitBtn4, s->BitBtn1}) {
            Messages::clearShown();
            ReportOutput::clear();
            // a click on the text of each picker
            QTest::mouseClick(s->tarih1->findChild<QLineEdit*>(), Qt::LeftButton, {}, QPoint(4, 4));
            QTest::mouseClick(s->tarih2->findChild<QLineEdit*>(), Qt::LeftButton, {}, QPoint(4, 4));
            QCOMPARE(s->tarih1->shownText(), s->tarih1->date().toString(QStringLiteral("dd.MM.yyyy")));
            QVERIFY(s->tarih1->isChosen() && s->tarih2->isChosen());
            b->click();
            if (message.isEmpty()) {
                QCOMPARE(Messages::shownTexts(), QStringList());
                // BitBtn4 filters the grid by the chosen day written as dd.MM.yyyy, while BitBtn1
                // produces a preview instead.
                if (b == s->BitBtn4) QVERIFY2(s->tableCariHareketleri->filter().contains(QStringLiteral("'13.12.2026'")), qPrintable(s->tableCariHareketleri->filter()));
                else QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
            } else {
                QCOMPARE(Messages::shownTexts(), QStringList{message});
                QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
                QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 0);
            }
        }
    }

    void tamamFiltersTheRangeByNumberAndAnEmptyRangeDoesNotLockOut()
    {
        cust = h->addCustomer(QStringLiteral("AYNI AD"), QStringLiteral("05320000001"));
        const qint64 twin = h->addCustomer(QStringLiteral("AYNI AD"), QStringLiteral("05320000002"));
        h->addPurchase(cust, "100", QStringLiteral("2026-10-01"));
        h->addPurchase(cust, "200", QStringLiteral("2026-12-01"));
        h->addPurchase(twin, "300", QStringLiteral("2026-12-02"));
        auto* s = statement(cust);
        s->BitBtn4->click();   // unclicked pickers: the last 30 days
        QCOMPARE(Messages::shownTexts(), QStringList());
        // Of cust's two purchases, only the recent one is in range, and twin's is excluded by
        // number, so one row and -200,00.
        QCOMPARE(s->tableCariHareketleri->recordCount(), 1);
        QCOMPARE(s->Label6->text(), QStringLiteral("-200,00"));
        s->tarih1->setDate(QDate(2026, 6, 1));
        s->tarih2->setDate(QDate(2026, 6, 30));
        s->BitBtn4->click();
        // A range with no rows gives an empty grid and 0,00 without a message. A later wider range
        // then works again: both purchases, with a balance of -100 - 200 = -300,00.
        QCOMPARE(s->tableCariHareketleri->recordCount(), 0);
        QCOMPARE(s->Label6->text(), QStringLiteral("0,00"));
        s->tarih2->setDate(QDate(2026, 12, 12));
        s->BitBtn4->click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(s->tableCariHareketleri->recordCount(), 2);
        QCOMPARE(s->ledgerQuery()->recordCount(), 2);
        QCOMPARE(s->Label9->text(), QStringLiteral("-300,00"));
    }

    void tamamRefusesACustomerWithoutMovements()
    {
        cust = h->addCustomer(QStringLiteral("YENİ"), QStringLiteral("05320000001"));
        auto* s = statement(cust);
        // With no movements, BitBtn4 refuses with one message and BitBtn3 with another.
        s->BitBtn4->click();
        QCOMPARE(Messages::shownTexts(), QStringList{"Şimdiye Kadar hiç tahsilat veya ödeme yapılmamış."});
        Messages::clearShown();
        s->BitBtn3->click();
        QCOMPARE(Messages::shownTexts(), QStringList{"Lütfen Önce Veri Ekleyiniz."});
    }

    void raporlaWithOnePickerAndAllDates()
    {
        cust = h->addCustomer(QStringLiteral("AYNI AD"), QStringLiteral("05320000001"));
        const qint64 twin = h->addCustomer(QStringLiteral("AYNI AD"), QStringLiteral("05320000002"));
        h->addPurchase(cust, "100", QStringLiteral("2025-01-01"));
        h->addPurchase(twin, "777", QStringLiteral("2026-12-01"));
        auto* s = statement(cust);
        // Choosing only the end picker, and below only the start picker, is refused with a message
        // and no preview.
        s->tarih2->choose();
        s->BitBtn1->click();
        QCOMPARE(Messages::shownTexts(), QStringList{"Bitiş Tarihi seçtikten sonra Başlangıç Tarihi Boş Olamaz"});
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 0);
        // The harness is rebuilt so the next case starts with neither picker chosen.
        h.reset();
        h = std::make_unique<AccountsHarness>();
        cust = h->addCustomer(QStringLiteral("AYNI AD"), QStringLiteral("05320000001"));
        h->addPurchase(cust, "100", QStringLiteral("2025-01-01"));
        h->addPurchase(h->addCustomer(QStringLiteral("AYNI AD"), QStringLiteral("05320000002")), "777", QStringLiteral("2026-12-01"));
        s = statement(cust);
        s->tarih1->choose();
        s->BitBtn1->click();
        QCOMPARE(Messages::shownTexts(), QStringList{"Başlangıç Tarihi seçtikten sonra Bitiş Tarihi Boş Olamaz"});
        h.reset();
        h = std::make_unique<AccountsHarness>();
        cust = h->addCustomer(QStringLiteral("AYNI AD"), QStringLiteral("05320000001"));
        h->addPurchase(cust, "100", QStringLiteral("2025-01-01"));
        h->addPurchase(h->addCustomer(QStringLiteral("AYNI AD"), QStringLiteral("05320000002")), "777", QStringLiteral("2026-12-01"));
        s = statement(cust);
        s->BitBtn1->click();   // neither chosen: every date of this customer only
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
        const QString all = ReportOutput::last().prepared.allTexts().join('|');
        // The old -100,00 shows that all dates are covered, and twin's 777 is absent, so rows are
        // picked by number. The shared views stay unfiltered.
        QVERIFY2(all.contains(QStringLiteral("-100,00")) && !all.contains(QStringLiteral("777")), qPrintable(all));
        QVERIFY(!h->session()->tableCariHareketleri->filtered());
        QVERIFY(!h->session()->tableFinans->filtered());
    }

    // The printed "TOPLAM" balance is the one the window shows: the customer's balance, which a
    // sum of the columns can't give (a purchase's Alacak is stored negated).
    void thePrintedBalanceIsTheWindows_data()
    {
        QTest::addColumn<bool>("range");
        QTest::newRow("all dates") << false;
        QTest::newRow("a date range") << true;
    }
    void thePrintedBalanceIsTheWindows()
    {
        QFETCH(bool, range);
        cust = h->addCustomer(QStringLiteral("AHMET"), QStringLiteral("05320000001"));
        const qint64 other = h->addCustomer(QStringLiteral("MEHMET"), QStringLiteral("05320000002"));
        h->addPurchase(other, "999");
        // The balance works out as -1.254.580,25 - 1.250 - (500 + 50) + 2.000 = -1.254.380,25. The
        // label, the ledger effect and the printed ToplamBakiye must all equal this, even for a
        // range that leaves out the first purchase.
        h->addPurchase(cust, "1254580,25", QStringLiteral("2026-12-01"));
        h->addPurchase(cust, "1250", QStringLiteral("2026-12-05"));
        addCash(cust, true, "500", "50", QStringLiteral("İndirim:50,00TL"), QStringLiteral("2026-12-08"));
        addCash(cust, false, "2000", nullptr, QStringLiteral("avans"), QStringLiteral("2026-12-09"));
        QCOMPARE(h->ledgerEffect(cust), h->balance(cust));
        auto* s = statement(cust);
        const QString shown = s->Label9->text();
        QCOMPARE(shown, Money::fromUnits(h->balance(cust)).text());
        if (range) {
            s->tarih1->setDate(QDate(2026, 12, 4));
            s->tarih1->choose();
            s->tarih2->setDate(QDate(2026, 12, 12));
            s->tarih2->choose();
        }
        ReportOutput::clear();
        s->BitBtn1->click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
        const PreparedReport& r = ReportOutput::last().prepared;
        const auto printed = r.textsOf(QStringLiteral("ToplamBakiye"));
        QCOMPARE(printed.size(), 1);
        // Thousands dots are dropped before parsing. The printed text must then also match the
        // label character for character.
        QCOMPARE(Money::parse(QString(printed.first().text).remove(QLatin1Char('.'))).units(), h->balance(cust));
        QCOMPARE(printed.first().text, shown);
        QVERIFY2(r.documentName.startsWith(QStringLiteral("Hesap Ekstresi AHMET ")), qPrintable(r.documentName));
        QVERIFY(!h->session()->tableMusteriler->filtered());
    }

    void doubleClickOpensTheEditWindowOfItsKind()
    {
        cust = h->addCustomer(QStringLiteral("AHMET"), QStringLiteral("05320000001"));
        h->addPurchase(cust, "500");
        addCash(cust, true, "100", "10", QStringLiteral("İndirim:10,00TL peşin"));
        auto* s = statement(cust);
        // A purchase row can't be edited: one message and no window.
        QVERIFY(selectKind(s, QStringLiteral("FINDIK ALIMI")));
        s->DBGrid1DblClick();
        QCOMPARE(Messages::shownTexts(), QStringList{"Hareket Tipi, Tahislat veya Ödeme olanlarda düzenleme yapılabilmektedir."});
        QVERIFY(selectKind(s, QStringLiteral("Tahsilat")));
        s->DBGrid1DblClick();
        QVERIFY(FormTahsilat3);
        QPointer<TFormTahsilat3> first = FormTahsilat3;
        s->DBGrid1DblClick();   // a collection window is open: nothing
        QCOMPARE(FormTahsilat3.data(), first.data());
        // The edit window shows the amount without the discount, 100, and the note without its
        // İndirim:10,00TL prefix.
        QCOMPARE(first->tahsilatMiktari->text(), QStringLiteral("100"));
        QCOMPARE(first->Aciklama->toPlainText(), QStringLiteral("peşin"));
    }

    void cancelACollectionWithDiscount()
    {
        cust = h->addCustomer(QStringLiteral("AHMET"), QStringLiteral("05320000001"));
        h->addPurchase(cust, "500");
        const qint64 no = addCash(cust, true, "100", "10", QStringLiteral("İndirim:10,00TL peşin"));
        // A 500 purchase plus a 100 collection with a 10 discount: -500 - 110 = -610.
        QCOMPARE(h->balance(cust), AccountsHarness::u("-610"));
        auto* s = statement(cust);
        QVERIFY(selectKind(s, QStringLiteral("Tahsilat")));
        // Declining the confirmation, captioned Cari Hesap Ekstresi, changes nothing.
        Messages::queueAnswer(false);
        s->S1->trigger();
        QCOMPARE(Messages::shown().last().caption, QStringLiteral("Cari Hesap Ekstresi"));
        QCOMPARE(h->balance(cust), AccountsHarness::u("-610"));
        QVERIFY(selectKind(s, QStringLiteral("Tahsilat")));
        Messages::queueAnswer(true);
        s->S1->trigger();
        QCOMPARE(Messages::lastText(), QStringLiteral("Silme İşleminiz Başarılı Bir Şekilde Gerçekleştirilmiştir"));
        // Accepting gives the 110 back (-610 + 110 = -500) and deletes the movement. The Finans
        // row stays with its amount and stored balance, and its note is prefixed by the cancel
        // time and a cancellation marker.
        QCOMPARE(h->balance(cust), AccountsHarness::u("-500"));
        QCOMPARE(units(QStringLiteral("SELECT count(*) FROM cariHareketleri WHERE HareketTipi='Tahsilat'")), 0);
        QCOMPARE(units(QStringLiteral("SELECT TahsilatMiktari FROM Finans WHERE FinansNo=?"), {no}), AccountsHarness::u("100"));
        QCOMPARE(units(QStringLiteral("SELECT bakiye FROM Finans WHERE FinansNo=?"), {no}), AccountsHarness::u("-610"));
        QCOMPARE(val(QStringLiteral("SELECT Aciklama FROM Finans WHERE FinansNo=?"), {no}).toString(),
                 QStringLiteral("12.12.2026 10:00:00 Tarihinde iptal edilmiştir. İndirim:10,00TL peşin"));
        // The statement stays open, reloaded with only the purchase, and the finance window's
        // balance label follows.
        QVERIFY(FormCariHesapEkstresi3);
        QCOMPARE(kinds(s), QStringList{"FINDIK ALIMI"});
        QCOMPARE(s->Label9->text(), QStringLiteral("-500,00"));
        QCOMPARE(h->fin->lBorc->text(), QStringLiteral("-500,00"));
        QCOMPARE(h->ledgerEffect(cust), h->balance(cust));
        QVERIFY(!h->session()->tableMusteriler->filtered());
    }

    // Another desk holds the write lock for a moment (it is saving a purchase): the cancel waits
    // its turn and goes through, as every posting does; it is neither refused nor told it waited.
    void cancelWaitsWhileAnotherDeskSaves()
    {
        // Two connections on one database file apply only to the embedded SQLite engine.
        if (h->db->isServer()) QSKIP("two engines' connections on one file: the embedded engine only");
        cust = h->addCustomer(QStringLiteral("AHMET"), QStringLiteral("05320000001"));
        h->addPurchase(cust, "500");
        addCash(cust, true, "100", nullptr, QStringLiteral("peşin"));
        auto* s = statement(cust);
        QVERIFY(selectKind(s, QStringLiteral("Tahsilat")));
        // The file of the main database, so the thread can open its own connection to it.
        const QByteArray path = QByteArray(sqlite3_db_filename(h->db->handle(), "main"));
        std::atomic<bool> locked{false};
        std::atomic<bool> otherStored{false};
        // The second connection inserts inside an open transaction, which holds SQLite's write
        // lock for 400 ms until its commit. If opening or inserting throws, locked is still set so
        // the main thread does not wait forever, and the otherStored check then fails.
        std::thread other([&] {
            try {
                auto o = Database::open(QString::fromUtf8(path));
                o->begin();
                o->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi, ToplamBorc) VALUES ('DİĞER MASA', '05320000099', 0)"));
                locked = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                o->commit();
                otherStored = true;
            } catch (const AppError&) {
                locked = true;
            }
        });
        while (!locked) std::this_thread::yield();
        Messages::queueAnswer(true);
        s->S1->trigger();
        other.join();
        QVERIFY(otherStored);
        QCOMPARE(Messages::lastText(), QStringLiteral("Silme İşleminiz Başarılı Bir Şekilde Gerçekleştirilmiştir"));
        QCOMPARE(h->balance(cust), AccountsHarness::u("-500"));
        QCOMPARE(h->ledgerEffect(cust), h->balance(cust));
    }

    void cancelAPaymentAndAPurchaseRefused()
    {
        cust = h->addCustomer(QStringLiteral("AHMET"), QStringLiteral("05320000001"));
        h->addPurchase(cust, "600");
        addCash(cust, false, "250", nullptr, QString());
        QCOMPARE(h->balance(cust), AccountsHarness::u("-350"));
        auto* s = statement(cust);
        QVERIFY(selectKind(s, QStringLiteral("FINDIK ALIMI")));
        s->S1->trigger();
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(Messages::shown().first().kind, Messages::Kind::Warning);   // refused before any question
        QCOMPARE(Messages::lastText(), QStringLiteral("Hareket Tipi sadece Tahsilat ve Ödeme olanları silebilirsiniz."));
        QVERIFY(selectKind(s, QStringLiteral("Ödeme")));
        const QStringList before = h->dump();
        // Only the delete of the movement fails, so the dump is unchanged and one error shows.
        // After re-selecting, the retry succeeds and the 250 payment is taken back: -350 - 250 =
        // -600.
        Database::setFailingWrite(QStringLiteral("DELETE FROM \"cariHareketleri\""));
        Messages::queueAnswer(true);
        s->S1->trigger();
        Database::setFailingWrite(QString());
        QCOMPARE(h->dump(), before);
        QCOMPARE(Messages::shown().last().kind, Messages::Kind::Error);
        QVERIFY(selectKind(s, QStringLiteral("Ödeme")));
        Messages::queueAnswer(true);
        s->S1->trigger();
        QCOMPARE(h->balance(cust), AccountsHarness::u("-600"));
        QCOMPARE(h->ledgerEffect(cust), h->balance(cust));
    }

    void cancelOfAMovementWithoutItsFinansRowChangesNothing()
    {
        cust = h->addCustomer(QStringLiteral("AHMET"), QStringLiteral("05320000001"));
        h->addPurchase(cust, "600");
        addCash(cust, false, "250", nullptr, QString());
        // With no Finans row left, the cancel is stopped with a message and no table changes, even
        // though the movement itself exists.
        h->db->exec(QStringLiteral("DELETE FROM Finans"));
        auto* s = statement(cust);
        QVERIFY(selectKind(s, QStringLiteral("Ödeme")));
        const QStringList before = h->dump();
        Messages::queueAnswer(true);
        s->S1->trigger();
        QVERIFY(Messages::lastText().contains(QStringLiteral("bulunamadı")));
        QCOMPARE(h->dump(), before);
    }

    void excelWritesTheGridAsAWorkbook()
    {
        // A name with a quote and LIKE characters, which must reach its cell unchanged.
        cust = h->addCustomer(QStringLiteral("O'NEIL %_["), QStringLiteral("05320000001"));
        h->addPurchase(cust, "1250,5", QStringLiteral("2026-12-01"));
        addCash(cust, true, "100", "10", QStringLiteral("İndirim:10,00TL peşin"), QStringLiteral("2026-12-05"));
        addCash(cust, false, "12,5", nullptr, QString(), QStringLiteral("2026-12-07"));
        auto* s = statement(cust);
        Workbook::clearHandedOver();
        Workbook::setDesktopOpener({});
        s->BitBtn3->click();
        QCOMPARE(Workbook::handedOver().size(), 1);
        const QString path = Workbook::handedOver().first();
        // the one message names the file written
        QCOMPARE(Messages::shown().size(), 1);
        QVERIFY(Messages::lastText().contains(QDir::toNativeSeparators(path)));
        QVERIFY(path.endsWith(QStringLiteral(".xlsx")));
        const Workbook::Book book = Workbook::read(path);
        QCOMPARE(book.sheets.size(), 1);
        // Row 0 holds the customer name in column 3, row 1 the grid titles, and row 2 is blank.
        // Rows 3 to 5 hold the movements, newest first, and row 6 the totals. Dates and amounts
        // are typed cells, not text.
        const Workbook::Sheet& sh = book.sheets.first();
        QCOMPARE(sh.cell(0, 2).text(), QStringLiteral("Müşteri Adı :"));
        QCOMPARE(sh.cell(0, 3).text(), QStringLiteral("O'NEIL %_["));
        QStringList head;
        for (int c = 0; c < 7; ++c) head << sh.cell(1, c).text();
        QCOMPARE(head, (QStringList{"Detaylı Tarih", "Hareket Tipi", "İşlem Tipi", "Açıklama", "Alınan(Borç)", "Verilen(Alacak)", "Güncel Bakiye"}));
        for (int c = 0; c < 7; ++c) QVERIFY(sh.cell(2, c).isEmpty());
        // newest first, as the grid lists them
        QCOMPARE(sh.cell(3, 0).type, Workbook::Cell::Type::Date);
        QCOMPARE(sh.cell(3, 0).dateTime, QDateTime(QDate(2026, 12, 7), QTime(11, 0)));
        QCOMPARE(sh.cell(3, 1).text(), QStringLiteral("Ödeme"));
        QCOMPARE(sh.cell(3, 5).type, Workbook::Cell::Type::Number);
        QCOMPARE(sh.cell(3, 5).number, 12.5);
        QVERIFY(sh.cell(3, 4).isEmpty());
        QCOMPARE(sh.cell(4, 3).text(), QStringLiteral("İndirim:10,00TL peşin"));
        QCOMPARE(sh.cell(4, 4).number, 110.0);
        QCOMPARE(sh.cell(5, 4).number, -1250.5);
        QCOMPARE(sh.cell(5, 6).number, -1250.5);
        QCOMPARE(sh.cell(6, 3).text(), QStringLiteral("TOPLAM :"));
        // Column totals are Borç 110 - 1250,5 = -1140,5 and Alacak 12,5. The balance column shows
        // the customer's balance instead, -1250,5 - 110 + 12,5 = -1348, not a sum of that column.
        QCOMPARE(sh.cell(6, 4).number, -1140.5);
        QCOMPARE(sh.cell(6, 5).number, 12.5);
        QCOMPARE(sh.cell(6, 6).number, -1348.0);
        QCOMPARE(sh.rowCount(), 7);
        // the grid's own cursor did not move
        QCOMPARE(s->tableCariHareketleri->recNo(), 1);
    }

    void excelWithoutASpreadsheetProgramNamesTheFile()
    {
        cust = h->addCustomer(QStringLiteral("AHMET"), QStringLiteral("05320000001"));
        h->addPurchase(cust, "10");
        auto* s = statement(cust);
        Workbook::clearHandedOver();
        // When the opener returns false, the file is still written and the one message gives its
        // absolute path.
        Workbook::setDesktopOpener([](const QUrl&) { return false; });
        s->BitBtn3->click();
        Workbook::setDesktopOpener({});
        QCOMPARE(Messages::shown().size(), 1);
        QVERIFY(QFileInfo::exists(Workbook::handedOver().first()));
        QVERIFY2(Messages::lastText().contains(QDir::toNativeSeparators(QFileInfo(Workbook::handedOver().first()).absoluteFilePath())),
                 qPrintable(Messages::lastText()));
    }

    void closingEnablesTheFinanceWindow()
    {
        cust = h->addCustomer(QStringLiteral("AHMET"), QStringLiteral("05320000001"));
        auto* s = statement(cust);
        QVERIFY(ekstreAcik);
        // Closing the statement clears ekstreAcik and re-enables the finance window. The main
        // window stays disabled because the finance window is still open.
        s->BitBtn2->click();
        AccountsHarness::flush();
        QVERIFY(!ekstreAcik);
        QVERIFY(h->fin->isEnabled());
        QVERIFY(!h->main.isEnabled());
    }
};

// Generates main for this test class, with the application object its widgets need.
QTEST_MAIN(TestStatement)
#include "test_statement.moc"
