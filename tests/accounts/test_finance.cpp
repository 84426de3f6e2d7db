/*
 * Tests the finance window through the harness. Each test seeds customers, purchases and money
 * rows straight into the database, opens the window, clicks its buttons or triggers its actions,
 * and then checks labels, grids, stored rows, shown messages and report previews. A new harness is
 * built before every test and destroyed after it, so each test works on its own harness. The names
 * helper reads the customer list without moving its cursor, and stored reads one value as text.
 * Several tests also check that the session's shared views end up unfiltered after an operation
 * that filtered them.
 */
#include "AccountsHarness.h"
#include "data/ViewScope.h"
#include "platform/DataGrid.h"
#include <QtTest>

// Qt Test runs each private slot as a test in declaration order, calls init before and cleanup
// after each one, and feeds a slot row by row from its _data function.
class TestFinance : public QObject {
    Q_OBJECT
    std::unique_ptr<AccountsHarness> h;

    // Lists the AdiSoyadi of every row the customer dataset now holds, in its order, so a search
    // result can be compared as a whole list. The current key is saved first and restored after,
    // because the loop leaves the cursor past the last row and later steps expect the selection
    // unchanged.
    QStringList names()
    {
        QStringList n;
        Dataset& d = *h->fin->dSetMusteriler;
        const qint64 keep = d.currentKey();
        for (d.first(); !d.eof(); d.next()) n << d[QStringLiteral("AdiSoyadi")].asString();
        d.gotoKey(keep);
        return n;
    }
    // Returns a single query value as text. An SQL NULL comes back as an empty string, which is
    // how unset columns are checked.
    QString stored(const QString& sql, const QVariantList& p = {}) { return h->db->scalar(sql, p).toString(); }

private slots:
    // A fresh harness for every test, rather than one shared across tests.
    void init() { h = std::make_unique<AccountsHarness>(); }
    void cleanup() { h.reset(); }

    void opensDisablingTheOpenerAndShowsTheFirstCustomer()
    {
        // AHMET starts at -500, and his purchase of 500 below brings the balance label to
        // -1.000,00. ZEKİ is stored with no balance and no movements.
        const qint64 a = h->addCustomer(QStringLiteral("AHMET"), QStringLiteral("05320000001"), "-500");
        h->addCustomer(QStringLiteral("ZEKİ"), QStringLiteral("05320000002"));
        h->addPurchase(a, "500");
        h->open();
        // Opening the finance window disables the window that opened it until it closes.
        QVERIFY(!h->main.isEnabled());
        QCOMPARE(h->fin->windowTitle(), QStringLiteral("FİNANS"));
        QCOMPARE(h->fin->lBorc->text(), QStringLiteral("-1.000,00"));
        QCOMPARE(h->fin->musteriAdi->text(), QStringLiteral("AHMET"));
        QCOMPARE(h->fin->tableCariHareketleri->recordCount(), 1);
        // Moving the selection reloads both the balance label and the movements grid for the new
        // customer, who here has no rows.
        QVERIFY(h->select(2));
        QCOMPARE(h->fin->lBorc->text(), QStringLiteral("0,00"));   // an empty balance reads 0
        QCOMPARE(h->fin->tableCariHareketleri->recordCount(), 0);
        h->fin->kapat->click();
        // After flush the opener is enabled again and formAylikOdemeler3 no longer points to a
        // window.
        AccountsHarness::flush();
        QVERIFY(h->main.isEnabled());
        QVERIFY(!formAylikOdemeler3);
    }

    void telephoneChecks_data()
    {
        // Each row types a telephone into Edit3 and expects exactly one message, or none when the
        // customer must be stored. The rows fix the order of the checks. The bare 05 counts as
        // empty. Length is checked before the 05 prefix, so a ten-digit number not starting with
        // 05 still gets the length message. Only length and prefix are checked, so letters, quotes
        // and LIKE characters are stored.
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("message");
        QTest::newRow("initial 05") << "05" << "Müşteri Telefon Boş Olamaz.";
        QTest::newRow("empty") << "" << "Müşteri Telefon Boş Olamaz.";
        QTest::newRow("10 digits from 05") << "0532123456" << "Müşteri Telefon Numarası 11 haneli olmalı.";
        QTest::newRow("10 digits not 05: length first") << "5321234567" << "Müşteri Telefon Numarası 11 haneli olmalı.";
        QTest::newRow("11 not 05") << "15321234567" << "Müşteri Telefon Numarası 05 ile başlamalı.";
        QTest::newRow("letters accepted") << "05AB12CD345" << "";
        QTest::newRow("quote and percent") << "05'%_[1234]" << "";
    }
    void telephoneChecks()
    {
        QFETCH(QString, tel);
        QFETCH(QString, message);
        h->open();
        // A name with a quote and LIKE pattern characters, to show that the save stores the text
        // exactly as typed.
        h->fin->Edit2->setText(QStringLiteral("O'NEIL %_[x]"));
        h->fin->Edit3->setText(tel);
        h->fin->Button1->click();
        // The number of stored customers: 1 when the telephone passed, 0 when it was refused.
        const qint64 n = h->db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong();
        if (message.isEmpty()) {
            QCOMPARE(Messages::shownTexts(), QStringList());
            QCOMPARE(n, 1);
            QCOMPARE(stored(QStringLiteral("SELECT TelefonNumarasi FROM Musteriler")), tel);
            QCOMPARE(stored(QStringLiteral("SELECT AdiSoyadi FROM Musteriler")), QStringLiteral("O'NEIL %_[x]"));
            // A new customer gets no balance at all, not a zero.
            QVERIFY(stored(QStringLiteral("SELECT ToplamBorc FROM Musteriler")).isEmpty());
        } else {
            QCOMPARE(Messages::shownTexts(), QStringList{message});
            QCOMPARE(n, 0);
        }
    }

    void tooLongNameIsRefusedWithNothingStored()
    {
        h->open();
        // Sixty letters are refused by the store, with one message naming the AdiSoyadi column and
        // no row written.
        h->fin->Edit2->setText(QString(60, QLatin1Char('A')));
        h->fin->Edit3->setText(QStringLiteral("05320000001"));
        h->fin->Button1->click();
        QCOMPARE(Messages::shown().size(), 1);
        QVERIFY(Messages::lastText().contains(QStringLiteral("AdiSoyadi")));
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong(), 0);
        // The dataset is back in Browse rather than left mid-insert. The retry below with a short
        // name stores exactly one row, so the failed save did not leave the window stuck.
        QCOMPARE(h->fin->dSetMusteriler->state(), Dataset::State::Browse);
        // the window still works afterwards
        h->fin->Edit2->setText(QStringLiteral("KISA"));
        h->fin->Button1->click();
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong(), 1);
    }

    void renameCarriedToReceiptsButNotToMovements()
    {
        // Two customers share a name but not a number, and a rename of one must reach only the
        // rows carrying that customer's number.
        const qint64 a = h->addCustomer(QStringLiteral("ALİ VELİ"), QStringLiteral("05320000001"));
        const qint64 other = h->addCustomer(QStringLiteral("ALİ VELİ"), QStringLiteral("05320000009"));
        h->addPurchase(a, "100");
        h->addPurchase(other, "50");
        // A cancelled receipt for a, so the rename is checked against both receipt tables.
        h->db->exec(QStringLiteral("INSERT INTO uretim_hizmet_iptal (MusteriAdi, MusteriTelefon, MusteriNo, HizmetNo) VALUES ('ALİ VELİ','05320000001',?,77)"), {a});
        h->db->exec(QStringLiteral("INSERT INTO Finans (MusteriNo, MusteriAdi, TahsilatMiktari) VALUES (?,'ALİ VELİ',10000)"), {a});
        h->open();
        QVERIFY(h->select(a));
        // After C1 the save button reads Güncelle and Label10 holds the selected customer's
        // number.
        h->fin->C1->trigger();
        QCOMPARE(h->fin->Button1->text(), QStringLiteral("Güncelle"));
        QCOMPARE(h->fin->Label10->text(), QString::number(a));
        h->fin->Edit2->setText(QStringLiteral("ALİ YENİ"));
        h->fin->Edit3->setText(QStringLiteral("05559998877"));
        h->fin->Button1->click();
        QCOMPARE(Messages::shownTexts(), QStringList{"Müşteri Bilgileri başarılı bir şekilde güncellenmiştir."});
        // The new name and telephone reach uretim_hizmet and uretim_hizmet_iptal for a. The other
        // customer's row with the same old name is untouched. The movements in cariHareketleri,
        // queried with the number as text, and the Finans rows keep the old name.
        QCOMPARE(stored(QStringLiteral("SELECT MusteriAdi || '/' || MusteriTelefon FROM uretim_hizmet WHERE MusteriNo=?"), {a}), QStringLiteral("ALİ YENİ/05559998877"));
        QCOMPARE(stored(QStringLiteral("SELECT MusteriAdi || '/' || MusteriTelefon FROM uretim_hizmet_iptal WHERE MusteriNo=?"), {a}), QStringLiteral("ALİ YENİ/05559998877"));
        QCOMPARE(stored(QStringLiteral("SELECT MusteriAdi FROM uretim_hizmet WHERE MusteriNo=?"), {other}), QStringLiteral("ALİ VELİ"));
        QCOMPARE(stored(QStringLiteral("SELECT MusteriAdi FROM cariHareketleri WHERE MusteriNo=?"), {QString::number(a)}), QStringLiteral("ALİ VELİ"));
        QCOMPARE(stored(QStringLiteral("SELECT MusteriAdi FROM Finans WHERE MusteriNo=?"), {a}), QStringLiteral("ALİ VELİ"));
        // the shared views list every receipt again
        QVERIFY(!h->session()->tableUretimHizmet->filtered());
        QVERIFY(!h->session()->tableUretimHizmet_iptal->filtered());
        // the mode stays: a second press updates again
        QCOMPARE(h->fin->Button1->text(), QStringLiteral("Güncelle"));
        // Button2 leaves update mode: the save button reads Kaydet again and the telephone box
        // goes back to 05.
        h->fin->Button2->click();
        QCOMPARE(h->fin->Button1->text(), QStringLiteral("Kaydet"));
        QCOMPARE(h->fin->Edit3->text(), QStringLiteral("05"));
    }

    void renameFailureLeavesEverythingAsBefore()
    {
        const qint64 a = h->addCustomer(QStringLiteral("ALİ"), QStringLiteral("05320000001"));
        h->addPurchase(a, "100");
        // A cancelled receipt gives the save an uretim_hizmet_iptal row to update, so the failure
        // below is reached.
        h->db->exec(QStringLiteral("INSERT INTO uretim_hizmet_iptal (MusteriAdi, MusteriNo, HizmetNo) VALUES ('ALİ',?,77)"), {a});
        h->open();
        h->fin->C1->trigger();
        h->fin->Edit2->setText(QStringLiteral("VELİ"));
        const QStringList before = h->dump();
        // Only the write to uretim_hizmet_iptal fails, and the unchanged dump shows that every
        // other write of the same save was undone too. The failure is switched off straight after
        // the click so the dump and later steps run normally.
        Database::setFailingWrite(QStringLiteral("UPDATE \"uretim_hizmet_iptal\""));
        h->fin->Button1->click();
        Database::setFailingWrite(QString());
        QCOMPARE(h->dump(), before);
        QCOMPARE(Messages::shown().size(), 1);
        // The failure is reported once, as an error, and the selection stays on a.
        QCOMPARE(Messages::shown().first().kind, Messages::Kind::Error);
        QCOMPARE(h->fin->dSetMusteriler->currentKey(), a);
        QVERIFY(!h->session()->tableUretimHizmet->filtered());
    }

    void deleteRefusedWithABalanceAllowedAtZero()
    {
        // A balance of one cent owing is enough to refuse deletion. b has a purchase, but its
        // balance is forced to 0 below, so the rule rests on the stored balance, not on whether
        // movements exist.
        const qint64 a = h->addCustomer(QStringLiteral("BORÇLU"), QStringLiteral("05320000001"), "-0,01");
        const qint64 b = h->addCustomer(QStringLiteral("SIFIR"), QStringLiteral("05320000002"), "0");
        h->addPurchase(b, "100");
        h->db->exec(QStringLiteral("UPDATE Musteriler SET ToplamBorc=0 WHERE MusteriNo=?"), {b});
        h->open();
        QVERIFY(h->select(a));
        h->fin->BitBtn1->click();
        QCOMPARE(Messages::shownTexts(), QStringList{"Bu Müşterinin Aktif Tahsilat/Ödemesi Olduğundan Kayıtlardan Silmenize İzin Verilmedi."});
        QVERIFY(h->select(b));
        Messages::clearShown();
        // The confirmation, captioned Cari Listesi, is answered no and both customers remain.
        // Answered yes, only b is removed, while its movement row in cariHareketleri stays.
        Messages::queueAnswer(false);
        h->fin->BitBtn1->click();
        QCOMPARE(Messages::shown().last().caption, QStringLiteral("Cari Listesi"));
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong(), 2);
        Messages::queueAnswer(true);
        h->fin->BitBtn1->click();
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong(), 1);
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM cariHareketleri WHERE MusteriNo=?"), {QString::number(b)}).toLongLong(), 1);
    }

    void deleteOnAnEmptyList()
    {
        // With no customers, each of these five buttons shows the same message instead of acting,
        // and none of the child windows is created.
        h->open();
        h->fin->BitBtn1->click();
        h->fin->BitBtn2->click();
        h->fin->BitBtn3->click();
        h->fin->BitBtn6->click();
        h->fin->BitBtn7->click();
        QCOMPARE(Messages::shownTexts(), QStringList(5, QStringLiteral("Lütfen Önce Müşteri Ekleyiniz.")));
        QVERIFY(!FormTahsilat3 && !FormOdeme3 && !FormCariHesapEkstresi3);
    }

    void blacklistOnAndOffWithGreyRows()
    {
        const qint64 a = h->addCustomer(QStringLiteral("AHMET"), QStringLiteral("05320000001"));
        const qint64 b = h->addCustomer(QStringLiteral("BEKİR"), QStringLiteral("05320000002"));
        h->open();
        QVERIFY(h->select(b));
        // Declining K1's question stores nothing in BabaAdi and keeps b selected.
        Messages::queueAnswer(false);
        h->fin->K1->trigger();
        QCOMPARE(Messages::shown().last().caption, QStringLiteral("ZEMRA"));
        QCOMPARE(Messages::lastText(), QStringLiteral("Kara Listeye Almak İstediğinizden Emin misiniz ?"));
        QVERIFY(stored(QStringLiteral("SELECT BabaAdi FROM Musteriler WHERE MusteriNo=?"), {b}).isEmpty());
        QCOMPARE(h->fin->dSetMusteriler->currentKey(), b);   // "No" leaves the view as it was
        Messages::queueAnswer(true);
        h->fin->K1->trigger();
        // With BabaAdi at 1, b's row (index 1, after AHMET) is drawn grey. Once K2 sets it to 0,
        // it is not.
        QCOMPARE(stored(QStringLiteral("SELECT BabaAdi FROM Musteriler WHERE MusteriNo=?"), {b}), QStringLiteral("1"));
        QCOMPARE(h->fin->dSetMusteriler->currentKey(), a);   // re-opened at the first row
        QVERIFY(!h->fin->DBGrid1->isGreyRow(0));
        QVERIFY(h->fin->DBGrid1->isGreyRow(1));
        QCOMPARE(h->fin->DBGrid1->rowBackground(1), QColor(158, 158, 158));
        QVERIFY(h->select(b));
        Messages::queueAnswer(true);
        h->fin->K2->trigger();
        QCOMPARE(Messages::lastText(), QStringLiteral("Kara Listeden Çıkarmak İstediğinizden Emin misiniz ?"));
        QCOMPARE(stored(QStringLiteral("SELECT BabaAdi FROM Musteriler WHERE MusteriNo=?"), {b}), QStringLiteral("0"));
        QVERIFY(!h->fin->DBGrid1->isGreyRow(1));
    }

    void searches()
    {
        h->addCustomer(QStringLiteral("IŞIK İNCE"), QStringLiteral("05320000003"));
        h->addCustomer(QStringLiteral("AHMET %_[ÇİFT]"), QStringLiteral("05440000001"));
        h->addCustomer(QStringLiteral("O'NEIL"), QStringLiteral("05320000002"));
        h->open();
        // The window is shown and made active so the name box truly holds focus while text is set,
        // as when a user types.
        h->fin->show();
        QApplication::setActiveWindow(h->fin);
        h->fin->musteriAdi->setFocus();
        QVERIFY(h->fin->musteriAdi->hasFocus());
        h->fin->musteriAdi->setText(QStringLiteral("ışık i"));
        QCOMPARE(h->fin->musteriAdi->text(), QStringLiteral("IŞIK İ"));
        QCOMPARE(names(), QStringList{"IŞIK İNCE"});
        h->fin->musteriAdi->setText(QStringLiteral("o'n"));
        QCOMPARE(names(), QStringList{"O'NEIL"});
        h->fin->musteriAdi->setText(QStringLiteral("%_[ç"));
        QCOMPARE(names(), QStringList{"AHMET %_[ÇİFT]"});   // pattern characters typed are searched as they are matched by LIKE
        // The query text before the blank input, to be compared after it.
        const QString before = h->fin->dSetMusteriler->commandText();
        h->fin->musteriAdi->setText(QStringLiteral("   "));
        QCOMPARE(h->fin->dSetMusteriler->commandText(), before);   // blanks only: no query
        h->fin->Edit4->setFocus();
        // A telephone prefix search. 0532 matches two customers, listed by telephone, so O'NEIL
        // (…0002) comes before IŞIK İNCE (…0003) and AHMET (0544…) is left out.
        h->fin->Edit4->setText(QStringLiteral("0532"));
        QCOMPARE(names(), (QStringList{"O'NEIL", "IŞIK İNCE"}));   // telephone order
        h->fin->Edit4->setText(QString());
        QCOMPARE(names(), (QStringList{"O'NEIL", "IŞIK İNCE", "AHMET %_[ÇİFT]"}));   // everyone, telephone order
        // BitBtn10 brings back the full list in name order and clears the telephone box.
        h->fin->BitBtn10->click();
        QCOMPARE(names(), (QStringList{"AHMET %_[ÇİFT]", "IŞIK İNCE", "O'NEIL"}));
        QCOMPARE(h->fin->Edit4->text(), QString());
    }

    void reportSelectsByNumberAndLeavesTheSharedViewsWhole()
    {
        // Same name, different numbers. The report must pick Finans rows by number, so b has no
        // data while a gets both of its rows, including one stored under another name.
        const qint64 a = h->addCustomer(QStringLiteral("AYNI AD"), QStringLiteral("05320000001"));
        const qint64 b = h->addCustomer(QStringLiteral("AYNI AD"), QStringLiteral("05320000002"));
        // These raw stored amounts print as 100,00 and 200,00, the texts looked for below.
        h->db->exec(QStringLiteral("INSERT INTO Finans (MusteriNo, MusteriAdi, TahsilatMiktari, Tarih) VALUES (?,'AYNI AD',1000000,'2026-12-01 00:00:00')"), {a});
        h->db->exec(QStringLiteral("INSERT INTO Finans (MusteriNo, MusteriAdi, OdemeMiktari, Tarih) VALUES (?,'ESKİ AD',2000000,'2026-12-02 00:00:00')"), {a});
        h->open();
        QVERIFY(h->select(b));
        h->fin->BitBtn7->click();
        QCOMPARE(Messages::shownTexts(), QStringList{"Ödeme/Tahsilat AYNI AD için veri bulunmamaktadır. "});
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 0);
        QVERIFY(h->select(a));
        h->fin->BitBtn7->click();
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
        const QStringList texts = ReportOutput::last().prepared.allTexts();
        QVERIFY2(texts.contains(QStringLiteral("100,00")) && texts.contains(QStringLiteral("200,00")), qPrintable(texts.join('|')));
        // Producing the report leaves the session's shared Finans and Musteriler views unfiltered.
        QVERIFY(!h->session()->tableFinans->filtered());
        QVERIFY(!h->session()->tableMusteriler->filtered());
    }

    // A cancelled payment stays on the report, marked, and is left out of the totals.
    void theReportMarksCancelledRowsAndLeavesThemOutOfItsTotals()
    {
        const qint64 a = h->addCustomer(QStringLiteral("AHMET"), QStringLiteral("05320000001"));
        const QString insert = QStringLiteral("INSERT INTO Finans (MusteriNo, MusteriAdi, islemTipi, TahsilatMiktari, OdemeMiktari, Aciklama, Tarih) "
                                              "VALUES (?,'AHMET',?,?,?,?,?)");
        h->db->exec(insert, {a, QStringLiteral("Nakit"), AccountsHarness::u("1500,25"), QVariant(), QStringLiteral("peşin"), QStringLiteral("2026-12-01 00:00:00")});
        // A payment whose Aciklama starts with the cancellation note. It must be listed as İPTAL
        // Havale and kept out of the payment total.
        h->db->exec(insert, {a, QStringLiteral("Havale"), QVariant(), AccountsHarness::u("250000"),
                             QStringLiteral("12.12.2026 09:00:00 Tarihinde iptal edilmiştir. yanlış müşteri"), QStringLiteral("2026-12-02 00:00:00")});
        h->db->exec(insert, {a, QStringLiteral("Nakit"), QVariant(), AccountsHarness::u("300"), QStringLiteral("avans"), QStringLiteral("2026-12-03 00:00:00")});
        // his purchases (no rows of this report) brought him to -138.000,00
        h->db->exec(QStringLiteral("UPDATE Musteriler SET ToplamBorc=? WHERE MusteriNo=?"), {AccountsHarness::u("-138000"), a});
        h->open();
        QVERIFY(h->select(a));
        h->fin->BitBtn7->click();
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
        const PreparedReport& r = ReportOutput::last().prepared;
        QStringList types;
        for (const PreparedItem& it : r.textsOf(QStringLiteral("IslemTipi"))) types << it.text;
        QCOMPARE(types, (QStringList{"Nakit", "İPTAL Havale", "Nakit"}));
        // the cancelled amount is still shown on its row
        QVERIFY(r.allTexts().contains(QStringLiteral("250.000,00")));
        // Reads the first text of a named report item and parses it after dropping thousands dots,
        // so 1.500,25 becomes 1500,25. A missing item yields -1, so the comparison fails instead
        // of reading an empty list.
        auto total = [&](const char* item) {
            const auto t = r.textsOf(QLatin1String(item));
            return t.isEmpty() ? qint64(-1) : Money::parse(QString(t.first().text).remove(QLatin1Char('.'))).units();
        };
        // Collections total 1500,25 alone and payments 300 alone, because the cancelled 250.000,00
        // is left out of the payment total.
        QCOMPARE(total("ToplamTahsilatMiktari"), AccountsHarness::u("1500,25"));
        QCOMPARE(total("ToplamOdemeMiktari"), AccountsHarness::u("300"));
        // the balance column's total leads to the customer's balance, as the statement's does
        QCOMPARE(total("Toplambakiye"), AccountsHarness::u("-138000"));
        QVERIFY2(r.documentName.startsWith(QStringLiteral("Tahsilat-Ödeme Raporu AHMET ")), qPrintable(r.documentName));
    }

    void oneWindowOfEachKind()
    {
        h->addCustomer(QStringLiteral("AHMET"), QStringLiteral("05320000001"));
        h->open();
        h->fin->BitBtn2->click();
        QVERIFY(FormTahsilat3);
        QVERIFY(tahsilatAcik);
        // While a money window is open, its flag is set and the finance window is disabled.
        QVERIFY(!h->fin->isEnabled());
        QPointer<TFormTahsilat3> first = FormTahsilat3;
        // The button cannot be clicked while the finance window is disabled, so the handler is
        // called directly to reach its own guard. The window already open is reused, not
        // duplicated.
        h->fin->BitBtn2Click();
        QCOMPARE(FormTahsilat3.data(), first.data());
        // Each window is closed a different way: by its button, by close() and by Escape. Each
        // must clear its flag and enable the finance window again.
        FormTahsilat3->BitBtn3->click();
        AccountsHarness::flush();
        QVERIFY(!tahsilatAcik);
        QVERIFY(h->fin->isEnabled());
        h->fin->BitBtn3->click();
        QVERIFY(odemeAcik);
        QVERIFY(!h->fin->isEnabled());
        FormOdeme3->close();
        AccountsHarness::flush();
        QVERIFY(!odemeAcik);
        QVERIFY(h->fin->isEnabled());
        h->fin->BitBtn6->click();
        QVERIFY(ekstreAcik);
        QVERIFY(!h->fin->isEnabled());
        QTest::keyClick(FormCariHesapEkstresi3.data(), Qt::Key_Escape);
        AccountsHarness::flush();
        QVERIFY(!ekstreAcik);
        QVERIFY(h->fin->isEnabled());
        // Escape on the finance window closes it as well, clearing formAylikOdemeler3.
        QTest::keyClick(h->fin, Qt::Key_Escape);
        AccountsHarness::flush();
        QVERIFY(!formAylikOdemeler3);
    }

    void reprintOfAPurchaseMovement()
    {
        const qint64 a = h->addCustomer(QStringLiteral("AHMET"), QStringLiteral("05320000001"));
        const qint64 no = h->addPurchase(a, "1250,5");
        h->open();
        // After F1 there is one preview whose text includes the purchase number. Afterwards
        // neither the session's dsTABLO3 nor the Tablo3 table keeps a row.
        h->fin->F1->trigger();
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
        QVERIFY2(ReportOutput::last().prepared.allTexts().join('|').contains(QString::number(no)),
                 qPrintable(ReportOutput::last().prepared.allTexts().join('|')));
        QCOMPARE(h->session()->dsTABLO3->rowCount(), 0);
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM Tablo3")).toLongLong(), 0);
    }
};

// Generates main, which creates the application object the widgets need and runs the test slots.
QTEST_MAIN(TestFinance)
#include "test_finance.moc"
