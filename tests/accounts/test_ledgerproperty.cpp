/*
 * A property test for the ledger. A seeded random walk of 260 steps over five customers, two of
 * them sharing a name, drives purchases, collections, payments, edits, deletes, cancels and a
 * deliberately failing collection through the real windows. After every step it checks that each
 * customer's stored balance equals the harness's sum of that customer's movement effects. It also
 * checks that no error message appeared outside the failing step and that no money or statement
 * window was left open. amountText makes a random amount, and statementAtCash opens a statement
 * positioned on a random cash row.
 */
#include "AccountsHarness.h"
#include <QRandomGenerator>
#include <QtTest>

// After any sequence of purchases, collections, payments, edits, deletes and cancels, every
// customer's balance equals the sum of the effects of its movements.
class TestLedgerProperty : public QObject {
    Q_OBJECT

    static QString amountText(QRandomGenerator& r)
    {
        // Cents run from 1 to 2000000, that is 0,01 to 20000,00, written without thousands dots.
        // For example, 123407 gives 1234,07. The remainder is padded to two digits so that 5 cents
        // reads ,05, not ,5.
        const qint64 cents = 1 + r.bounded(2000000);
        return QStringLiteral("%1,%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
    }

    // Opens the statement of the customer, selects a collection or payment at random; null when it has none.
    static TFormCariHesapEkstresi3* statementAtCash(AccountsHarness& h, qint64 customer, QRandomGenerator& r)
    {
        if (!h.select(customer)) return nullptr;
        h.fin->BitBtn6->click();
        TFormCariHesapEkstresi3* s = FormCariHesapEkstresi3;
        if (!s) return nullptr;
        // Collects the keys of every row that is not a purchase, which are the collections and
        // payments the edit and cancel steps can act on.
        Dataset& d = *s->tableCariHareketleri;
        QList<qint64> cash;
        for (d.first(); !d.eof(); d.next())
            if (d[QStringLiteral("HareketTipi")].asString() != QLatin1String("FINDIK ALIMI")) cash << d.currentKey();
        // With no such row the statement is closed here, so the step still leaves no window open.
        if (cash.isEmpty()) {
            s->close();
            AccountsHarness::flush();
            return nullptr;
        }
        // Moves the cursor to one of those rows, picked uniformly.
        d.gotoKey(cash.at(r.bounded(int(cash.size()))));
        return s;
    }

private slots:
    void balanceIsAlwaysTheSumOfTheMovements()
    {
        // LEDGER_SEED overrides the fixed seed. The seed is printed in every balance failure so
        // the same run can be repeated.
        const quint32 seed = qEnvironmentVariableIsSet("LEDGER_SEED") ? quint32(qEnvironmentVariableIntValue("LEDGER_SEED")) : 20261212u;
        QRandomGenerator r(seed);
        AccountsHarness h;
        QList<qint64> customers;
        for (int i = 0; i < 4; ++i)
            customers << h.addCustomer(QStringLiteral("MÜŞTERİ %1").arg(i), QStringLiteral("0532000000%1").arg(i));
        // two customers of the same name
        customers << h.addCustomer(QStringLiteral("MÜŞTERİ 0"), QStringLiteral("05329999999"));
        h.open();
        int counts[7] = {};
        for (int step = 0; step < 260; ++step) {
            const qint64 c = customers.at(r.bounded(int(customers.size())));
            const int op = r.bounded(7);
            Messages::clearShown();
            switch (op) {
            case 0:
                h.addPurchase(c, amountText(r).toUtf8().constData());
                break;
            case 1:
            case 2: {
                QVERIFY(h.select(c));
                const bool collection = op == 1;
                if (collection) h.fin->BitBtn2->click();
                else h.fin->BitBtn3->click();
                // Both money windows are driven through their common TCashWindow base. discountBox
                // may be null, hence the check below.
                TCashWindow* w = collection ? static_cast<TCashWindow*>(FormTahsilat3.data()) : FormOdeme3.data();
                QVERIFY(w);
                w->amountBox()->setText(amountText(r));
                if (w->discountBox()) w->discountBox()->setText(r.bounded(2) ? amountText(r) : QString());
                w->TahsilatTipi->setCurrentIndex(r.bounded(3));
                w->Aciklama->setPlainText(r.bounded(2) ? QStringLiteral("peşin 5 TL") : QString());
                // A no is queued for any question the save asks.
                Messages::queueAnswer(false);
                w->saveButton()->click();
                break;
            }
            case 3:
            case 4: {   // edit or delete from the edit window
                TFormCariHesapEkstresi3* s = statementAtCash(h, c, r);
                if (!s) break;
                // Opens the edit window of the row's kind, which is then found through whichever
                // global pointer is set.
                s->DBGrid1DblClick();
                TCashWindow* w = FormTahsilat3 ? static_cast<TCashWindow*>(FormTahsilat3.data()) : FormOdeme3.data();
                QVERIFY(w);
                if (op == 3) {
                    w->amountBox()->setText(amountText(r));
                    Messages::queueAnswer(false);
                    w->saveButton()->click();
                } else {
                    w->amountBox()->setText(amountText(r));   // ignored by the delete
                    Messages::queueAnswer(true);
                    w->BitBtn2->click();
                }
                AccountsHarness::flush();
                if (FormCariHesapEkstresi3) FormCariHesapEkstresi3->close();
                break;
            }
            case 5: {   // cancel from the statement
                TFormCariHesapEkstresi3* s = statementAtCash(h, c, r);
                if (!s) break;
                Messages::queueAnswer(true);
                s->S1->trigger();
                s->close();
                break;
            }
            case 6: {   // a failing posting changes nothing
                QVERIFY(h.select(c));
                h.fin->BitBtn2->click();
                TFormTahsilat3* w = FormTahsilat3;
                QVERIFY(w);
                w->tahsilatMiktari->setText(amountText(r));
                w->Edit1->setText(QStringLiteral("1"));
                w->TahsilatTipi->setCurrentIndex(0);
                const QStringList before = h.dump();
                // Only the insert into cariHareketleri fails, and the unchanged dump shows the
                // whole posting was undone.
                Database::setFailingWrite(QStringLiteral("INSERT INTO \"cariHareketleri\""));
                w->kaydet->click();
                Database::setFailingWrite(QString());
                QCOMPARE(h.dump(), before);
                w->BitBtn3->click();
                break;
            }
            }
            AccountsHarness::flush();
            ++counts[op];
            // Error messages are allowed only in the failing step. Every step must also leave no
            // window open and every balance equal to the sum of its movement effects.
            for (const auto& e : Messages::shown())
                QVERIFY2(e.kind != Messages::Kind::Error || op == 6, qPrintable(QStringLiteral("step %1 op %2: %3").arg(step).arg(op).arg(e.text)));
            QVERIFY2(!FormTahsilat3 && !FormOdeme3 && !FormCariHesapEkstresi3, qPrintable(QStringLiteral("step %1 op %2 left a window open").arg(step).arg(op)));
            for (qint64 k : customers)
                QVERIFY2(h.balance(k) == h.ledgerEffect(k),
                         qPrintable(QStringLiteral("seed %1 step %2 op %3 customer %4: balance %5, movements %6")
                                        .arg(seed).arg(step).arg(op).arg(k).arg(h.balance(k)).arg(h.ledgerEffect(k))));
        }
        // The counts record steps attempted, including edit, delete and cancel steps that found no
        // cash row. So the final query also requires that some non-purchase movements remain.
        for (int op = 0; op < 6; ++op) QVERIFY2(counts[op] > 10, "every kind of step ran");
        QVERIFY(h.db->scalar(QStringLiteral("SELECT count(*) FROM cariHareketleri WHERE HareketTipi<>'FINDIK ALIMI'")).toLongLong() > 5);
    }
};

QTEST_MAIN(TestLedgerProperty)
#include "test_ledgerproperty.moc"
