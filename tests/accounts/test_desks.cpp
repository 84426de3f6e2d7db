#include "AccountsHarness.h"
#include "data/DbCheck.h"
#include "data/Ledger.h"
#include "intake/FormUrunHazir.h"
#include "platform/Clock.h"
#include <QtTest>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

// Another desk writes the same file between what a window shows and what the operator does: the
// posting starts from what is stored then, never from what the window read earlier.
class TestDesks : public QObject {
    Q_OBJECT
    std::unique_ptr<AccountsHarness> h;
    std::unique_ptr<Database> otherDb;      // the other desk's connection to the same file
    std::unique_ptr<Ledger> other;
    qint64 cust = -1;
    static constexpr qint64 kTl = 10000;    // units of one lira

    void otherDeskBuys(qint64 liras)
    {
        Ledger::Purchase p;
        p.name = QStringLiteral("AHMET YILMAZ");
        p.phone = QStringLiteral("05320000001");
        p.amount = Money::fromUnits(liras * kTl);
        p.quantity = Money::fromUnits(100 * kTl);
        p.yield = Money::fromUnits(50 * kTl);
        p.at = Clock::now();
        other->savePurchase(p);
    }
    void balanceMatchesMovements(qint64 expected)
    {
        QCOMPARE(h->balance(cust), expected);
        QCOMPARE(h->ledgerEffect(cust), expected);
    }

private slots:
    void init()
    {
        h = std::make_unique<AccountsHarness>();
        otherDb = Database::open(h->env.dbPath());
        other = std::make_unique<Ledger>(otherDb.get());
        cust = h->addCustomer(QStringLiteral("AHMET YILMAZ"), QStringLiteral("05320000001"));
        h->addPurchase(cust, "5000");
        h->open();
        QVERIFY(h->select(cust));
    }
    void cleanup()
    {
        other.reset();
        otherDb.reset();
        h.reset();
    }

    // The finance window shows -5.000,00; the other desk stores a 1.000,00 purchase; this desk's
    // collection or payment moves the stored balance, not the one the window showed.
    void cashAfterAnotherDesksPurchase_data()
    {
        QTest::addColumn<bool>("collection");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("payment 5000") << false << qint64(-1000);
        QTest::newRow("collection 5000") << true << qint64(-11000);
    }
    void cashAfterAnotherDesksPurchase()
    {
        QFETCH(bool, collection);
        QFETCH(qint64, expected);
        QCOMPARE(h->fin->dSetMusteriler->fieldByName(QStringLiteral("ToplamBorc")).asMoney().units(), -5000 * kTl);
        otherDeskBuys(1000);
        if (collection) h->fin->BitBtn2->click();
        else h->fin->BitBtn3->click();
        TCashWindow* w = collection ? static_cast<TCashWindow*>(FormTahsilat3.data()) : static_cast<TCashWindow*>(FormOdeme3.data());
        QVERIFY(w);
        w->amountBox()->setText(QStringLiteral("5000"));
        w->TahsilatTipi->setCurrentIndex(0);
        Messages::clearShown();
        Messages::queueAnswer(false);
        w->saveClick();
        balanceMatchesMovements(expected * kTl);
        // the window shows what is stored now
        QCOMPARE(h->fin->dSetMusteriler->fieldByName(QStringLiteral("ToplamBorc")).asMoney().units(), expected * kTl);
    }

    // An edit and a delete of a collection move the balance by the stored movement's effect.
    void editAndDeleteAfterAnotherDesksPurchase()
    {
        h->fin->BitBtn2->click();
        TFormTahsilat3* w = FormTahsilat3;
        w->amountBox()->setText(QStringLiteral("1000"));
        w->TahsilatTipi->setCurrentIndex(0);
        Messages::queueAnswer(false);
        w->saveClick();
        AccountsHarness::flush();
        balanceMatchesMovements(-6000 * kTl);

        h->fin->BitBtn6->click();
        TFormCariHesapEkstresi3* s = FormCariHesapEkstresi3;
        QVERIFY(s);
        Dataset& mv = *s->tableCariHareketleri;
        for (mv.first(); !mv.eof(); mv.next())
            if (mv[QStringLiteral("HareketTipi")].asString() == QLatin1String("Tahsilat")) break;
        QVERIFY(!mv.eof());
        s->DBGrid1DblClick();
        TFormTahsilat3* e = FormTahsilat3;
        QVERIFY(e);
        otherDeskBuys(1000);    // -7000 stored
        e->amountBox()->setText(QStringLiteral("2500"));
        Messages::queueAnswer(false);
        e->saveClick();
        balanceMatchesMovements(-8500 * kTl);
    }

    // The statement's cancel while the other desk keeps saving: it waits its turn instead of
    // failing at once, and cancels against the stored balance.
    void statementCancelWhileAnotherDeskWrites()
    {
        h->fin->BitBtn3->click();
        TFormOdeme3* w = FormOdeme3;
        w->amountBox()->setText(QStringLiteral("2000"));
        w->TahsilatTipi->setCurrentIndex(0);
        Messages::queueAnswer(false);
        w->saveClick();
        AccountsHarness::flush();
        balanceMatchesMovements(-3000 * kTl);

        h->fin->BitBtn6->click();
        TFormCariHesapEkstresi3* s = FormCariHesapEkstresi3;
        QVERIFY(s);
        Dataset& mv = *s->tableCariHareketleri;
        for (mv.first(); !mv.eof(); mv.next())
            if (mv[QStringLiteral("HareketTipi")].asString() == QStringLiteral("Ödeme")) break;
        QVERIFY(!mv.eof());
        otherDeskBuys(700);     // committed after the window read its rows
        Messages::clearShown();
        Messages::queueAnswer(true);
        s->S1Click();
        QCOMPARE(Messages::lastText(), QStringLiteral("Silme İşleminiz Başarılı Bir Şekilde Gerçekleştirilmiştir"));
        balanceMatchesMovements(-5700 * kTl);
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM cariHareketleri WHERE HareketTipi='Ödeme'")).toInt(), 0);
    }

    // Another program on the same database buys without a pause while this desk cancels
    // collections and payments one after another from the statement window, the window's own
    // events running between the clicks: every cancel waits its turn and goes through.
    void statementCancelsWhileAnotherProgramBuys_data()
    {
        QTest::addColumn<bool>("realBoxes");
        QTest::newRow("answered through the seam") << false;
        // the question and the success box shown for real, their event loops running, and
        // answered by a click as the operator answers them
        QTest::newRow("real boxes") << true;
    }
    void statementCancelsWhileAnotherProgramBuys()
    {
        QFETCH(bool, realBoxes);
#ifndef VELDORAN_BENCH
        QSKIP("the desk program (veldoran-bench) is not built");
#else
        constexpr int kCancels = 100;
        for (int i = 0; i < kCancels; ++i) {
            Ledger::CashPosting c;
            c.kind = i % 2 ? Ledger::Cash::Payment : Ledger::Cash::Collection;
            c.customerNo = cust;
            c.customerName = QStringLiteral("AHMET YILMAZ");
            c.type = QStringLiteral("Nakit");
            c.amount = Money::fromUnits((10 + i) * kTl);
            c.at = Clock::now();
            h->session()->ledger->postCash(c);
        }
        h->fin->BitBtn6->click();
        TFormCariHesapEkstresi3* s = FormCariHesapEkstresi3;
        QVERIFY(s);
        Dataset& mv = *s->tableCariHareketleri;

        QTemporaryDir run;
        QVERIFY(QDir(run.path()).mkpath(QStringLiteral("ayar")));
        QProcess desk;
        desk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        desk.start(QStringLiteral(VELDORAN_BENCH), {QStringLiteral("--desk"), h->env.dbPath(), run.path() + QStringLiteral("/ayar"),
                                                   QStringLiteral("100000"), QStringLiteral("masa2"), QStringLiteral("purchase")});
        QByteArray out;
        while (!out.contains("READY\n") && desk.state() != QProcess::NotRunning) {
            desk.waitForReadyRead(100);
            out += desk.readAllStandardOutput();
        }
        QVERIFY(out.contains("READY\n"));
        const qint64 receiptsBefore = h->db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet")).toLongLong();
        QFile(run.path() + QStringLiteral("/basla")).open(QIODevice::WriteOnly);
        // the other program is buying before the first cancel
        QTRY_VERIFY(h->db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet")).toLongLong() > receiptsBefore + 5);

        QTimer clicker;
        if (realBoxes) {
            Messages::setTestMode(false);
            connect(&clicker, &QTimer::timeout, [] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    if (!box || !box->isVisible()) continue;
                    QAbstractButton* b = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok);
                    if (b) b->click();
                }
            });
            clicker.start(5);
        }
        auto restore = qScopeGuard([] { Messages::setTestMode(true); });
        QStringList refused;
        for (int i = 0; i < kCancels; ++i) {
            for (mv.first(); !mv.eof(); mv.next()) {
                const QString kind = mv[QStringLiteral("HareketTipi")].asString();
                if (kind == QLatin1String("Tahsilat") || kind == QStringLiteral("Ödeme")) break;
            }
            QVERIFY(!mv.eof());
            Messages::clearShown();
            if (!realBoxes) Messages::queueAnswer(true);
            s->S1->trigger();
            if (Messages::lastText() != QStringLiteral("Silme İşleminiz Başarılı Bir Şekilde Gerçekleştirilmiştir"))
                refused << Messages::lastText() + QStringLiteral(" [") + Messages::lastDetails() + QStringLiteral("]");
            QCoreApplication::processEvents();
        }
        const qint64 receiptsAfter = h->db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet")).toLongLong();
        QFile(run.path() + QStringLiteral("/dur")).open(QIODevice::WriteOnly);
        QVERIFY(desk.waitForFinished(60000));
        out += desk.readAllStandardOutput();
        QCOMPARE(desk.exitCode(), 0);
        QVERIFY2(!out.contains("HATA"), out.constData());
        QVERIFY2(out.contains("DONE "), out.constData());
        // the other program really bought all along
        QVERIFY2(receiptsAfter > receiptsBefore + 20, qPrintable(QString::number(receiptsAfter - receiptsBefore)));
        QVERIFY2(refused.isEmpty(), qPrintable(QStringLiteral("%1 of %2 refused: ").arg(refused.size()).arg(kCancels) + refused.join(QStringLiteral(" / "))));
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM cariHareketleri WHERE MusteriNo=? AND HareketTipi IN ('Tahsilat','Ödeme')"),
                               {QString::number(cust)}).toInt(), 0);
        QList<qint64> customers;
        {
            PreparedStatement st = h->db->prepared(QStringLiteral("SELECT MusteriNo FROM Musteriler"));
            while (st.step()) customers << st.integer(0);
        }
        QVERIFY(customers.size() > 1);
        for (qint64 c : customers) QCOMPARE(h->ledgerEffect(c), h->balance(c));
#endif
    }

    // "CARİ SİL" on a customer the window shows at zero, whom another desk has just bought from.
    void deleteRefusedWhenTheBalanceMovedElsewhere()
    {
        const qint64 zero = h->addCustomer(QStringLiteral("VELİ KAYA"), QStringLiteral("05320000002"));
        h->fin->dSetMusteriler->refresh();
        QVERIFY(h->select(zero));
        QVERIFY(h->fin->dSetMusteriler->fieldByName(QStringLiteral("ToplamBorc")).asMoney().isZero());
        Ledger::Purchase p;
        p.name = QStringLiteral("VELİ KAYA");
        p.phone = QStringLiteral("05320000002");
        p.amount = Money::fromUnits(300 * kTl);
        p.at = Clock::now();
        other->savePurchase(p);
        Messages::clearShown();
        Messages::queueAnswer(true);
        h->fin->BitBtn1Click();
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler WHERE MusteriNo=?"), {zero}).toInt(), 1);
        QCOMPARE(h->balance(zero), -300 * kTl);
        QVERIFY(Messages::shownTexts().join(QLatin1Char('\n')).contains(QStringLiteral("Aktif Tahsilat/Ödemesi")));
    }

    // Both desks had the receipt listed; the other desk cancels it first.
    void receiptCancelledAtAnotherDesk()
    {
        const qint64 no = h->db->scalar(QStringLiteral("SELECT HizmetNo FROM uretim_hizmet")).toLongLong();
        h->db->exec(QStringLiteral("UPDATE uretim_hizmet SET Teslimat=0, Hazir=0, VerilisTarihi=Tarih"));   // an open receipt
        QWidget opener;
        QPointer<TFormUrunHazir> w = openPastReceipts(h->session(), &opener);
        QVERIFY(w);
        QVERIFY(w->dsetUretimHizmet->currentKey() >= 0);
        other->cancelReceipt(otherDb->scalar(QStringLiteral("SELECT islemID FROM uretim_hizmet WHERE HizmetNo=?"), {no}).toLongLong(),
                             Clock::now());
        Messages::clearShown();
        Messages::queueAnswer(true);
        w->F2Click();
        QVERIFY2(Messages::lastText().contains(QStringLiteral("başka bir masada")), qPrintable(Messages::lastText()));
        balanceMatchesMovements(0);
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet_iptal WHERE HizmetNo=?"), {no}).toInt(), 1);
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmet_iptal WHERE MusteriAdi IS NULL")).toInt(), 0);
        delete w.data();
        AccountsHarness::flush();
    }

    // The finance window lists the other desk's new customer when it is activated again, on the
    // customer it had selected.
    void activationListsAnotherDesksRows()
    {
        Dataset& list = *h->fin->dSetMusteriler;
        QCOMPARE(list.recordCount(), 1);
        h->fin->activated();
        QCOMPARE(list.currentKey(), cust);
        other->addCustomer({QStringLiteral("YENİ MÜŞTERİ"), QStringLiteral("05320000003"), QString(), QString()});
        QCOMPARE(list.recordCount(), 1);   // the rows a view holds are fixed until it is refreshed
        h->fin->activated();
        QCOMPARE(list.recordCount(), 2);
        QCOMPARE(list.currentKey(), cust);
    }

    // A collection whose Finans number equals a receipt number stays when the receipt is cancelled.
    void cancelDeletesOnlyTheReceiptsPurchase()
    {
        const qint64 no = h->db->scalar(QStringLiteral("SELECT HizmetNo FROM uretim_hizmet")).toLongLong();
        // a collection movement pointing at Finans row `no`, stored before the purchase's movement
        h->db->exec(QStringLiteral("INSERT INTO Finans (FinansNo, MusteriNo, TahsilatMiktari, islemTipi) VALUES (?,?,?,'Nakit')"),
                    {no, cust, 100 * kTl});
        h->db->exec(QStringLiteral("UPDATE cariHareketleri SET no = no + 10"));
        h->db->exec(QStringLiteral("INSERT INTO cariHareketleri (no, HareketTipi, Alacak, MusteriNo, SatisNo) VALUES (1,'Tahsilat',?,?,?)"),
                    {100 * kTl, QString::number(cust), QString::number(no)});
        h->db->exec(QStringLiteral("UPDATE Musteriler SET ToplamBorc = ToplamBorc - ? WHERE MusteriNo=?"), {100 * kTl, cust});
        const qint64 key = h->db->scalar(QStringLiteral("SELECT islemID FROM uretim_hizmet WHERE HizmetNo=?"), {no}).toLongLong();
        h->session()->ledger->cancelReceipt(key, Clock::now());
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM cariHareketleri WHERE HareketTipi='Tahsilat'")).toInt(), 1);
        QCOMPARE(h->db->scalar(QStringLiteral("SELECT count(*) FROM cariHareketleri WHERE HareketTipi='FINDIK ALIMI'")).toInt(), 0);
        balanceMatchesMovements(-100 * kTl);
    }
};

QTEST_MAIN(TestDesks)
#include "test_desks.moc"
