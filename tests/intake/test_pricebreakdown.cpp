/*
 * Drives the hazelnut intake panel through a test main-window harness against a fresh database and
 * checks how the daily price becomes a breakdown. The panel shows unit price, gross, deductions
 * and net, and stores receipt lines whose sum equals the saved amount. Each test starts in init
 * with a new harness and unlocked form, and ends in cleanup. Prices go in through the price book;
 * amounts are compared in Money units. The statement report, its workbook and PDF, the printed
 * receipt, the day-price window and the TC kimlik checks of the customer window all read back
 * those stored lines or settings.
 */
#include "MainWindowHarness.h"
#include "XlsxProbe.h"
#include "accounts/FormAylikOdemeler3.h"
#include "app/MdiForm.h"
#include "data/Ledger.h"
#include "data/Pricing.h"
#include "data/Session.h"
#include "data/Settings.h"
#include "intake/FormGunlukFiyat.h"
#include "intake/IntakePanel.h"
#include "intake/MustahsilDokumu.h"
#include "intake/PriceBreakdown.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Workbook.h"
#include "platform/report/Report.h"
#include <QClipboard>
#include <QtTest>

namespace {
// Parses comma-decimal text such as "126,48" into Money, so expected figures read as the panel
// shows them.
Money m(const char* t) { return Money::parse(QString::fromUtf8(t)); }
// Integer units of the parsed amount, the form in which the database columns and Money::units()
// are compared.
qint64 u(const char* t) { return m(t).units(); }
}

// Each test slot gets its own harness from init, so no receipt, customer or price leaks between
// tests.
class TestPriceBreakdown : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowHarness> h;
    // Unlocked main form from the harness; its intake panel and session are what the tests drive.
    TMdiForm* f = nullptr;
    // Database owned by the harness, valid only until cleanup resets it.
    Database* db = nullptr;

    // Stores a day price in force from `from`, with the step derived from the price the same way
    // the settings window derives it.
    void setPrice(const char* price, QVector<Pricing::Deduction> cuts, const QDateTime& from)
    {
        Pricing::DayPrice p;
        p.price = m(price);
        p.step = Pricing::defaultStep(p.price);
        p.deductions = std::move(cuts);
        p.from = from;
        Pricing::PriceBook(db).save(p, QString(), from);
    }
    // Fills name, phone, kg and randıman; the kg and randıman boxes are what trigger the computed
    // amount.
    void enter(const QString& name, const QString& tel, const QString& kg, const QString& yield)
    {
        f->intake->comboMusteriAdi->setText(name);
        f->intake->Edit5->setText(tel);
        f->intake->Edit6->setText(kg);
        f->intake->Edit26->setText(yield);
    }
    // Takes the highest receipt number as the one just saved, which holds while each test saves
    // its receipts in order.
    qint64 lastReceipt() { return db->scalar(QStringLiteral("SELECT max(HizmetNo) FROM uretim_hizmet")).toLongLong(); }
    // Lines with a NULL amount are left out, so the sum compares directly with the receipt's
    // Tutar.
    qint64 linesSum(qint64 no)
    {
        return db->scalar(QStringLiteral("SELECT sum(tutar) FROM uretim_hizmette_islemler WHERE HizmetNo=? AND tutar IS NOT NULL"), {no}).toLongLong();
    }

private slots:
    void init()
    {
        // Set before the harness is built so the form lays out at a fixed width.
        TMdiForm::screenWidthOverride = 1280;
        // The setup callback runs with the new database and writes TamamlaSatisFisi as "4";
        // receiptPrintsTheBreakdown overrides it to "0".
        h = std::make_unique<MainWindowHarness>([](Database*) { Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("4")); });
        db = h->db;
        f = h->unlocked();
    }
    void cleanup()
    {
        // The harness goes first so the form is destroyed while the width override is still in
        // place, then the override returns to 0.
        h.reset();
        TMdiForm::screenWidthOverride = 0;
    }

    // No price: the box is hidden, the amount stays as typed and no line is stored.
    void withoutPriceNothingChanges()
    {
        // No setPrice call has been made, so no price is in force for these inputs.
        enter(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("52"));
        QVERIFY(f->intake->FiyatDokumu->isHidden());
        QCOMPARE(f->intake->Edit1->text(), QString());
        f->intake->Edit1->setText(QStringLiteral("1500"));
        f->intake->Button3Click();
        // A save without a price raises no message and keeps exactly the typed 1500.
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(db->scalar(QStringLiteral("SELECT Tutar FROM uretim_hizmet")).toLongLong(), u("1500"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmette_islemler")).toLongLong(), qint64(0));
    }

    // Typing kg and randıman fills the net and shows the breakdown; the save stores the lines in
    // the receipt's transaction and the balance carries the net.
    void typingFillsTheNetAndTheSaveStoresTheLines()
    {
        setPrice("124", {{QStringLiteral("Gelir Vergisi Stopajı"), m("2")}, {QStringLiteral("Bağ-Kur Kesintisi"), m("1")},
                         {QStringLiteral("Borsa Tescil Ücreti"), m("1")}},
                 TestEnv::fixedNow().addDays(-1));
        // With randıman 51 the unit is 124 + 1 × 2,48 = 126,48; the step 2,48 is 2 % of 124.
        enter(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("51"));
        QVERIFY(!f->intake->FiyatDokumu->isHidden());
        // 100 kg x 126,48 = 12.648,00; 2 % 252,96, 1 % 126,48, 1 % 126,48
        QCOMPARE(f->intake->Edit1->text(), QStringLiteral("12142,08"));
        QCOMPARE(f->intake->FiyatDokumu->LabelBirimFiyat->text(), QStringLiteral("126,48 TL/kg"));
        QCOMPARE(f->intake->FiyatDokumu->LabelBrut->text(), QStringLiteral("12.648,00 TL"));
        QVERIFY(f->intake->FiyatDokumu->LabelKesintiler->text().contains(QStringLiteral("Gelir Vergisi Stopajı (%2): 252,96")));
        QCOMPARE(f->intake->FiyatDokumu->LabelNet->text(), QStringLiteral("12.142,08 TL"));
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        const qint64 no = lastReceipt();
        QCOMPARE(db->scalar(QStringLiteral("SELECT Tutar FROM uretim_hizmet WHERE HizmetNo=?"), {no}).toLongLong(), u("12142,08"));
        // The producer is owed the net, so the balance and the ledger entry both hold it with a
        // minus sign.
        QCOMPARE(db->scalar(QStringLiteral("SELECT ToplamBorc FROM Musteriler")).toLongLong(), -u("12142,08"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT Alacak FROM cariHareketleri WHERE SatisNo=?"), {QString::number(no)}).toLongLong(), -u("12142,08"));
        QCOMPARE(linesSum(no), u("12142,08"));
        const QVector<Ledger::ReceiptLine> lines = Pricing::storedLines(db, no);
        // One hazelnut line plus one line per deduction: 1 + 3.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0].name, QStringLiteral("FINDIK"));
        QCOMPARE(lines[0].quantity.units(), u("100"));
        QCOMPARE(lines[0].price.units(), u("126,48"));
        QCOMPARE(lines[0].amount.units(), u("12648"));
        // A deduction line's quantity holds its rate, 2, and its amount the negative cut.
        QCOMPARE(lines[1].quantity.units(), u("2"));
        QCOMPARE(lines[1].amount.units(), -u("252,96"));
        // Every stored line carries the fixed test clock's moment, the same one the receipt was
        // saved under.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM uretim_hizmette_islemler WHERE tarih <> ?"),
                            {QStringLiteral("2026-12-12 10:00:00")}).toLongLong(), qint64(0));
    }

    // An amount typed over the computed one is kept; the breakdown and the lines follow it.
    void typedAmountIsKept()
    {
        setPrice("124", {{QStringLiteral("Gelir Vergisi Stopajı"), m("4")}}, TestEnv::fixedNow().addDays(-1));
        enter(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("50"));
        // 100 kg × 124 = 12.400,00 at randıman 50; 4 % is 496,00, leaving 11.904,00.
        QCOMPARE(f->intake->Edit1->text(), QStringLiteral("11904,00"));
        f->intake->Edit1->setText(QStringLiteral("12000"));
        // Editing the amount by hand marks the shown breakdown as typed and makes its net the
        // typed figure.
        QVERIFY(f->intake->FiyatDokumu->shown()->typed);
        QCOMPARE(f->intake->FiyatDokumu->shown()->net.units(), u("12000"));
        // The net label flags a hand-typed amount with the word "elle".
        QVERIFY(f->intake->FiyatDokumu->LabelNet->text().contains(QStringLiteral("elle")));
        f->intake->Button3Click();
        const qint64 no = lastReceipt();
        QCOMPARE(db->scalar(QStringLiteral("SELECT Tutar FROM uretim_hizmet WHERE HizmetNo=?"), {no}).toLongLong(), u("12000"));
        QCOMPARE(linesSum(no), u("12000"));
        // 12.500,00 gross less 4 % (500,00) is the 12.000,00 typed
        QCOMPARE(Pricing::storedLines(db, no)[0].amount.units(), u("12500"));
    }

    // The computed amount leaves with the quantity or randıman it came from; an amount the
    // operator typed stays his.
    void clearingTheQuantityClearsTheComputedAmount_data()
    {
        // Which input gets cleared: true clears randıman, false clears kg.
        QTest::addColumn<bool>("clearYield");
        QTest::addColumn<bool>("typedOver");
        // Amount box text expected after the clear; empty unless the operator had typed it.
        QTest::addColumn<QString>("left");
        QTest::newRow("quantity cleared") << false << false << "";
        QTest::newRow("randıman cleared") << true << false << "";
        QTest::newRow("typed amount, quantity cleared") << false << true << "12000";
    }
    void clearingTheQuantityClearsTheComputedAmount()
    {
        QFETCH(bool, clearYield);
        QFETCH(bool, typedOver);
        QFETCH(QString, left);
        setPrice("124", {{QStringLiteral("Gelir Vergisi Stopajı"), m("4")}}, TestEnv::fixedNow().addDays(-1));
        enter(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("150"), QStringLiteral("50"));
        // 150 kg × 124 = 18.600,00, less 4 % (744,00), gives 17.856,00.
        QCOMPARE(f->intake->Edit1->text(), QStringLiteral("17856,00"));
        if (typedOver) f->intake->Edit1->setText(QStringLiteral("12000"));
        (clearYield ? f->intake->Edit26 : f->intake->Edit6)->clear();
        QCOMPARE(f->intake->Edit1->text(), left);
        // The breakdown's net is blank in every row, even where the typed amount stays in the box.
        QCOMPARE(f->intake->FiyatDokumu->LabelNet->text(), QString());
        // typed again, the amount is computed again
        (clearYield ? f->intake->Edit26 : f->intake->Edit6)->setText(clearYield ? QStringLiteral("50") : QStringLiteral("150"));
        // A typed amount is not overwritten when the input returns, so the recomputed figure is
        // checked only for the untyped rows.
        if (!typedOver) QCOMPARE(f->intake->Edit1->text(), QStringLiteral("17856,00"));
    }

    // The price the panel works with follows one that comes into force as the clock passes its
    // moment, and one that another desk stores, with nothing written at this desk in between.
    void panelFollowsPricesComingIntoForceAndSetElsewhere()
    {
        setPrice("124", {}, TestEnv::fixedNow().addDays(-1));
        // The second price starts one hour ahead and is not yet in force when the panel first
        // computes.
        setPrice("130", {}, TestEnv::fixedNow().addSecs(3600));
        enter(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("50"));
        QCOMPARE(f->intake->Edit1->text(), QStringLiteral("12400,00"));
        // One second past the hour the 130 price is in force; changing kg alone picks it up, as 10
        // kg × 130 = 1.300,00 shows.
        Clock::setFixed(TestEnv::fixedNow().addSecs(3601));
        f->intake->Edit6->setText(QStringLiteral("10"));
        QCOMPARE(f->intake->Edit1->text(), QStringLiteral("1300,00"));
        {
            // A second connection on the same file stands for another desk; it is closed at the
            // end of the block, after its save commits.
            auto other = Database::open(h->env.dbPath());
            Pricing::DayPrice p;
            p.price = m("140");
            p.step = Pricing::defaultStep(p.price);
            p.from = Clock::now();
            Pricing::PriceBook(other.get()).save(p, QString(), p.from);
        }
        // the other desk's commit reaches this one as a notice (at once on the embedded file)
        int typed = 0;
        // Alternates "100" and "100,0" so each call is a real change of the text and the panel
        // recomputes with whatever price it now knows.
        auto retyped = [&] {
            f->intake->Edit6->setText((++typed % 2) ? QStringLiteral("100") : QStringLiteral("100,0"));
            return f->intake->Edit1->text();
        };
        // Retries for up to five seconds until the other desk's 140 price reaches this panel: 100
        // kg × 140 = 14.000,00.
        QTRY_COMPARE_WITH_TIMEOUT(retyped(), QStringLiteral("14000,00"), 5000);
        f->intake->Button3Click();
        QCOMPARE(Messages::shownTexts(), QStringList());
        QCOMPARE(Pricing::storedLines(db, lastReceipt())[0].price.units(), u("140"));
    }

    // A price changed between two receipts: each keeps its own; a cancel keeps the lines with the
    // cancelled copy; the report's totals are the sums of the stored lines.
    void eachReceiptKeepsItsPrice()
    {
        setPrice("124", {{QStringLiteral("Gelir Vergisi Stopajı"), m("2")}}, TestEnv::fixedNow().addDays(-1));
        enter(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("10"), QStringLiteral("50"));
        f->intake->Button3Click();
        const qint64 first = lastReceipt();
        // The clock moves an hour on and the new price starts half an hour before that, so it
        // covers the second and third receipts but not the first.
        Clock::setFixed(TestEnv::fixedNow().addSecs(3600));
        setPrice("130", {{QStringLiteral("Gelir Vergisi Stopajı"), m("2")}, {QStringLiteral("Borsa Tescil Ücreti"), m("0,2")}},
                 TestEnv::fixedNow().addSecs(1800));
        enter(QStringLiteral("AYŞE KAYA"), QStringLiteral("05329876543"), QStringLiteral("20"), QStringLiteral("52"));
        f->intake->Button3Click();
        const qint64 second = lastReceipt();
        enter(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("30"), QStringLiteral("49,5"));
        f->intake->Button3Click();
        const qint64 third = lastReceipt();
        QCOMPARE(Pricing::storedLines(db, first)[0].price.units(), u("124"));
        QCOMPARE(Pricing::storedLines(db, first).size(), 2);
        // 130 at randıman 52 is 130 + 2 × 2,6 = 135,2, the step being 2 % of 130.
        QCOMPARE(Pricing::storedLines(db, second)[0].price.units(), u("135,2"));
        // Hazelnut line plus the two deductions of the newer price.
        QCOMPARE(Pricing::storedLines(db, second).size(), 3);

        // the report over the day: every receipt, the producer's subtotal, the totals per deduction
        MustahsilDokumu::Statement s = MustahsilDokumu::build(db, Clock::today(), Clock::today());
        QCOMPARE(s.deductionNames, (QStringList{QStringLiteral("Gelir Vergisi Stopajı"), QStringLiteral("Borsa Tescil Ücreti")}));
        // Three receipts, a subtotal for each of the two producers, and one grand total row.
        QCOMPARE(s.rows.size(), 3 + 2 + 1);
        const MustahsilDokumu::Row& total = s.grandTotal();
        QCOMPARE(total.receipts, 3);
        QCOMPARE(total.net.units(), linesSum(first) + linesSum(second) + linesSum(third));
        QCOMPARE(total.gross.units(), db->scalar(QStringLiteral("SELECT sum(tutar) FROM uretim_hizmette_islemler WHERE IslemAdi='FINDIK'")).toLongLong());
        // The report keeps deductions as positive totals while the stored lines hold them
        // negative, hence the minus sign.
        QCOMPARE(total.deducted[0].units(), -db->scalar(QStringLiteral("SELECT sum(tutar) FROM uretim_hizmette_islemler WHERE IslemAdi='Gelir Vergisi Stopajı'")).toLongLong());
        QCOMPARE(total.deducted[1].units(), -db->scalar(QStringLiteral("SELECT sum(tutar) FROM uretim_hizmette_islemler WHERE IslemAdi='Borsa Tescil Ücreti'")).toLongLong());
        // ALİ VELİ's two receipts, then his subtotal
        QCOMPARE(s.rows[0].producer, QStringLiteral("ALİ VELİ"));
        // Rows are grouped by producer, so ALİ VELİ's first and third receipts come before his
        // subtotal.
        QCOMPARE(s.rows[2].kind, MustahsilDokumu::RowKind::ProducerTotal);
        QCOMPARE(s.rows[2].net.units(), linesSum(first) + linesSum(third));

        // the cancel takes the receipt out of the report; its lines stay under its number
        const qint64 key = db->scalar(QStringLiteral("SELECT islemID FROM uretim_hizmet WHERE HizmetNo=?"), {second}).toLongLong();
        f->session->ledger->cancelReceipt(key, Clock::now());
        QCOMPARE(Pricing::storedLines(db, second).size(), 3);
        // The cancelled copy keeps the receipt's amount, which still equals the sum of its lines.
        QCOMPARE(db->scalar(QStringLiteral("SELECT Tutar FROM uretim_hizmet_iptal WHERE HizmetNo=?"), {second}).toLongLong(), linesSum(second));
        s = MustahsilDokumu::build(db, Clock::today(), Clock::today());
        // The cancelled receipt no longer counts in the day's report.
        QCOMPARE(s.grandTotal().receipts, 2);
        QCOMPARE(s.grandTotal().net.units(), linesSum(first) + linesSum(third));
    }

    // Receipts and lines as another version or a hand may have stored them: a producer renamed
    // under the same customer number is two producers, each receipt under the name it was given;
    // a second hazelnut line of one receipt is a deduction column of that name; line names in
    // any order and case of arrival keep the order they were first met.
    void statementTakesStoredNamesAsTheyAre()
    {
        // Same text form the intake stores in the tarih column, so these rows fall inside today's
        // report range.
        const QString at = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString hazelnut = Pricing::hazelnutLineName();
        // A receipt row as written straight into the tables: number, customer number, producer
        // name and its (line name, whole amount) pairs.
        struct Receipt { qint64 no; qint64 customer; const char* name; QVector<QPair<QString, qint64>> lines; };
        const Receipt receipts[] = {
            {7000001, 5, "ALİ", {{hazelnut, 1000}, {QStringLiteral("Bağ-Kur Kesintisi"), -10}}},
            {7000002, 5, "ALİ VELİ", {{QStringLiteral("Stopaj"), -20}, {hazelnut, 2000}}},
            {7000003, 5, "ALİ", {{hazelnut, 3000}, {hazelnut, 400}, {QStringLiteral("Stopaj"), -30}}},
            {7000004, 6, "ALİ", {{hazelnut, 4000}}},
        };
        // Quantity, price, amount and randıman of the receipt rows are zero; the report must take
        // its figures from the lines alone.
        for (const Receipt& r : receipts) {
            db->exec(QStringLiteral("INSERT INTO uretim_hizmet (HizmetNo, MusteriNo, MusteriAdi, FindikMiktari, Tutar, RANDIMAN, islemTipi, VerilisTarihi, Tarih) "
                                    "VALUES (?,?,?,0,0,0,'FINDIK ALIMI',?,?)"),
                     {r.no, r.customer, QString::fromUtf8(r.name), at, at});
            // Line amounts are whole currency values scaled by Money::kScale into stored units.
            for (const auto& [name, amount] : r.lines)
                db->exec(QStringLiteral("INSERT INTO uretim_hizmette_islemler (IslemAdi, miktar, fiyat, tutar, HizmetNo, tarih) VALUES (?,0,0,?,?,?)"),
                         {name, amount * Money::kScale, r.no, at});
        }
        const MustahsilDokumu::Statement s = MustahsilDokumu::build(db, Clock::today(), Clock::today());
        // Column order follows first appearance: Bağ-Kur in 7000001, Stopaj in 7000002, and the
        // hazelnut name as a deduction in 7000003, where it is first met a second time within one
        // receipt.
        QCOMPARE(s.deductionNames, (QStringList{QStringLiteral("Bağ-Kur Kesintisi"), QStringLiteral("Stopaj"), hazelnut}));
        // ALİ (5): 7000001 and 7000003, ALİ (6): 7000004, ALİ VELİ (5): 7000002, each with a subtotal
        QStringList seen;
        for (const MustahsilDokumu::Row& r : s.rows)
            seen << QStringLiteral("%1 %2 %3").arg(int(r.kind)).arg(r.producer).arg(r.kind == MustahsilDokumu::RowKind::Receipt ? r.receiptNo : r.receipts);
        QCOMPARE(seen, (QStringList{QStringLiteral("0 ALİ 7000001"), QStringLiteral("0 ALİ 7000003"), QStringLiteral("1 ALİ 2"),
                                    QStringLiteral("0 ALİ 7000004"), QStringLiteral("1 ALİ 1"),
                                    QStringLiteral("0 ALİ VELİ 7000002"), QStringLiteral("1 ALİ VELİ 1"), QStringLiteral("2  4")}));
        // Receipt 7000003: the first hazelnut line is its gross, the second lands in the hazelnut
        // deduction column.
        const MustahsilDokumu::Row& third = s.rows[1];
        QCOMPARE(third.gross.units(), qint64(3000) * Money::kScale);
        QCOMPARE(third.deducted[1].units(), qint64(30) * Money::kScale);
        QCOMPARE(third.deducted[2].units(), qint64(-400) * Money::kScale);
        // 3000 gross, less 30 Stopaj, plus the second hazelnut line of 400, which as a deduction
        // column shows −400: 3000 − 30 + 400 = 3370.
        QCOMPARE(third.net.units(), qint64(3370) * Money::kScale);
        QCOMPARE(s.grandTotal().net.units(), qint64(1000 - 10 - 20 + 2000 + 3000 + 400 - 30 + 4000) * Money::kScale);
    }

    // The report's workbook read back by an independent reader, and its PDF.
    void reportWorkbookAndPdf()
    {
        setPrice("124", {{QStringLiteral("Gelir Vergisi Stopajı"), m("2")}}, TestEnv::fixedNow().addDays(-1));
        // Customer added with a TC kimlik number before the intake, so the workbook's D column has
        // a number to show.
        const qint64 customer = f->session->ledger->addCustomer({QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QString(), QString(),
                                                                 QStringLiteral("10000000146")});
        Q_UNUSED(customer);
        // 100 kg at randıman 51 gives 12.648,00 gross, 252,96 stopaj at 2 % and a net of
        // 12.395,04.
        enter(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("51"));
        f->intake->Button3Click();
        f->MenuMustahsilDokumuClick();
        QVERIFY(FormMustahsilDokumu);
        TFormMustahsilDokumu* w = FormMustahsilDokumu;
        w->ButtonExcelClick();
        const QString xlsx = w->lastSaved();
        QVERIFY(QFileInfo::exists(xlsx));
        QString error;
        const QJsonObject book = probeXlsx(xlsx, &error);
        QVERIFY2(!book.isEmpty(), qPrintable(error));
        // Each cell maps to an array whose second element is the value as text, with a dot as
        // decimal mark.
        const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
        QCOMPARE(cells.value(QStringLiteral("A1")).toArray().at(1).toString(), QStringLiteral("MÜSTAHSİL DÖKÜMÜ"));
        QCOMPARE(cells.value(QStringLiteral("C5")).toArray().at(1).toString(), QStringLiteral("ALİ VELİ"));
        QCOMPARE(cells.value(QStringLiteral("D5")).toArray().at(1).toString(), QStringLiteral("10000000146"));
        // Row 4 holds the column headings, row 5 the single receipt and row 7 the grand total.
        QCOMPARE(cells.value(QStringLiteral("H5")).toArray().at(1).toString(), QStringLiteral("12648"));
        QCOMPARE(cells.value(QStringLiteral("I4")).toArray().at(1).toString(), QStringLiteral("Gelir Vergisi Stopajı"));
        QCOMPARE(cells.value(QStringLiteral("I5")).toArray().at(1).toString(), QStringLiteral("252.96"));
        QCOMPARE(cells.value(QStringLiteral("J7")).toArray().at(1).toString(), QStringLiteral("12395.04"));   // the grand total's net
        const QString pdf = QDir::current().filePath(QStringLiteral("dokum.pdf"));
        w->setPdfPath(pdf);
        w->ButtonPdfClick();
        // Only checks that a file of real size was written; the content is checked through the
        // prepared report below.
        QVERIFY(QFileInfo(pdf).size() > 1000);
        const PreparedReport& r = w->report()->prepared();
        QVERIFY(!r.textsOf(QStringLiteral("Uretici")).isEmpty());
        // The last Net text is the grand total, formatted with Turkish separators.
        QCOMPARE(r.textsOf(QStringLiteral("Net")).last().text, QStringLiteral("12.395,04"));
        w->close();
    }

    // The receipt prints the breakdown from the stored lines.
    void receiptPrintsTheBreakdown()
    {
        setPrice("124", {{QStringLiteral("Gelir Vergisi Stopajı"), m("2")}}, TestEnv::fixedNow().addDays(-1));
        // With this setting at "0" the save produces one preview, which the receipt checks below
        // read.
        Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("0"));
        enter(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("51"));
        ReportOutput::clear();
        f->intake->Button3Click();
        QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
        const auto texts = ReportOutput::last().prepared.textsOf(QStringLiteral("FiyatDokumu"));
        // The receipt form prints two copies, each carrying its own breakdown text.
        QCOMPARE(texts.size(), 2);   // both copies
        QVERIFY2(texts[0].text.contains(QStringLiteral("Birim Fiyat: 126,48 TL/kg")), qPrintable(texts[0].text));
        QVERIFY(texts[0].text.contains(QStringLiteral("Gelir Vergisi Stopajı (%2): 252,96")));
        QVERIFY(texts[0].text.contains(QStringLiteral("Net Ödenecek: 12.395,04 TL")));
        // the same figures as fields the designer can place
        RowSource* buffer = f->session->frxUretimHizmetFormu->dataset(QStringLiteral("TABLO3"));
        for (const char* field : {"BirimFiyat", "BrutTutar", "NetTutar", "Kesinti1Adi", "Kesinti1Oran", "Kesinti1Tutar", "KesintiDokumu"})
            QVERIFY2(buffer->fieldNames().contains(QLatin1String(field)), field);
        QCOMPARE(buffer->valueAt(0, QStringLiteral("BrutTutar")).value<Money>().units(), u("12648"));
        QCOMPARE(buffer->valueAt(0, QStringLiteral("Kesinti1Tutar")).value<Money>().units(), u("252,96"));
        QCOMPARE(buffer->valueAt(0, QStringLiteral("Kesinti1Oran")).toString(), QStringLiteral("%2"));
        // Only one deduction is set, so the second deduction's fields are null.
        QVERIFY(buffer->valueAt(0, QStringLiteral("Kesinti2Adi")).isNull());
        // a receipt without lines prints no breakdown
        Pricing::PriceBook book(db);
        // Removing both price tables leaves no price in force, so the next save stores no lines.
        db->exec(QStringLiteral("DELETE FROM GunlukFiyatKesinti"));
        db->exec(QStringLiteral("DELETE FROM GunlukFiyat"));
        enter(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("100"), QStringLiteral("51"));
        f->intake->Edit1->setText(QStringLiteral("1000"));
        f->intake->Button3Click();
        const auto none = ReportOutput::last().prepared.textsOf(QStringLiteral("FiyatDokumu"));
        // The FiyatDokumu texts may still exist in the layout but must be empty.
        for (const auto& t : none) QCOMPARE(t.text, QString());
    }

    // The settings window: the usual names at 0 %, the step following the price, rows added and
    // removed, a new price in force for the intake at once.
    void dayPriceWindow()
    {
        f->MenuGunlukFiyatClick();
        QVERIFY(FormGunlukFiyat);
        TFormGunlukFiyat* w = FormGunlukFiyat;
        // A new window starts with the three usual deduction names, each rate at 0.
        QCOMPARE(w->deductionRows().size(), 3);
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("EditKesintiAdi1"))->text(), QStringLiteral("Gelir Vergisi Stopajı"));
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("EditKesintiOrani3"))->text(), QStringLiteral("0"));
        QVERIFY(w->LabelMuhasebeNotu->text().contains(QStringLiteral("muhasebeci")));
        w->EditFiyat->setText(QStringLiteral("345"));
        // The step follows the price at 2 %: 345 × 0,02 = 6,9.
        QCOMPARE(w->EditPuanFarki->text(), QStringLiteral("6,9"));
        w->findChild<QLineEdit*>(QStringLiteral("EditKesintiOrani1"))->setText(QStringLiteral("2,01"));
        // Deleting row 2 and then adding a row keeps three rows; the old third row, Borsa Tescil
        // Ücreti, moves to second place and the new one is row 3.
        w->findChild<QPushButton*>(QStringLiteral("ButtonKesintiSil2"))->click();
        w->ButtonKesintiEkleClick();
        QCOMPARE(w->deductionRows().size(), 3);
        w->findChild<QLineEdit*>(QStringLiteral("EditKesintiAdi3"))->setText(QStringLiteral("Ek Kesinti"));
        // Ten minutes before now, so the saved price is already in force when the intake computes.
        w->EditGecerlilik->setDateTime(TestEnv::fixedNow().addSecs(-600));
        w->ButtonKaydetClick();
        QVERIFY2(Messages::shownTexts().last().contains(QStringLiteral("kaydedildi")), qPrintable(Messages::shownTexts().join('|')));
        const auto p = Pricing::PriceBook(db).inForceAt(Clock::now());
        QVERIFY(p);
        QCOMPARE(p->price.units(), u("345"));
        QCOMPARE(p->step.units(), u("6,9"));
        QCOMPARE(p->deductions.size(), 3);
        QCOMPARE(p->deductions[1].name, QStringLiteral("Borsa Tescil Ücreti"));
        QCOMPARE(p->deductions[0].rate.units(), u("2,01"));
        QCOMPARE(p->deductions[2].name, QStringLiteral("Ek Kesinti"));
        w->close();
        enter(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("1"), QStringLiteral("50"));
        // 1 kg at randıman 50 is 345,00; 2,01 % of it is 6,93 after rounding, and the other rates
        // are 0, leaving 338,07.
        QCOMPARE(f->intake->Edit1->text(), QStringLiteral("338,07"));
    }

    // The customer window takes the TC kimlik number and refuses a wrong one with its reason.
    void customerTcKimlik()
    {
        TformAylikOdemeler3* w = openFinanceWindow(f->session, f);
        QVERIFY(w);
        w->Edit2->setText(QStringLiteral("ALİ VELİ"));
        w->Edit3->setText(QStringLiteral("05321234567"));
        // This number fails the check-digit test; the one typed later passes it.
        w->EditTCKimlik->setText(QStringLiteral("10000000147"));
        Messages::clearShown();
        w->Button1Click();
        QCOMPARE(Messages::shownTexts().size(), 1);
        QVERIFY(Messages::shownTexts().first().contains(QStringLiteral("kontrol haneleri")));
        // A refused number stops the whole save: no customer row is written.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong(), qint64(0));
        w->EditTCKimlik->setText(QStringLiteral("10000000146"));
        w->Button1Click();
        const qint64 no = db->scalar(QStringLiteral("SELECT MusteriNo FROM Musteriler")).toLongLong();
        // The accepted number is stored under the new customer's number.
        QCOMPARE(TcKimlik::of(db, no), QStringLiteral("10000000146"));
        w->close();
    }

    // A TC kimlik number is never cut: a paste of more than 11 digits or of anything but digits is
    // refused, named whole; typed digits past the eleventh stay for the save to refuse.
    void tcKimlikIsNeverCut_data()
    {
        QTest::addColumn<QString>("pasted");
        // Expected warning text; an empty value means the paste is accepted as is.
        QTest::addColumn<QString>("message");   // empty: taken
        const QString head = QStringLiteral("T.C. Kimlik No alanına '%1' yazılamaz: ");
        QTest::newRow("eleven digits") << "10000000146" << "";
        QTest::newRow("twelve digits") << "100000001460"
                                       << head.arg("100000001460") + "en fazla 11 hane yazılabilir (yapıştırılınca 12 hane olurdu).";
        QTest::newRow("a blank in it") << "1000000 0146" << head.arg("1000000 0146") + "yalnızca rakam yazılabilir.";
        QTest::newRow("one letter") << "x" << head.arg("x") + "yalnızca rakam yazılabilir.";
    }
    void tcKimlikIsNeverCut()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, message);
        TformAylikOdemeler3* w = openFinanceWindow(f->session, f);
        QVERIFY(w);
        QLineEdit* box = w->EditTCKimlik;
        // The box takes focus so the paste acts on it as it would for the operator.
        box->setFocus();
        Messages::clearShown();
        QApplication::clipboard()->setText(pasted);
        box->paste();
        // Lets any queued handling of the paste run before the message list and box text are read.
        QCoreApplication::processEvents();
        // The clipboard is cleared so the pasted text cannot reach later steps.
        QApplication::clipboard()->clear();
        if (message.isEmpty()) {
            QCOMPARE(Messages::shownTexts(), QStringList());
            QCOMPARE(box->text(), pasted);
        } else {
            QCOMPARE(Messages::shownTexts(), QStringList{message});
            // A refused paste leaves the box empty rather than keeping part of the text.
            QCOMPARE(box->text(), QString());
        }
        // typed: a twelfth digit stays, and the save names the count; nothing is stored
        box->clear();
        QTest::keyClicks(box, QStringLiteral("1a00000001460"));
        // The typed letter is dropped but the twelfth digit is kept, so length is checked only on
        // save.
        QCOMPARE(box->text(), QStringLiteral("100000001460"));
        w->Edit2->setText(QStringLiteral("ALİ VELİ"));
        w->Edit3->setText(QStringLiteral("05321234567"));
        Messages::clearShown();
        w->Button1Click();
        // The save message states the 11-digit rule and the count actually typed.
        QCOMPARE(Messages::shownTexts(), QStringList{QStringLiteral("T.C. Kimlik No 11 haneli olmalı (girilen 12 hane).")});
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM Musteriler")).toLongLong(), qint64(0));
        w->close();
    }
};

QTEST_MAIN(TestPriceBreakdown)
#include "test_pricebreakdown.moc"
