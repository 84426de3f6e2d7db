/*
 * Drives the main window's intake panel through a fresh harness for each test. Each test fills the
 * panel's boxes with fill, presses the save handler Button3Click, and then checks the receipts,
 * customers and movements tables, the HizmetNo counter setting, the messages shown, and the
 * panel's boxes and day total. init builds the harness with TamamlaSatisFisi set to "4", which the
 * print test shows makes a save neither print nor preview, so only the tests that change it see
 * report output. Stored quantities and amounts are integers at a scale of 10000 per unit: 100 kg
 * is stored as 1000000.
 */
#include "MainWindowHarness.h"
#include "accounts/FormCariListesi.h"
#include "app/MdiForm.h"
#include "data/Dataset.h"
#include "data/Session.h"
#include "intake/FisToplamlari.h"
#include "intake/IntakePanel.h"
#include "platform/Clock.h"
#include "platform/Regional.h"
#include "data/Settings.h"
#include "platform/DataGrid.h"
#include "platform/Messages.h"
#include "platform/report/Report.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinterInfo>
#include <sqlite3.h>
#include <QtTest>

class TestIntake : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowHarness> h;
    // The window returned by h->unlocked(); init checks it is enabled before any test uses it.
    TMdiForm* f = nullptr;
    // The harness's own connection; tests read results through it and write rows into it directly
    // to set up state the panel did not create.
    Database* db = nullptr;

    // Sets every box a save reads, the note included, so nothing left by an earlier save leaks in.
    // The defaults are 100 kg at 50 % for 1500, which becomes 15000000 units taken off a balance.
    void fill(const QString& ad, const QString& tel, const QString& kg = QStringLiteral("100"),
              const QString& randiman = QStringLiteral("50"), const QString& tutar = QStringLiteral("1500"),
              const QString& not_ = QString())
    {
        f->intake->comboMusteriAdi->setText(ad);
        f->intake->Edit5->setText(tel);
        f->intake->Edit6->setText(kg);
        f->intake->Edit26->setText(randiman);
        f->intake->Edit1->setText(tutar);
        f->intake->SiparisNotu->setText(not_);
    }
    // Row count of one table as the harness reads it; the tests use it to prove that a refused or
    // failed save stored nothing.
    int rows(const QString& table) { return h->rows.count(table); }
    // Inserts a customer straight through the harness, bypassing the panel. balanceUnits is on the
    // same 10000 scale, so 1000000 is a balance of 100.
    void addCustomer(const QString& ad, const QString& tel, qint64 balanceUnits = 0, const QString& baba = QString(), const QString& not_ = QString())
    {
        h->rows.customer(ad, tel, balanceUnits, baba, not_);
    }

private slots:
    void init()
    {
        // Set before the harness builds the window, so it is laid out for a 1280-pixel width;
        // cleanup clears it only after the harness is gone.
        TMdiForm::screenWidthOverride = 1280;
        // The callback writes TamamlaSatisFisi as "4" during setup, so by default a save neither
        // prints nor previews.
        h = std::make_unique<MainWindowHarness>([](Database*) { Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("4")); });
        db = h->db;
        // A disabled window here would mean a list or dialog still holds it, as
        // twoMatchesOpenTheListWithTheText shows while the customer list is open.
        f = h->unlocked();
        QVERIFY(f->isEnabled());
    }
    void cleanup()
    {
        // The harness is destroyed first, while the width override still holds, and the override
        // is then zeroed so no later test inherits it.
        h.reset();
        TMdiForm::screenWidthOverride = 0;
    }

    void firstReceiptNumberAndCounter()
    {
        // On an empty database with no HizmetNo setting, the first save takes 7000001 and writes
        // the same number back to the setting.
        fill(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(db->scalar(QStringLiteral("SELECT HizmetNo FROM uretim_hizmet")).toLongLong(), qint64(7000001));
        QCOMPARE(Settings::read(QStringLiteral("HizmetNo")), QStringLiteral("7000001"));
        fill(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"));
        // Focus is moved away before saving, so the focus check below proves the save itself puts
        // the cursor back.
        f->intake->SiparisNotu->setFocus();
        f->intake->Button3Click();
        QCOMPARE(db->scalar(QStringLiteral("SELECT max(HizmetNo) FROM uretim_hizmet")).toLongLong(), qint64(7000002));
        // the next purchase is typed at once: the cursor is back in the name box
        QCOMPARE(f->focusWidget(), static_cast<QWidget*>(f->intake->comboMusteriAdi));
        QCOMPARE(Settings::read(QStringLiteral("HizmetNo")), QStringLiteral("7000002"));
        // Both saves used the same name and telephone, so the second found the customer the first
        // created instead of adding another.
        QCOMPARE(rows(QStringLiteral("Musteriler")), 1);
        // fields cleared, yield kept, telephone empty (not "05")
        QCOMPARE(f->intake->comboMusteriAdi->text(), QString());
        QCOMPARE(f->intake->Edit5->text(), QString());
        QCOMPARE(f->intake->Edit26->text(), QStringLiteral("50"));
        // The day box sums both saves of fill's defaults: 100 + 100 = 200 kg, and the yield stays
        // 50 % because both were 50.
        QCOMPARE(f->intake->Label14->text(), QStringLiteral("200,00 kg / 50,00 %"));
    }

    // The save leaves the shared views to list its rows when they are next used: whatever a
    // window or report then asks of them (count, walk, a field, a sum) includes the new receipt,
    // its movement and its customer, and the day box counts it at once.
    void sharedViewsListTheSaveWhenNextUsed()
    {
        addCustomer(QStringLiteral("MEVCUT"), QStringLiteral("05320000007"));
        Dataset* receipts = f->session->tableUretimHizmet;
        Dataset* movements = f->session->tableCariHareketleri;
        Dataset* customers = f->session->tableMusteriler;
        // Refreshed before any save, so the checks below read a view that was already open when
        // the saves ran.
        customers->refresh();
        QCOMPARE(receipts->recordCount(), 0);
        QCOMPARE(movements->recordCount(), 0);
        fill(QStringLiteral("MEVCUT"), QStringLiteral("05320000007"), QStringLiteral("100"), QStringLiteral("50"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(f->intake->Label14->text(), QStringLiteral("100,00 kg / 50,00 %"));
        QCOMPARE(receipts->recordCount(), 1);
        QCOMPARE(receipts->fieldByName(QStringLiteral("MusteriAdi")).asString(), QStringLiteral("MEVCUT"));
        int walked = 0;
        for (movements->first(); !movements->eof(); movements->next()) ++walked;
        QCOMPARE(walked, 1);
        // a second receipt and a new customer: the customers view is filtered to him at once
        fill(QStringLiteral("YENİ"), QStringLiteral("05320000008"), QStringLiteral("300"), QStringLiteral("60"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        // Weighted by quantity: (100 × 50 + 300 × 60) / 400 = 23000 / 400 = 57,50 % over 400 kg.
        QCOMPARE(f->intake->Label14->text(), QStringLiteral("400,00 kg / 57,50 %"));
        // The sum comes back in scaled units, so 400 kg is compared with 400 × Money::kScale.
        QCOMPARE(receipts->sum(QStringLiteral("FindikMiktari")).units(), qint64(400) * Money::kScale);
        QCOMPARE(movements->aggregate(Dataset::Agg::Count).toLongLong(), qint64(2));
        QVERIFY(customers->filtered());
        QCOMPARE(customers->fieldByName(QStringLiteral("AdiSoyadi")).asString(), QStringLiteral("YENİ"));
        // a third receipt of the first customer widens the customers view again: both listed
        fill(QStringLiteral("MEVCUT"), QStringLiteral("05320000007"));
        f->intake->Button3Click();
        // Saving an existing customer drops the filter the new customer set, so the view holds
        // both customers again.
        QVERIFY(!customers->filtered());
        QCOMPARE(customers->recordCount(), 2);
        QCOMPARE(receipts->valueAt(2, QStringLiteral("MusteriAdi")).toString(), QStringLiteral("MEVCUT"));
    }

    // The panel keeps the receipt print settings between saves: a setting written in between
    // (the settings window) is the one the next save prints by.
    void printSettingChangedBetweenSavesIsTheNextOnesRule()
    {
        // Test mode makes ReportOutput count each print and preview so the checks can read them;
        // clear zeroes those counts.
        ReportOutput::setTestMode(true);
        ReportOutput::clear();
        fill(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"));
        f->intake->Button3Click();
        // With the "4" written in init, the first save produces neither output.
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Print) + ReportOutput::count(ReportOutput::Kind::Preview), 0);
        // Written between two saves while the panel stays open; the next save must read the new
        // value rather than one it kept.
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("1"));
        fill(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Print), 1);
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 0);
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("2"));
        fill(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"));
        f->intake->Button3Click();
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
        // Removing the key and rewriting "4" checks that the panel has not kept the earlier "2":
        // the counts stay at one print and one preview.
        Settings::remove(QStringLiteral("TamamlaSatisFisi"));
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("4"));
        fill(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"));
        f->intake->Button3Click();
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Print), 1);
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
        ReportOutput::clear();
    }

    // A direct print that fails after the save must not look like a failed save: the operator
    // learns the receipt is stored, its number, and where to print it again.
    void aPrintFailureAfterTheSaveSaysTheReceiptIsStored()
    {
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("1"));
        // A YazdirmaAdedi value that is not a number makes the direct print fail after the receipt
        // is written, and the message quotes that value back.
        Settings::write(QStringLiteral("YazdirmaAdedi"), QStringLiteral("iki"));
        fill(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"));
        f->intake->Button3Click();
        QCOMPARE(db->scalar(QStringLiteral("SELECT HizmetNo FROM uretim_hizmet")).toLongLong(), qint64(7000001));
        // Only one message is shown, and it is the stored-but-not-printed one, not the generic
        // error that starts with "Hata oluştu".
        QCOMPARE(Messages::shown().size(), 1);
        const QString text = Messages::lastText();
        QVERIFY2(text.startsWith(QStringLiteral("7000001 numaralı fiş kaydedildi, ancak yazdırılamadı:")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("'iki'")), qPrintable(text));   // and why
        QVERIFY(text.contains(QStringLiteral("\"GEÇMİŞ KAYITLAR\" penceresinden yeniden yazdırabilirsiniz")));
        QVERIFY(!text.startsWith(QStringLiteral("Hata oluştu")));
        // the boxes are cleared: the purchase is not entered twice
        QCOMPARE(f->intake->comboMusteriAdi->text(), QString());
        QCOMPARE(f->intake->Edit6->text(), QString());
    }

    // "Fiş Yazıcısı" names a queue that is gone: the receipt goes to no other printer; it is
    // stored, and the operator reads that it is and which printer is missing. The same whether the
    // machine has other queues (the test's list) or none at all (the real look-up).
    void aMissingReceiptPrinterPrintsNowhereAndSaysSo_data()
    {
        // With false the test installs its own printer list; with true it leaves test mode and the
        // machine's real printer list is consulted.
        QTest::addColumn<bool>("realLookUp");
        QTest::newRow("other queues installed") << false;
        QTest::newRow("the machine's own list") << true;
    }
    void aMissingReceiptPrinterPrintsNowhereAndSaysSo()
    {
        QFETCH(bool, realLookUp);
        const QString gone = QStringLiteral("Depo Yazıcısı (kaldırıldı)");
        ReportOutput::setTestMode(true);
        ReportOutput::clear();
        if (realLookUp) {
            // The test needs the queue to be absent, so a machine that really has one by that name
            // skips the test rather than failing it.
            if (QPrinterInfo::availablePrinterNames().contains(gone)) QSKIP("the machine has a queue of that name");
            ReportOutput::setTestMode(false);
        } else {
            ReportOutput::setInstalledPrinters(QStringList{QStringLiteral("VeldoranPDF"), QStringLiteral("Kasa")});
        }
        // Runs on every exit after this point, including an early return from a failing check, so
        // test mode and the printer list do not leak into later tests.
        auto restore = qScopeGuard([] {
            ReportOutput::setTestMode(true);
            ReportOutput::setInstalledPrinters(std::nullopt);
        });
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("1"));
        // FisYazicisi2 names the missing queue; with TamamlaSatisFisi at "1" the save tries a
        // direct print to it.
        Settings::write(QStringLiteral("FisYazicisi2"), gone);
        fill(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"));
        f->intake->Button3Click();
        QCOMPARE(db->scalar(QStringLiteral("SELECT HizmetNo FROM uretim_hizmet")).toLongLong(), qint64(7000001));
        // No print is counted, even though VeldoranPDF and Kasa are installed in the first data
        // row.
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Print), 0);
        QCOMPARE(Messages::shownTexts(),
                 QStringList{QStringLiteral("7000001 numaralı fiş kaydedildi, ancak yazdırılamadı:\n'Depo Yazıcısı (kaldırıldı)' yazıcısı "
                                            "bulunamadı; yazıcının açık ve bu bilgisayarda kurulu olduğunu ya da ayarlardaki yazıcı "
                                            "seçimini kontrol ediniz.\n\nFişi \"GEÇMİŞ KAYITLAR\" penceresinden yeniden yazdırabilirsiniz.")});
        // The message is an error although the receipt was stored, and the boxes are still
        // cleared.
        QCOMPARE(Messages::shown().first().kind, Messages::Kind::Error);
        QCOMPARE(f->intake->comboMusteriAdi->text(), QString());
        // an installed printer of the setting prints as before
        if (!realLookUp) {
            ReportOutput::setInstalledPrinters(QStringList{QStringLiteral("Kasa")});
            Settings::write(QStringLiteral("FisYazicisi2"), QStringLiteral("Kasa"));
            Messages::clearShown();
            fill(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"));
            f->intake->Button3Click();
            QCOMPARE(Messages::shownTexts(), QStringList());
            QCOMPARE(ReportOutput::count(ReportOutput::Kind::Print), 1);
            QCOMPARE(ReportOutput::last().printer, QStringLiteral("Kasa"));
        }
    }

    void emptyCounterTakesHighestOfBothTables()
    {
        // Rows holding only a number stand for numbers already taken. With the counter setting
        // unset, the next number is the highest in either table plus one: max(7000005, 7000010) +
        // 1 = 7000011.
        db->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo) VALUES (7000005)"));
        db->exec(QStringLiteral("INSERT INTO uretim_hizmette_islemler (HizmetNo) VALUES (7000010)"));
        fill(QStringLiteral("A"), QStringLiteral("05321234567"));
        f->intake->Button3Click();
        QCOMPARE(db->scalar(QStringLiteral("SELECT max(HizmetNo) FROM uretim_hizmet")).toLongLong(), qint64(7000011));
    }

    void counterOnExistingNumberSkipsAndBalanceChangesOnce()
    {
        addCustomer(QStringLiteral("AYŞE"), QStringLiteral("05320000001"), 0);
        // The counter is at 7000002 while 7000003 and 7000004 are already stored, so the save
        // steps past both to 7000005 and writes that back.
        db->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo) VALUES (7000003), (7000004)"));
        Settings::write(QStringLiteral("HizmetNo"), QStringLiteral("7000002"));
        // 250,5 with a decimal comma is 2505000 units; the balance starts at 0 and must drop by
        // that amount exactly once, to -2505000.
        fill(QStringLiteral("AYŞE"), QStringLiteral("05320000001"), QStringLiteral("10"), QStringLiteral("50"), QStringLiteral("250,5"));
        f->intake->Button3Click();
        QCOMPARE(db->scalar(QStringLiteral("SELECT max(HizmetNo) FROM uretim_hizmet")).toLongLong(), qint64(7000005));
        QCOMPARE(Settings::read(QStringLiteral("HizmetNo")), QStringLiteral("7000005"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler")).toLongLong(), qint64(-2505000));
    }

    // The day box adds a save to what it showed only when nothing else was written in between:
    // a receipt stored at another desk, or by another window of this one, is counted too.
    void dayBoxCountsReceiptsStoredElsewhereBetweenSaves()
    {
        fill(QStringLiteral("A"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("50"));
        f->intake->Button3Click();
        QCOMPARE(f->intake->Label14->text(), QStringLiteral("100,00 kg / 50,00 %"));
        // Stored in the same text form as the save's own date, so the day total counts the foreign
        // row as today's.
        const QString today = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        {
            // A second connection to the same file stands in for another desk; it closes at the
            // end of the block, before the next save.
            auto other = Database::open(h->env.dbPath());
            other->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo, FindikMiktari, RANDIMAN, VerilisTarihi) VALUES (7100001, ?, ?, ?)"),
                        {qint64(300) * Money::kScale, qint64(60) * Money::kScale, today});
        }
        fill(QStringLiteral("A"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("50"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        // (100 × 50 + 300 × 60 + 100 × 50) / 500 = 28000 / 500 = 56,00 %. The foreign row is
        // recounted, not just the 100 kg saved added to the earlier total.
        QCOMPARE(f->intake->Label14->text(), QStringLiteral("500,00 kg / 56,00 %"));
        // Written on the panel's connection but not through the panel, standing in for another
        // window of this program.
        db->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo, FindikMiktari, RANDIMAN, VerilisTarihi) VALUES (7100002, ?, ?, ?)"),
                 {qint64(500) * Money::kScale, qint64(40) * Money::kScale, today});
        fill(QStringLiteral("A"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("50"));
        f->intake->Button3Click();
        // 1100 kg is shown in tons, and the yield is (28000 + 500 × 40 + 100 × 50) / 1100 = 53000
        // / 1100 ≈ 48,18 %.
        QCOMPARE(f->intake->Label14->text(), QStringLiteral("1,10 ton / 48,18 %"));
        // and a plain run of saves adds up to what the database holds
        for (int i = 0; i < 3; ++i) {
            fill(QStringLiteral("B"), QStringLiteral("05321234568"), QStringLiteral("12,5"), QStringLiteral("51,25"));
            f->intake->Button3Click();
        }
        // Recounts the day straight from the database and formats it with the same helpers, so the
        // label must equal a full recount.
        const FisToplamlariSonuc t = GunFisToplamlari(db, Clock::today(), Clock::today());
        QCOMPARE(f->intake->Label14->text(), MiktarMetni(t.toplamMiktar) + QStringLiteral(" / ") + RandimanMetni(t.genelRandiman));
        // 1100 + 3 × 12,5 = 1137,5 kg, written as 11375 / 10 to stay in integers.
        QCOMPARE(t.toplamMiktar.units(), qint64(11375) * Money::kScale / 10);
    }

    // Back at the front, the main window's day box counts what another desk stored meanwhile.
    void dayBoxCountsAnotherDesksReceiptWhenTheWindowComesBack()
    {
        fill(QStringLiteral("A"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("50"));
        f->intake->Button3Click();
        QCOMPARE(f->intake->Label14->text(), QStringLiteral("100,00 kg / 50,00 %"));
        // A separate top-level window takes activation, so the main window can later be brought
        // back to the front.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        {
            auto other = Database::open(h->env.dbPath());
            other->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo, FindikMiktari, RANDIMAN, VerilisTarihi) VALUES (7100001, ?, ?, ?)"),
                        {qint64(300) * Money::kScale, qint64(60) * Money::kScale, Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        }
        // Nothing changes while the main window stays in the background.
        QCOMPARE(f->intake->Label14->text(), QStringLiteral("100,00 kg / 50,00 %"));
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        // QTRY_COMPARE waits for the refresh that coming back starts: 100 + 300 = 400 kg at (5000
        // + 18000) / 400 = 57,50 %.
        QTRY_COMPARE(f->intake->Label14->text(), QStringLiteral("400,00 kg / 57,50 %"));
        // nothing new: coming back again asks the server nothing more than its notices
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        // Statement::executions counts executed statements; an unchanged count shows the return
        // ran no query through Statement.
        const quint64 statements = Statement::executions();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        QCOMPARE(Statement::executions(), statements);

        // a database that cannot answer (here: the receipts' table out of reach) costs no
        // message box: closing one would bring the window back and try again, over and over
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        Database::open(h->env.dbPath())
            ->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo, FindikMiktari, RANDIMAN, VerilisTarihi) VALUES (7100002, ?, ?, ?)"),
                   {qint64(100) * Money::kScale, qint64(50) * Money::kScale, Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        // Renaming the table makes any count of receipts fail while the row written just above
        // waits to be counted.
        db->exec(QStringLiteral("ALTER TABLE uretim_hizmet RENAME TO uretim_hizmet_gecici"));
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        // Gives a queued refresh time to run and fail before the checks.
        QTest::qWait(50);
        QCOMPARE(Messages::shownTexts(), QStringList());
        // The label keeps the last good total instead of showing an error or a zero.
        QCOMPARE(f->intake->Label14->text(), QStringLiteral("400,00 kg / 57,50 %"));
        // Restored before the save, so the save and its recount work again.
        db->exec(QStringLiteral("ALTER TABLE uretim_hizmet_gecici RENAME TO uretim_hizmet"));
        // the next save counts the day anew
        fill(QStringLiteral("A"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("50"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        // 100 × 50 + 300 × 60 + 100 × 50 + 100 × 50 = 33000, and 33000 / 600 = 55,00 % over 600
        // kg, which includes the row the failed refresh missed.
        QCOMPARE(f->intake->Label14->text(), QStringLiteral("600,00 kg / 55,00 %"));
    }

    // a counter far behind a long run of taken numbers (another desk's, an old settings file)
    // jumps past the highest number in any table instead of walking the run
    void counterFarBehindJumpsPastTheHighestNumber()
    {
        // One transaction makes the 58 inserts from 7000003 to 7000060 a single write.
        Transaction t(db);
        for (qint64 n = 7000003; n <= 7000060; ++n) db->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo) VALUES (?)"), {n});
        db->exec(QStringLiteral("INSERT INTO uretim_hizmet_iptal (HizmetNo) VALUES (7000075)"));
        t.commit();
        Settings::write(QStringLiteral("HizmetNo"), QStringLiteral("7000002"));
        fill(QStringLiteral("A"), QStringLiteral("05321234567"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        // The highest taken number is 7000075, in the cancelled table, so the save takes 7000076
        // rather than walking up to 7000061.
        QCOMPARE(db->scalar(QStringLiteral("SELECT max(HizmetNo) FROM uretim_hizmet")).toLongLong(), qint64(7000076));
    }

    void emptyReceiptTableRestarts()
    {
        // A counter of 7000099 with no receipts in any table: numbering starts over at 7000001
        // instead of continuing.
        Settings::write(QStringLiteral("HizmetNo"), QStringLiteral("7000099"));
        fill(QStringLiteral("A"), QStringLiteral("05321234567"));
        f->intake->Button3Click();
        QCOMPARE(db->scalar(QStringLiteral("SELECT HizmetNo FROM uretim_hizmet")).toLongLong(), qint64(7000001));
    }

    // a number once handed out is never handed out again, whichever table holds it now
    void numbersOfCancelledAndProcessedReceiptsAreNotReused()
    {
        fill(QStringLiteral("A"), QStringLiteral("05321234567"));
        f->intake->Button3Click();
        // The first save took 7000001. Marking 7000002 as cancelled and 7000003 as processed
        // leaves 7000004 as the next free number.
        db->exec(QStringLiteral("INSERT INTO uretim_hizmet_iptal (HizmetNo) VALUES (7000002)"));
        db->exec(QStringLiteral("INSERT INTO uretim_hizmette_islemler (HizmetNo) VALUES (7000003)"));
        fill(QStringLiteral("A"), QStringLiteral("05321234567"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(db->scalar(QStringLiteral("SELECT max(HizmetNo) FROM uretim_hizmet")).toLongLong(), qint64(7000004));
        QCOMPARE(Settings::read(QStringLiteral("HizmetNo")), QStringLiteral("7000004"));
        // the live table's numbers are unique in the file itself
        QVERIFY_THROWS_EXCEPTION(DbError, db->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo) VALUES (7000004)")));
    }

    // Another desk holds the file's write lock: the save waits a few seconds, then tells the
    // operator in Turkish, stores nothing, keeps the boxes, and works once the file is free.
    void busyDatabaseIsReportedAndNothingStored()
    {
        if (db->isServer()) QSKIP("the file's own write lock; the server's is tested in test_server");
        fill(QStringLiteral("A"), QStringLiteral("05321234567"));
        f->intake->Button3Click();
        // A snapshot of every row after a good save, compared after the refused save to prove
        // nothing was written.
        const QStringList before = h->rows.dump();
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(db->path()).constData(), &other), SQLITE_OK);
        // BEGIN IMMEDIATE on a separate SQLite handle takes the file's write lock and holds it
        // until the ROLLBACK below.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        fill(QStringLiteral("B"), QStringLiteral("05321234568"));
        QElapsedTimer t;
        t.start();
        f->intake->Button3Click();
        // At least 4000 ms: the save waits for the lock before giving up.
        QVERIFY(t.elapsed() >= 4000);
        QCOMPARE(Messages::shownTexts().size(), 1);
        QVERIFY2(Messages::lastText().contains(QStringLiteral("başka bir program tarafından kullanılıyor")), qPrintable(Messages::lastText()));
        // The boxes still hold B, so pressing save again needs no retyping.
        QCOMPARE(f->intake->comboMusteriAdi->text(), QStringLiteral("B"));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(h->rows.dump(), before);
        Messages::clearShown();
        // Same boxes with the lock released: the retry stores the receipt as 7000002, the next
        // number after the first save.
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(db->scalar(QStringLiteral("SELECT max(HizmetNo) FROM uretim_hizmet")).toLongLong(), qint64(7000002));
    }

    void validations_data()
    {
        QTest::addColumn<QString>("ad");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("message");
        // With both boxes empty only the name message appears, so the name is checked before the
        // telephone.
        QTest::newRow("name empty first") << "" << "" << "Müşteri Adı Boş Olamaz.";
        QTest::newRow("name blanks only") << "   " << "05321234567" << "Müşteri Adı Boş Olamaz.";
        QTest::newRow("telephone empty") << "A" << "" << "Müşteri Telefon Boş Olamaz.";
        // A telephone holding only the prefilled 05 counts as empty.
        QTest::newRow("telephone 05 alone") << "A" << "05" << "Müşteri Telefon Boş Olamaz.";
        // 0532123456 has ten digits and starts with 05, so only the length rule fails.
        QTest::newRow("ten digits") << "A" << "0532123456" << "Müşteri Telefon Numarası 11 haneli olmalı.";
        QTest::newRow("starts with 1") << "A" << "15321234567" << "Müşteri Telefon Numarası 05 ile başlamalı.";
    }
    void validations()
    {
        QFETCH(QString, ad);
        QFETCH(QString, tel);
        QFETCH(QString, message);
        fill(ad, tel);
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList{message});
        QCOMPARE(rows(QStringLiteral("uretim_hizmet")), 0);
        // The counter setting is still unset, so a refused entry takes no number.
        QCOMPARE(Settings::read(QStringLiteral("HizmetNo")), QString());
        QVERIFY(f->intake->Button3->isEnabled());
        // The telephone box keeps what was typed, a lone 05 included.
        QCOMPARE(f->intake->Edit5->text(), tel);
    }

    void balancesAndMovement()
    {
        addCustomer(QStringLiteral("VAR OLAN"), QStringLiteral("05320000002"), 1000000);   // 100
        // 1250,5 kg at 52,5 % for 300, stored as 12505000, 525000 and 3000000 units at the 10000
        // scale.
        fill(QStringLiteral("VAR OLAN"), QStringLiteral("05320000002"), QStringLiteral("1250,5"), QStringLiteral("52,5"), QStringLiteral("300"), QStringLiteral("KURU"));
        f->intake->Button3Click();
        // The amount is subtracted from the existing balance: 1000000 - 3000000 = -2000000.
        QCOMPARE(db->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler WHERE TelefonNumarasi='05320000002'")).toLongLong(), qint64(-2000000));
        fill(QStringLiteral("YENİ MÜŞTERİ"), QStringLiteral("05320000003"), QStringLiteral("100"), QStringLiteral("50"), QStringLiteral("1500"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        Statement m(db, QStringLiteral("SELECT MusteriNo, ToplamBorc FROM Musteriler WHERE AdiSoyadi='YENİ MÜŞTERİ'"));
        QVERIFY(m.step());
        const qint64 no = m.integer(0);
        // A new customer starts at 0, so 1500 leaves a balance of -15000000.
        QCOMPARE(m.integer(1), qint64(-15000000));
        Statement c(db, QStringLiteral("SELECT Aciklama, Bakiye, Alacak, Borc, HizmetTutar, islemTipi, HareketTipi, MusteriNo, SatisNo, Tarih, DetayliTarih, FindikMiktari, RANDIMAN, MusteriAdi "
                                                 "FROM cariHareketleri ORDER BY no DESC LIMIT 1"));
        QVERIFY(c.step());
        // The movement names the second receipt, 7000002, because the first save took 7000001.
        QCOMPARE(c.text(0), QStringLiteral("7000002 nolu Hizmet."));
        QCOMPARE(c.integer(1), qint64(-15000000));
        // Alacak carries the negative amount, Borc stays 0, and Bakiye equals the customer's new
        // balance.
        QCOMPARE(c.integer(2), qint64(-15000000));
        QCOMPARE(c.integer(3), qint64(0));
        QCOMPARE(c.integer(4), qint64(-15000000));
        QCOMPARE(c.text(5), QStringLiteral("FINDIK"));
        QCOMPARE(c.text(6), QStringLiteral("FINDIK ALIMI"));
        QCOMPARE(c.text(7), QString::number(no));
        QCOMPARE(c.text(8), QStringLiteral("7000002"));
        // Tarih holds the day at midnight and DetayliTarih the time of the save, both taken from
        // the harness clock.
        QCOMPARE(c.text(9), QStringLiteral("2026-12-12 00:00:00"));
        QCOMPARE(c.text(10), QStringLiteral("2026-12-12 10:00:00"));
        QCOMPARE(c.integer(11), qint64(1000000));
        QCOMPARE(c.text(13), QStringLiteral("YENİ MÜŞTERİ"));
        Statement r(db, QStringLiteral("SELECT FindikMiktari, RANDIMAN, Tutar, SiparisNotu, TamamlamaTarihi, ParaAlindi, MusteriNo, islemTipi FROM uretim_hizmet WHERE HizmetNo=7000001"));
        QVERIFY(r.step());
        QCOMPARE(r.integer(0), qint64(12505000));
        QCOMPARE(r.integer(1), qint64(525000));
        QCOMPARE(r.integer(2), qint64(3000000));
        QCOMPARE(r.text(3), QStringLiteral("KURU"));
        // TamamlamaTarihi is one year after the receipt's day, and ParaAlindi starts at 0.
        QCOMPARE(r.text(4), QStringLiteral("2027-12-12 00:00:00"));
        QCOMPARE(r.integer(5), qint64(0));
        QCOMPARE(r.text(7), QStringLiteral("FINDIK ALIMI"));
        // the new customer stays the current row of the customers view, filtered to it
        QVERIFY(f->session->tableMusteriler->filtered());
        QCOMPARE(f->session->tableMusteriler->recordCount(), 1);
        QCOMPARE(f->session->tableMusteriler->fieldByName(QStringLiteral("MusteriNo")).asInteger(), no);
    }

    // The balance, the receipt and its movement come from one exact value, whatever its fifth
    // decimal: none of them may round differently.
    void oneExactAmountEverywhere()
    {
        // 0,00005 kg and an amount of 1,00005 each fall half a unit between scaled values: 0,5 and
        // 10000,5 units.
        fill(QStringLiteral("KESİN"), QStringLiteral("05320000009"), QStringLiteral("0,00005"), QStringLiteral("50"), QStringLiteral("1,00005"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        // Each half rounds up, to 1 and 10001, and the balance, the receipt and the movement all
        // carry the same 10001.
        QCOMPARE(db->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler")).toLongLong(), qint64(-10001));
        QCOMPARE(db->scalar(QStringLiteral("SELECT Tutar FROM uretim_hizmet")).toLongLong(), qint64(10001));
        QCOMPARE(db->scalar(QStringLiteral("SELECT FindikMiktari FROM uretim_hizmet")).toLongLong(), qint64(1));
        QCOMPARE(db->scalar(QStringLiteral("SELECT Alacak FROM cariHareketleri")).toLongLong(), qint64(-10001));
        QCOMPARE(db->scalar(QStringLiteral("SELECT Bakiye FROM cariHareketleri")).toLongLong(), qint64(-10001));
    }

    void sameCustomerFoundDespiteLeftoverFilterAndCase()
    {
        fill(QStringLiteral("KEMAL"), QStringLiteral("05320000004"));
        f->intake->Button3Click();   // new customer: the customers view stays filtered to it
        fill(QStringLiteral("ZEYNEP"), QStringLiteral("05320000005"));
        f->intake->Button3Click();   // another new one: filter now on ZEYNEP
        // A lower-case name inserted directly, then searched for in upper case below.
        addCustomer(QStringLiteral("hasan"), QStringLiteral("05320000006"));
        fill(QStringLiteral("KEMAL"), QStringLiteral("05320000004"));
        f->intake->Button3Click();
        fill(QStringLiteral("HASAN"), QStringLiteral("05320000006"));
        f->intake->Button3Click();
        // Three customers, not five: KEMAL is found again although the view was left filtered to
        // ZEYNEP, and HASAN matches hasan.
        QCOMPARE(rows(QStringLiteral("Musteriler")), 3);
        // Two saves of 1500 for KEMAL: 2 × -15000000.
        QCOMPARE(db->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler WHERE TelefonNumarasi='05320000004'")).toLongLong(), qint64(-30000000));
    }

    void failureLeavesNoTrace_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("prefix");
        // Each row makes a different one of a save's three writes fail; the other two must be
        // undone as well.
        QTest::newRow("movement write fails") << "INSERT INTO \"cariHareketleri\"" << "Veritabanı hatası oluştu: ";
        QTest::newRow("receipt write fails") << "INSERT INTO \"uretim_hizmet\"" << "Veritabanı hatası oluştu: ";
        QTest::newRow("balance write fails") << "UPDATE \"Musteriler\"" << "Veritabanı hatası oluştu: ";
    }
    void failureLeavesNoTrace()
    {
        QFETCH(QString, failing);
        QFETCH(QString, prefix);
        addCustomer(QStringLiteral("MEVCUT"), QStringLiteral("05320000007"), 50000);
        fill(QStringLiteral("MEVCUT"), QStringLiteral("05320000007"));
        f->intake->Button3Click();
        const QStringList before = h->rows.dump();
        // Makes the named write fail until it is cleared just below, so only this one press is
        // affected.
        Database::setFailingWrite(failing);
        fill(QStringLiteral("MEVCUT"), QStringLiteral("05320000007"));
        f->intake->Button3Click();
        Database::setFailingWrite(QString());
        QCOMPARE(Messages::shownTexts().size(), 1);
        QVERIFY2(Messages::lastText().startsWith(prefix), qPrintable(Messages::lastText()));
        QCOMPARE(h->rows.dump(), before);
        QCOMPARE(Settings::read(QStringLiteral("HizmetNo")), QStringLiteral("7000002"));   // the counter moved on
        QCOMPARE(f->intake->comboMusteriAdi->text(), QStringLiteral("MEVCUT"));                   // fields kept
        QVERIFY(f->intake->Button3->isEnabled());
        // pressing KAYDET again stores the purchase once
        Messages::clearShown();
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(rows(QStringLiteral("uretim_hizmet")), 2);
        QCOMPARE(rows(QStringLiteral("cariHareketleri")), 2);
        // A starting balance of 50000, then two stored saves of 1500 each; the failed press left
        // no mark.
        QCOMPARE(db->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler")).toLongLong(), qint64(50000 - 2 * 15000000));
    }

    void failedNewCustomerLeavesNoViewNarrowed()
    {
        addCustomer(QStringLiteral("MEVCUT"), QStringLiteral("05320000007"));
        // The movement insert fails, so the whole save is rolled back, the new customer's row
        // included.
        Database::setFailingWrite(QStringLiteral("INSERT INTO \"cariHareketleri\""));
        fill(QStringLiteral("YENİ MÜŞTERİ"), QStringLiteral("05320000008"));
        f->intake->Button3Click();
        Database::setFailingWrite(QString());
        QCOMPARE(rows(QStringLiteral("Musteriler")), 1);
        // the view is not left filtered to the customer that was rolled back
        QVERIFY(!f->session->tableMusteriler->filtered());
        QCOMPARE(f->session->tableMusteriler->recordCount(), 1);
        // and the second press stores the new customer once
        Messages::clearShown();
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(rows(QStringLiteral("Musteriler")), 2);
    }

    void badInputNeverBreaksAnything_data()
    {
        QTest::addColumn<QString>("ad");
        QTest::addColumn<QString>("kg");
        QTest::addColumn<QString>("tutar");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("message");
        // A quote, SQL wildcards and brackets are stored exactly as typed and must then match only
        // literally in the search.
        QTest::newRow("quote") << "O'NEIL" << "10" << "5" << true << "";
        QTest::newRow("percent and underscore") << "%_ADAM_%" << "10" << "5" << true << "";
        QTest::newRow("bracket") << "[ALİ]" << "10" << "5" << true << "";
        // 51 characters, one over the 50-character limit for AdiSoyadi that the message names.
        QTest::newRow("too long for the column") << QString(51, QChar(u'Ş')) << "10" << "5" << false
                                                 << "Veritabanı hatası oluştu: 'AdiSoyadi' alanına en fazla 50 karakter girilebilir; girilen 51 karakter.";
        QTest::newRow("far too long") << QString(300, QChar(u'A')) << "10" << "5" << false
                                      << "Veritabanı hatası oluştu: 'AdiSoyadi' alanına en fazla 50 karakter girilebilir; girilen 300 karakter.";
        // A period followed by a single digit is not a thousands group, so 12.5 is refused.
        QTest::newRow("amount with period") << "A" << "10" << "12.5" << false << "Hata oluştu: ";
        QTest::newRow("amount with letters") << "A" << "10" << "12TL" << false << "Hata oluştu: ";
        QTest::newRow("empty quantity") << "A" << "" << "5" << false << "Hata oluştu: FINDIK MİKTARI alanı boş olamaz.";
        QTest::newRow("empty amount") << "A" << "10" << "" << false << "Hata oluştu: TUTAR alanı boş olamaz.";
        // 87.50 is refused because the group after its period has two digits, while 87.500 is read
        // as 87500.
        QTest::newRow("amount with a short group") << "A" << "10" << "87.50" << false
                                                   << "Hata oluştu: TUTAR alanındaki '87.50' geçerli bir sayı değil.";
        // once stored as a huge negative number, the customer's balance with it
        QTest::newRow("amount beyond the money range") << "A" << "10" << "1000000000000000" << false << "Hata oluştu: ";
    }
    // Each row is checked the same way. The last data row, 1000000000000000 at the 10000 scale,
    // would be 10^19, beyond the largest signed 64-bit value of about 9,22 × 10^18, so it must be
    // refused.
    void badInputNeverBreaksAnything()
    {
        QFETCH(QString, ad);
        QFETCH(QString, kg);
        QFETCH(QString, tutar);
        QFETCH(bool, stored);
        QFETCH(QString, message);
        // The telephone and the 50 % yield are fixed, so only the name, quantity and amount vary
        // between rows.
        fill(ad, QStringLiteral("05321112233"), kg, QStringLiteral("50"), tutar);
        f->intake->Button3Click();
        if (stored) {
            QCOMPARE(Messages::shownTexts(), QStringList());
            QCOMPARE(db->scalar(QStringLiteral("SELECT AdiSoyadi FROM Musteriler")).toString(), ad);
            QCOMPARE(db->scalar(QStringLiteral("SELECT MusteriAdi FROM uretim_hizmet")).toString(), ad);
            // and the name is found again by the search, literally
            f->intake->comboMusteriAdi->setText(ad);
            // Return in the name box runs the search; the telephone box filling with 05321112233
            // shows the exact name was found.
            f->intake->comboMusteriAdiKeyDown(Qt::Key_Return);
            QCOMPARE(f->intake->Edit5->text(), QStringLiteral("05321112233"));
        } else {
            QCOMPARE(Messages::shownTexts().size(), 1);
            QVERIFY2(Messages::lastText().startsWith(message), qPrintable(Messages::lastText()));
            QCOMPARE(rows(QStringLiteral("uretim_hizmet")), 0);
            QCOMPARE(rows(QStringLiteral("Musteriler")), 0);
            QCOMPARE(rows(QStringLiteral("cariHareketleri")), 0);
        }
    }

    // A note longer than its column is named with its column, and nothing is stored.
    void aTooLongNoteNamesItsColumn()
    {
        // 300 characters against the 255-character SiparisNotu column.
        fill(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("50"),
             QStringLiteral("1500"), QString(300, QLatin1Char('N')));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(),
                 QStringList{QStringLiteral("Veritabanı hatası oluştu: 'SiparisNotu' alanına en fazla 255 karakter girilebilir; girilen 300 karakter.")});
        QCOMPARE(rows(QStringLiteral("uretim_hizmet")), 0);
        QCOMPARE(rows(QStringLiteral("Musteriler")), 0);
    }

    // The amount box reads the money texts the program itself shows.
    void amountTakesTheProgramsOwnGrouping_data()
    {
        QTest::addColumn<QString>("tutar");
        QTest::addColumn<qint64>("units");
        // Periods group thousands as the program prints money: 87.500 is 87500, which times 10000
        // is 875000000 units.
        QTest::newRow("thousands") << "87.500" << qint64(875000000);
        // 1254580,25 × 10000 = 12545802500 units.
        QTest::newRow("millions with decimals") << "1.254.580,25" << qint64(12545802500);
        QTest::newRow("plain") << "87500" << qint64(875000000);
    }
    void amountTakesTheProgramsOwnGrouping()
    {
        QFETCH(QString, tutar);
        QFETCH(qint64, units);
        fill(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("50"), tutar);
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(db->scalar(QStringLiteral("SELECT Tutar FROM uretim_hizmet")).toLongLong(), units);
        // The new customer's balance is the exact negative of the stored amount.
        QCOMPARE(db->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler")).toLongLong(), -units);
    }

    // Entering the telephone box keeps the prefilled "05": the caret goes after it, so the
    // digits typed next follow it.
    void telephoneKeepsItsPrefixWhenEntered_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("Tab") << false;
        QTest::newRow("click at its left edge") << true;
    }
    void telephoneKeepsItsPrefixWhenEntered()
    {
        QFETCH(bool, byClick);
        IntakePanel* p = f->intake;
        // The window must be active for keyboard focus to move the way a real Tab or click would
        // move it.
        QApplication::setActiveWindow(f);
        p->Edit5->setText(QStringLiteral("05"));
        p->comboMusteriAdi->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p->comboMusteriAdi));
        // The click lands 3 pixels in from the left edge, where the caret would sit before the
        // prefix.
        if (byClick) QTest::mouseClick(p->Edit5, Qt::LeftButton, {}, QPoint(3, p->Edit5->height() / 2));
        else QTest::keyClick(p->comboMusteriAdi, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p->Edit5));
        QVERIFY(!p->Edit5->hasSelectedText());
        // The caret sits after the two prefix characters with nothing selected, so typing appends
        // instead of replacing 05.
        QCOMPARE(p->Edit5->cursorPosition(), 2);
        // Nine more digits make the full eleven.
        QTest::keyClicks(p->Edit5, QStringLiteral("321234567"));
        QCOMPARE(p->Edit5->text(), QStringLiteral("05321234567"));
    }

    // The customer box shows the picked customer's totals only while that customer is in the
    // boxes, and follows a cancelled receipt.
    void customerBoxForgetsAClearedCustomer_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("name emptied") << "comboMusteriAdi";
        QTest::newRow("telephone changed") << "Edit5";
    }
    void customerBoxForgetsAClearedCustomer()
    {
        QFETCH(QString, box);
        addCustomer(QStringLiteral("İSMAİL ŞAHİN"), QStringLiteral("05329990001"));
        // One purchase movement for customer '1', the customer just added, so the box shows a
        // count of 1.
        db->exec(QStringLiteral("INSERT INTO cariHareketleri (MusteriNo, HareketTipi, FindikMiktari, RANDIMAN) VALUES ('1', 'FINDIK ALIMI', 1000000, 500000)"));
        // Part of the name is enough for the search to pick the single match.
        f->intake->comboMusteriAdi->setText(QStringLiteral("ŞAHİN"));
        f->intake->comboMusteriAdiKeyDown(Qt::Key_Return);
        QVERIFY(f->intake->Panel28->isVisible());
        QCOMPARE(f->intake->Label17->text(), QStringLiteral("1"));
        auto* e = f->intake->findChild<QLineEdit*>(box);
        e->selectAll();
        // Backspace over the selected text empties that box, which must hide the customer's box.
        QTest::keyClick(e, Qt::Key_Backspace);
        QVERIFY(!f->intake->Panel28->isVisible());
        // the same customer picked again shows the box again
        f->intake->comboMusteriAdi->setText(QStringLiteral("ŞAHİN"));
        f->intake->comboMusteriAdiKeyDown(Qt::Key_Return);
        QVERIFY(f->intake->Panel28->isVisible());
    }

    // A name of 30 letters shows whole in the name box; a short one keeps the box's letter size.
    void nameBoxShowsALongNameWhole()
    {
        QLineEdit* box = f->intake->comboMusteriAdi;
        // The size before any long name, compared against the size after each change.
        const int regular = box->font().pixelSize();
        const QString name = QStringLiteral("MEHMET ALİ KARAKOÇOĞLU ŞÜKRÜOĞ");
        QCOMPARE(name.size(), 30);
        box->setText(name);
        QCOMPARE(box->font().pixelSize(), regular);   // the window made room for it
        QVERIFY(QFontMetrics(box->font()).horizontalAdvance(name) <= box->contentsRect().width() - 4);
        // a screen too narrow for that: the box takes smaller letters rather than hide the start
        box->clear();
        box->setMinimumWidth(0);
        // A fixed 260-pixel width leaves too little room for the 30 letters at the regular size.
        box->setFixedWidth(260);
        f->intake->resize(f->intake->size() + QSize(0, 1));   // lays the boxes out again
        box->setText(name);
        QVERIFY2(QFontMetrics(box->font()).horizontalAdvance(name) <= box->contentsRect().width() - 4,
                 qPrintable(QStringLiteral("%1 px font, box %2 px").arg(box->font().pixelSize()).arg(box->width())));
        // The shrunk font must not go below 9 pixels.
        QVERIFY(box->font().pixelSize() >= 9);
        box->setText(QStringLiteral("ALİ VELİ"));
        // A short name brings the regular size back.
        QCOMPARE(box->font().pixelSize(), regular);
    }

    void customerBoxFollowsACancelledReceipt()
    {
        fill(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"));
        f->intake->Button3Click();
        // A second save of 300 kg, so the customer box counts 2 receipts and 100 + 300 = 400 kg.
        fill(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("300"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        f->intake->comboMusteriAdi->setText(QStringLiteral("ALİ VELİ"));
        f->intake->comboMusteriAdiKeyDown(Qt::Key_Return);
        QVERIFY(f->intake->Panel28->isVisible());
        QCOMPARE(f->intake->Label17->text(), QStringLiteral("2"));
        QCOMPARE(f->intake->Label18->text(), QStringLiteral("400,00 kg"));
        // Button2Click opens the window that FormUrunHazir then points to; the next line checks
        // that it exists.
        f->Button2Click();
        TFormUrunHazir* w = FormUrunHazir;
        QVERIFY(w);
        QVERIFY(w->dsetUretimHizmet->locate(QStringLiteral("HizmetNo"), {qint64(7000002)}));
        // Answers yes to the confirmation that F2 shows before cancelling the current receipt,
        // 7000002.
        Messages::queueAnswer(true);
        w->F2->trigger();
        w->close();
        // Processes pending deletions, so the closed window is gone before the box is read.
        MainWindowHarness::flushDeletes();
        // Only the 100 kg receipt is still counted.
        QCOMPARE(f->intake->Label17->text(), QStringLiteral("1"));
        QCOMPARE(f->intake->Label18->text(), QStringLiteral("100,00 kg"));
    }

    // "Fiş Sayısı" counts the customer's receipts: his collections and payments are movements
    // of his account, not receipts.
    void customerBoxCountsReceiptsOnly_data()
    {
        QTest::addColumn<int>("collections");
        QTest::addColumn<int>("payments");
        QTest::newRow("one collection") << 1 << 0;
        QTest::newRow("a collection and two payments") << 1 << 2;
    }
    void customerBoxCountsReceiptsOnly()
    {
        QFETCH(int, collections);
        QFETCH(int, payments);
        fill(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("50"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        const qint64 customer = db->scalar(QStringLiteral("SELECT MusteriNo FROM Musteriler")).toLongLong();
        for (int i = 0; i < collections + payments; ++i) {
            // Each posting goes through the session's ledger, adding a cash movement to the
            // customer's account but no receipt.
            Ledger::CashPosting c;
            c.kind = i < collections ? Ledger::Cash::Collection : Ledger::Cash::Payment;
            c.customerNo = customer;
            c.customerName = QStringLiteral("ALİ VELİ");
            c.type = QStringLiteral("Nakit");
            c.amount = Money::fromWhole(100);
            c.at = Clock::now();
            f->session->ledger->postCash(c);
        }
        // One purchase movement plus one for each posting.
        QCOMPARE(rows(QStringLiteral("cariHareketleri")), 1 + collections + payments);
        f->intake->comboMusteriAdi->setText(QStringLiteral("ALİ VELİ"));
        f->intake->comboMusteriAdiKeyDown(Qt::Key_Return);
        QVERIFY(f->intake->Panel28->isVisible());
        // Still 1 receipt of 100 kg at 50 %, whatever the number of collections and payments.
        QCOMPARE(f->intake->Label17->text(), QStringLiteral("1"));
        QCOMPARE(f->intake->Label18->text(), QStringLiteral("100,00 kg"));
        QCOMPARE(f->intake->Label3->text(), QStringLiteral("50,00 %"));
        // Computing the box must not leave the session's movements view filtered to this customer.
        QVERIFY(!f->session->tableCariHareketleri->filtered());
    }

    void searchesPickAndCustomerBox()
    {
        addCustomer(QStringLiteral("İSMAİL ŞAHİN"), QStringLiteral("05329990001"), 0, QString(), QStringLiteral("ESKİ BORCU VAR"));
        // Two purchases, 100 kg at 50 and 300 kg at 60, plus a Tahsilat movement with no quantity.
        db->exec(QStringLiteral("INSERT INTO cariHareketleri (MusteriNo, HareketTipi, FindikMiktari, RANDIMAN) VALUES ('1', 'FINDIK ALIMI', 1000000, 500000), "
                                "('1', 'FINDIK ALIMI', 3000000, 600000), ('1', 'Tahsilat', NULL, NULL)"));
        f->intake->comboMusteriAdi->setText(QStringLiteral("şah"));
        // setText upper-cases the typed text by Turkish rules: ş becomes Ş.
        QCOMPARE(f->intake->comboMusteriAdi->text(), QStringLiteral("ŞAH"));
        // ŞAH is found inside İSMAİL ŞAHİN, the only match, so Return fills the name, telephone
        // and hidden customer number.
        f->intake->comboMusteriAdiKeyDown(Qt::Key_Return);
        QCOMPARE(f->intake->comboMusteriAdi->text(), QStringLiteral("İSMAİL ŞAHİN"));
        QCOMPARE(f->intake->Edit5->text(), QStringLiteral("05329990001"));
        QCOMPARE(f->intake->MusteriNoGizli->text(), QStringLiteral("1"));
        // The customer's note turns on the warning label and starts Timer2.
        QVERIFY(f->intake->Timer2->isActive());
        QCOMPARE(f->intake->cariUyari->text(), QStringLiteral("ESKİ BORCU VAR"));
        QVERIFY(f->intake->Panel28->isVisible());
        QCOMPARE(f->intake->Label17->text(), QStringLiteral("2"));   // the collection is no receipt
        QCOMPARE(f->intake->Label18->text(), QStringLiteral("400,00 kg"));
        // (100 × 50 + 300 × 60) / 400 = 57,50 %.
        QCOMPARE(f->intake->Label3->text(), QStringLiteral("57,50 %"));
        QVERIFY(!f->session->tableCariHareketleri->filtered());
        // a customer without a note stops the warning; found by telephone
        addCustomer(QStringLiteral("NOTSUZ"), QStringLiteral("05329990002"));
        f->intake->Edit5->setText(QStringLiteral("05329990002"));
        // Return in the telephone box searches by telephone and fills in the name.
        f->intake->Edit5KeyDown(Qt::Key_Return);
        QCOMPARE(f->intake->comboMusteriAdi->text(), QStringLiteral("NOTSUZ"));
        QVERIFY(!f->intake->Timer2->isActive());
        QVERIFY(!f->intake->cariUyari->isVisible());
        // A customer with no movements shows 0 receipts and 0,00 kg.
        QCOMPARE(f->intake->Label17->text(), QStringLiteral("0"));
        QCOMPARE(f->intake->Label18->text(), QStringLiteral("0,00 kg"));
    }

    void blacklistRefusedFromBothSearchesAndList()
    {
        // The fourth argument "1" puts the customer on the list that every search refuses.
        addCustomer(QStringLiteral("KARA LİSTE"), QStringLiteral("05329990003"), 0, QStringLiteral("1"));
        f->intake->comboMusteriAdi->setText(QStringLiteral("KARA"));
        f->intake->comboMusteriAdiKeyDown(Qt::Key_Return);
        QCOMPARE(Messages::lastText(), QStringLiteral("Cari/Müşteri Kara Listede Olduğundan İşlem Yapılmasına İzin Verilemiyor."));
        // A refused name search clears the name box.
        QCOMPARE(f->intake->comboMusteriAdi->text(), QString());
        Messages::clearShown();
        f->intake->Edit5->setText(QStringLiteral("05329990003"));
        f->intake->Edit5KeyDown(Qt::Key_Return);
        QCOMPARE(Messages::shownTexts().size(), 1);
        QCOMPARE(f->intake->Edit5->text(), QStringLiteral("05329990003"));   // the telephone stays
        QVERIFY(!f->intake->Panel28->isVisible());
        // from the list: refused, list stays open, intake unchanged
        Messages::clearShown();
        f->intake->comboMusteriAdi->setText(QStringLiteral("BAŞKA"));
        // Opened as the intake's own list, with the name box holding BAŞKA so that an unchanged
        // panel is easy to see.
        TFormCARI_LISTESI* l = openCustomerList(f->session, f->intake, f);
        l->Edit2->setText(QStringLiteral("05329990003"));
        QCOMPARE(l->dsetMusteriler->recordCount(), 1);
        // Label10Click picks the listed customer; the pick is refused with a single message.
        l->Label10Click();
        QCOMPARE(Messages::shownTexts().size(), 1);
        QVERIFY(FormCARI_LISTESI);
        QVERIFY(l->isVisible());
        QCOMPARE(f->intake->comboMusteriAdi->text(), QStringLiteral("BAŞKA"));
        // The refused customer's row is drawn grey.
        QVERIFY(l->DBGrid1->isGreyRow(0));
        l->close();
    }

    void twoMatchesOpenTheListWithTheText()
    {
        addCustomer(QStringLiteral("MEHMET ÖZ"), QStringLiteral("05321000001"));
        addCustomer(QStringLiteral("AHMET ÖZ"), QStringLiteral("05321000002"));
        // AHMET KAYA shares AHMET ÖZ's telephone but does not contain ÖZ in the name.
        addCustomer(QStringLiteral("AHMET KAYA"), QStringLiteral("05321000002"));
        f->intake->comboMusteriAdi->setText(QStringLiteral("ÖZ"));
        // Two names contain ÖZ, so instead of picking one, the list opens with the typed text and
        // the main window is disabled while it is up.
        f->intake->comboMusteriAdiKeyDown(Qt::Key_Return);
        QVERIFY(FormCARI_LISTESI);
        QCOMPARE(FormCARI_LISTESI->Edit1->text(), QStringLiteral("ÖZ"));
        QCOMPARE(FormCARI_LISTESI->dsetMusteriler->recordCount(), 2);
        QVERIFY(!f->isEnabled());
        // pick the current (first by name) row: AHMET ÖZ
        FormCARI_LISTESI->DBGrid1DblClick();
        // After a pick the list is either deleted or hidden, and the main window is enabled again.
        QVERIFY(!FormCARI_LISTESI || !FormCARI_LISTESI->isVisible());
        QCOMPARE(f->intake->comboMusteriAdi->text(), QStringLiteral("AHMET ÖZ"));
        QVERIFY(f->isEnabled());
        // telephone with two matches
        f->intake->Edit5->setText(QStringLiteral("05321000002"));
        // Two customers share 05321000002, so the list opens with the telephone in its second
        // search box.
        f->intake->Edit5KeyDown(Qt::Key_Return);
        QVERIFY(FormCARI_LISTESI);
        QCOMPARE(FormCARI_LISTESI->Edit2->text(), QStringLiteral("05321000002"));
        QCOMPARE(FormCARI_LISTESI->dsetMusteriler->recordCount(), 2);
        FormCARI_LISTESI->Label1Click();
    }
};

// QTEST_MAIN creates the QApplication that the window and focus checks need, then runs the private
// slots, calling init before and cleanup after each test.
QTEST_MAIN(TestIntake)
#include "test_intake.moc"
