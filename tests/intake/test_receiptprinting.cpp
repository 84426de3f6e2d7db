/*
 * Checks the report layouts and print routines for the intake receipt, the cash receipts and the
 * customer, statement, finance and expense lists against what their prepared pages hold. Each test
 * builds a fresh TestEnv database, binds datasets or a print buffer to a Report, and prepares or
 * shows it. It then inspects either the PreparedReport directly or the record that ReportOutput
 * keeps of each preview, print or design call. Settings written before a print routine runs choose
 * its mode, copy count, template file and printer, so tests write them between building the setup
 * and making the call.
 */
#include "Fixture.h"
#include "data/Dataset.h"
#include "platform/Errors.h"
#include "platform/Money.h"
#include "platform/Regional.h"
#include "data/Settings.h"
#include "intake/ReceiptLayouts.h"
#include "intake/ReceiptPrinting.h"
#include "platform/PrintBuffer.h"
#include "platform/Messages.h"
#include "platform/report/Report.h"
#include <QFile>
#include <QtTest>

namespace {

// Receipt texts as an operator types them: comma decimals and ungrouped numbers. The layout must
// group and pad them, so "1250,5" comes out as "1.250,50".
IntakeReceiptTexts sampleTexts() {
    IntakeReceiptTexts t;
    t.musteriAdi = QStringLiteral("ALİ IŞIK");
    t.telefon = QStringLiteral("05321234567");
    t.miktar = QStringLiteral("1250,5");
    t.hizmetNo = QStringLiteral("7000001");
    t.siparisNotu = QStringLiteral("ÇUVALLAR İADE EDİLECEK");
    t.randiman = QStringLiteral("48,25");
    t.tutar = QStringLiteral("15000");
    t.tarih = QStringLiteral("12.12.2026 10:00:00");
    return t;
}

// Counts page objects in a PDF by the "/Type /Page" marker followed by a newline, space, slash or
// '>', so "/Type /Pages" tree nodes are not counted; returns -1 when the file can't be opened.
int pdfPageCount(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = f.readAll();
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page/") +
               pdf.count("/Type /Page>"));
}

// The intake receipt report over the print buffer and the profile, as the main window has it.
struct ReceiptSetup {
    // bufferOwner is declared before tablo3, so it already exists when its address is passed to
    // makeIntakePrintBuffer; the tablo3 reference stays usable while this setup lives.
    explicit ReceiptSetup(Database* db)
        : tablo3(*makeIntakePrintBuffer(&bufferOwner)), profile(db, QStringLiteral("Ureticiler")),
          report(QStringLiteral("frxUretimHizmetFormu")) {
        // The profile row is updated before profile.open(), so the opened dataset holds the
        // workplace name, address, phone, e-mail and web values that the header and footer cells
        // are compared with.
        db->exec(QStringLiteral("UPDATE Ureticiler SET UreticiAdi='YILDIZ FINDIK', Adres='Fatih Mah. Fındık Cad. No:4 Giresun', "
                                "TelefonNumarasi='0454 212 34 56', EpostaAdresi='info@ozfindik.com', "
                                "InternetAdresi='www.ozfindik.com' WHERE UreticiNo=1"));
        profile.open();
        // The layout is set first, then the datasets are bound under the names the layout uses.
        report.setLayout(ReceiptLayouts::intakeReceipt());
        report.bindDataset(ReceiptLayouts::dsTablo3, &tablo3);
        report.bindDataset(ReceiptLayouts::dsProfile, &profile);
    }
    // Reads one column of row 0 as text; the receipt routines keep their data in that single row.
    QString bufferField(const QString& name) {
        return tablo3.valueAt(0, name).toString();
    }
    // Parent of the print buffer, destroyed together with the setup.
    QObject bufferOwner;
    PrintBuffer& tablo3;
    Dataset profile;
    Report report;
};

} // namespace

// QTEST_MAIN runs every slot; each _data slot feeds rows to the slot of the same name, and init
// runs before every test.
class TestReceiptPrinting : public QObject {
    Q_OBJECT
private slots:
    void init();
    void intakeReceiptCells_data();
    void intakeReceiptCells();
    void intakeReceiptHalvesAreIdentical();
    void printDecision_data();
    void printDecision();
    void modeFourLeavesTheBufferAlone();
    void templateAndPrinterFromSettings();
    void missingTemplateChangesNothing();
    void reprintAlwaysPreviewsAndEmptiesTheBuffer();
    void storedReceiptTexts_data();
    void storedReceiptTexts();
    void cashReceipts_data();
    void cashReceipts();
    void customersListOverTheView();
    void statementAndFinanceSums();
    void expensesRowsGrowToTheTallestCell();
};

// Resets ReportOutput before each test so counts and last() see only that test's outputs; tests
// that open printed files set a sink of their own.
void TestReceiptPrinting::init() {
    ReportOutput::setTestMode(true);
    ReportOutput::setPrintSink(QString());
    ReportOutput::clear();
}

// Rows cover the left copy only; the right copy is checked as a 105 mm shift in
// intakeReceiptHalvesAreIdentical.
void TestReceiptPrinting::intakeReceiptCells_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QRectF>("rect");       // page millimetres of the left copy
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("framed");

    // header block from the top margin (5), footer block from 148 - 5 - 41.3 = 101.7; x from 5
    const double h = 5, f = 101.7, x = 5;
    // Alignments are compared as int because the data table stores them that way.
    const int L = int(HAlign::Left), C = int(HAlign::Center), R = int(HAlign::Right);
    QTest::newRow("workplace") << "IsYeri" << QRectF(x + 26, h, 69, 14.7) << "YILDIZ FINDIK" << 16.0 << true << C << true;
    QTest::newRow("title bar") << "BaslikCubugu" << QRectF(x, h + 14.7, 95, 10) << "SİPARİŞ FORMU" << 16.0 << true << C << true;
    // Date and time are both cut from the single tarih text, and the time loses its seconds.
    QTest::newRow("date") << "Tarih" << QRectF(x, h + 14.5, 29, 5) << "12.12.2026" << 8.0 << false << L << false;
    QTest::newRow("time") << "Saat" << QRectF(x, h + 19.5, 29, 5) << "10:00" << 8.0 << false << L << false;
    QTest::newRow("receipt number") << "FisNo" << QRectF(x + 72, h + 16, 22.6, 6) << "7000001" << 16.0 << true << R << false;
    // The name label and the name carry a leading space as part of the expected text.
    QTest::newRow("name label") << "AdiSoyadiEtiket" << QRectF(x, h + 24.7, 30, 6.1) << " ADI SOYADI" << 10.0 << true << C << true;
    QTest::newRow("name") << "AdiSoyadi" << QRectF(x + 30, h + 24.7, 65, 6.1) << " ALİ IŞIK" << 11.0 << false << L << true;
    QTest::newRow("phone heading") << "TelefonEtiket" << QRectF(x, h + 30.8, 30, 4.7) << "TELEFON" << 10.0 << true << C << true;
    QTest::newRow("quantity heading") << "MiktarEtiket" << QRectF(x + 30, h + 30.8, 31.8, 4.7) << "FINDIK MİKTARI" << 10.0 << true << C << true;
    QTest::newRow("yield heading") << "RandimanEtiket" << QRectF(x + 61.8, h + 30.8, 33.2, 4.7) << "RANDIMAN" << 10.0 << true << C << true;
    QTest::newRow("phone") << "Telefon" << QRectF(x, h + 35.6, 30, 7.1) << "05321234567" << 11.0 << false << C << true;
    // The typed "1250,5" is grouped and given two decimals.
    QTest::newRow("quantity") << "Miktar" << QRectF(x + 30, h + 35.6, 31.8, 7.1) << "1.250,50" << 12.0 << false << C << true;
    QTest::newRow("yield") << "Randiman" << QRectF(x + 61.8, h + 35.6, 33.2, 7.1) << "48,25" << 12.0 << false << C << true;
    // The total label and total cells together span 95.2 mm, 0.2 mm wider than the 95 mm block
    // above them.
    QTest::newRow("total label") << "ToplamEtiket" << QRectF(x, f + 1, 76.6, 5.6) << "TOPLAM TUTAR  :" << 9.0 << true << R << true;
    QTest::newRow("total") << "Toplam" << QRectF(x + 76.6, f + 1, 18.6, 5.6) << "15.000,00" << 9.0 << true << R << true;
    QTest::newRow("note") << "Not" << QRectF(x, f + 9, 95, 5) << "ÇUVALLAR İADE EDİLECEK" << 12.0 << true << C << false;
    QTest::newRow("address") << "Adres" << QRectF(x, f + 21, 56.4, 13.3) << "Fatih Mah. Fındık Cad. No:4 Giresun" << 10.0 << true << C << true;
    QTest::newRow("telephone") << "IsYeriTelefon" << QRectF(x + 56.4, f + 21, 38.6, 4.4) << "0454 212 34 56" << 10.0 << true << C << true;
    QTest::newRow("e-mail") << "Eposta" << QRectF(x + 56.4, f + 25.4, 38.6, 4.4) << "info@ozfindik.com" << 10.0 << true << C << true;
    QTest::newRow("web") << "Web" << QRectF(x + 56.4, f + 29.8, 38.6, 4.4) << "www.ozfindik.com" << 10.0 << true << C << true;
}

// Every data row rebuilds the database and the report, so no row sees another row's output.
void TestReceiptPrinting::intakeReceiptCells() {
    QFETCH(QString, cell);
    QFETCH(QRectF, rect);
    QFETCH(QString, text);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(int, align);
    QFETCH(bool, framed);

    TestEnv env;
    ReceiptSetup s(env.db());
    fillIntakeBuffer(&s.tablo3, sampleTexts());
    s.report.PrepareReport();
    const PreparedReport& r = s.report.prepared();
    QCOMPARE(r.pageWidth, 210.0);
    QCOMPARE(r.pageHeight, 148.0);
    QCOMPARE(r.pageCount(), 1);
    const auto texts = r.textsOf(cell);
    // Two hits for every cell, one in each half of the 210 × 148 mm page.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0].text, text);
    QCOMPARE(texts[0].rect, rect);
    // Only the left copy's style is checked here.
    const PreparedStyle& st = r.styleOf(texts[0]);
    QCOMPARE(st.font.pointSizeF(), points);
    QCOMPARE(st.font.bold(), bold);
    QCOMPARE(int(st.hAlign), align);
    QCOMPARE(st.frame.all(), framed);
}

void TestReceiptPrinting::intakeReceiptHalvesAreIdentical() {
    TestEnv env;
    ReceiptSetup s(env.db());
    fillIntakeBuffer(&s.tablo3, sampleTexts());
    s.report.PrepareReport();
    const PreparedReport& r = s.report.prepared();
    QVector<PreparedItem> left, right;
    // Items split at 105 mm, half the page width; pairing by index below needs both halves to list
    // their items in the same order.
    for (const auto& it : r.pages[0].items) (it.rect.left() < 105 ? left : right).push_back(it);
    QCOMPARE(left.size(), right.size());
    QCOMPARE(left.size(), 23);   // every cell of the header and footer, the logo, the weights line and the (empty) price breakdown included
    for (int i = 0; i < left.size(); ++i) {
        QCOMPARE(right[i].kind, left[i].kind);
        QCOMPARE(right[i].text, left[i].text);
        QCOMPARE(right[i].style, left[i].style);
        // The right copy is the left one shifted by exactly 105 mm, e.g. the left total cell
        // ending at 100.2 ends at 205.2.
        QCOMPARE(right[i].rect, left[i].rect.translated(105, 0));
        // the total cell, at 76.6 + 18.6, is the one that ends 0.2 mm past its copy
        QVERIFY(right[i].rect.right() <= 205.2 + 1e-9);
    }
    // the receipt number in both halves, the quantity grouped in both
    QCOMPARE(r.textsOf("FisNo").size(), 2);
    for (const auto& it : r.textsOf("Miktar")) QCOMPARE(it.text, QString("1.250,50"));
    // the logo is a picture in a framed cell
    int pictures = 0;
    // Pictures are counted over both halves, one logo each, which gives 2.
    for (const auto& it : r.pages[0].items)
        if (it.kind == ItemKind::Picture) {
            ++pictures;
            QVERIFY(!r.styleOf(it).picture.isNull());
            QVERIFY(r.styleOf(it).frame.all());
        }
    QCOMPARE(pictures, 2);
}

void TestReceiptPrinting::printDecision_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("copies");
    QTest::addColumn<int>("previews");
    QTest::addColumn<int>("prints");
    QTest::addColumn<int>("printedCopies");
    QTest::addColumn<bool>("convertError");

    // An empty mode or copies column means that setting is not written at all. Any mode other than
    // "1" and "4" previews, and copies are read only in mode "1".
    QTest::newRow("absent: preview") << "" << "2" << 1 << 0 << 0 << false;
    QTest::newRow("2: preview") << "2" << "2" << 1 << 0 << 0 << false;
    QTest::newRow("3: preview") << "3" << "" << 1 << 0 << 0 << false;
    QTest::newRow("other: preview") << "x" << "abc" << 1 << 0 << 0 << false;
    QTest::newRow("1: two copies") << "1" << "2" << 0 << 1 << 2 << false;
    QTest::newRow("1: empty copies is one") << "1" << "" << 0 << 1 << 1 << false;
    QTest::newRow("1: five copies") << "1" << "5" << 0 << 1 << 5 << false;
    // In mode 1, copies that are not a whole number throw ConvertError, and neither a preview nor
    // a print is recorded.
    QTest::newRow("1: not a number") << "1" << "iki" << 0 << 0 << 0 << true;
    QTest::newRow("1: not whole") << "1" << "2,5" << 0 << 0 << 0 << true;
    // Mode 4 records no output of any kind.
    QTest::newRow("4: nothing") << "4" << "2" << 0 << 0 << 0 << false;
}

void TestReceiptPrinting::printDecision() {
    QFETCH(QString, mode);
    QFETCH(QString, copies);
    QFETCH(int, previews);
    QFETCH(int, prints);
    QFETCH(int, printedCopies);
    QFETCH(bool, convertError);

    TestEnv env;
    // Prints are written as files into the test directory, which pdfPageCount then opens.
    ReportOutput::setPrintSink(env.dir());
    ReceiptSetup s(env.db());
    if (!mode.isEmpty()) Settings::write("TamamlaSatisFisi", mode);
    if (!copies.isEmpty()) Settings::write("YazdirmaAdedi", copies);

    bool raised = false;
    try {
        printNewIntakeReceipt(&s.report, &s.tablo3, sampleTexts());
    } catch (const ConvertError&) {
        raised = true;
    }
    // The error rows also pass the buffer checks below, so the buffer is filled before the copy
    // count is parsed.
    QCOMPARE(raised, convertError);
    QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), previews);
    QCOMPARE(ReportOutput::count(ReportOutput::Kind::Print), prints);
    // No message box appears even on ConvertError; the exception is left to the caller.
    QVERIFY(Messages::shown().isEmpty());
    // Mode 4 doesn't touch the buffer, so only the other modes check its row.
    if (mode != "4") {
        // the row stays in the buffer, with the texts as typed
        QCOMPARE(s.tablo3.rowCount(), 1);
        QCOMPARE(s.bufferField("Alan3"), QString("1250,5"));
        QCOMPARE(s.bufferField("Alan5"), QString("7000001"));
        QCOMPARE(s.bufferField("Alan10"), QString("12.12.2026 10:00:00"));
        QVERIFY(s.bufferField("Alan4").isEmpty());
    }
    if (prints) {
        const auto rec = ReportOutput::last();
        QCOMPARE(rec.copies, printedCopies);
        QCOMPARE(rec.dialog, false);
        // One PDF page for every copy, e.g. 2 copies give 2 pages, each carrying both halves.
        QCOMPARE(pdfPageCount(rec.file), printedCopies);   // each copy one page with both halves
        QCOMPARE(rec.prepared.textsOf("FisNo").size(), 2);
    }
}

// Mode 4 must keep a row left from an earlier receipt: the old HizmetNo and Kimlik stay, and
// nothing is recorded even with a template setting present.
void TestReceiptPrinting::modeFourLeavesTheBufferAlone() {
    TestEnv env;
    ReceiptSetup s(env.db());
    IntakeReceiptTexts old = sampleTexts();
    old.hizmetNo = "6999999";
    fillIntakeBuffer(&s.tablo3, old);
    // Kimlik is captured to prove it is the same row, not a refill with equal values.
    const qint64 key = s.tablo3.valueAt(0, "Kimlik").toLongLong();
    Settings::write("TamamlaSatisFisi", "4");
    Settings::write("FisTasarim2", "ozel.fr3");
    printNewIntakeReceipt(&s.report, &s.tablo3, sampleTexts());
    QCOMPARE(s.tablo3.rowCount(), 1);
    QCOMPARE(s.bufferField("Alan5"), QString("6999999"));
    QCOMPARE(s.tablo3.valueAt(0, "Kimlik").toLongLong(), key);
    // the buffer is this desk's memory: nothing goes into the shared table
    QCOMPARE(env.db()->scalar("SELECT count(*) FROM Tablo3").toInt(), 0);
    QCOMPARE(ReportOutput::records().size(), 0);
}

// A template file, then a printer setting, then an emptied template setting, each followed by a
// print in a different mode.
void TestReceiptPrinting::templateAndPrinterFromSettings() {
    TestEnv env;
    ReceiptSetup s(env.db());
    ReportLayout custom = ReceiptLayouts::intakeReceipt();
    // The title bar cell becomes an expression over the buffer's Alan5, which holds hizmetNo,
    // giving "ALIM FİŞİ 7000001".
    custom.band(BandType::MasterData)->items[2].text = QStringLiteral("ALIM FİŞİ {TABLO3.Alan5}");
    custom.printer = QStringLiteral("Depo");
    {
        // The writer is scoped so that it is gone before the receipt routine reads the saved file.
        Report writer("w");
        writer.setLayout(custom);
        writer.SaveToFile(env.dir() + "/ozel.fr3");
    }
    // The setting holds a bare file name, which the routine is expected to find in the test
    // directory.
    Settings::write("FisTasarim2", "ozel.fr3");
    // No TamamlaSatisFisi has been written yet, so this call previews.
    printNewIntakeReceipt(&s.report, &s.tablo3, sampleTexts());
    auto rec = ReportOutput::last();
    QCOMPARE(rec.kind, ReportOutput::Kind::Preview);
    // The whole layout is compared, so the printer saved in the file is loaded back too.
    QVERIFY(rec.layout == custom);
    QCOMPARE(rec.printer, QString("Depo"));   // no printer setting: the template's own
    QCOMPARE(rec.prepared.textsOf("BaslikCubugu").first().text, QString("ALIM FİŞİ 7000001"));

    // a printer setting wins over the template's
    Settings::write("FisYazicisi2", "VeldoranPDF");
    Settings::write("TamamlaSatisFisi", "1");
    printNewIntakeReceipt(&s.report, &s.tablo3, sampleTexts());
    rec = ReportOutput::last();
    QCOMPARE(rec.kind, ReportOutput::Kind::Print);
    QCOMPARE(rec.printer, QString("VeldoranPDF"));
    QCOMPARE(rec.copies, 1);

    // the loaded template stays for later prints and for the designer
    Settings::write("FisTasarim2", "");
    Settings::write("TamamlaSatisFisi", "2");
    printNewIntakeReceipt(&s.report, &s.tablo3, sampleTexts());
    QCOMPARE(ReportOutput::last().prepared.textsOf("BaslikCubugu").first().text, QString("ALIM FİŞİ 7000001"));
    // DesignReport records a Design output that carries the same custom layout.
    s.report.DesignReport();
    QCOMPARE(ReportOutput::last().kind, ReportOutput::Kind::Design);
    QVERIFY(ReportOutput::last().layout == custom);
}

// A template setting that names a missing file falls back silently to the built-in layout, with no
// printer and the default title.
void TestReceiptPrinting::missingTemplateChangesNothing() {
    TestEnv env;
    ReceiptSetup s(env.db());
    Settings::write("FisTasarim2", "yok.fr3");
    printNewIntakeReceipt(&s.report, &s.tablo3, sampleTexts());
    QVERIFY(Messages::shown().isEmpty());
    QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
    QVERIFY(ReportOutput::last().layout == ReceiptLayouts::intakeReceipt());
    QCOMPARE(ReportOutput::last().printer, QString());
    QCOMPARE(ReportOutput::last().prepared.textsOf("BaslikCubugu").first().text, QString("SİPARİŞ FORMU"));
}

// A reprint previews whatever TamamlaSatisFisi says, prints to FisYazicisi2, and leaves both the
// buffer and Tablo3 empty.
void TestReceiptPrinting::reprintAlwaysPreviewsAndEmptiesTheBuffer() {
    TestEnv env;
    ReceiptSetup s(env.db());
    // Values are stored in ten-thousandths: 12505000 → "1.250,50", 150007500 → "15.000,75", 482500
    // → "48,25".
    env.db()->exec("INSERT INTO uretim_hizmet (MusteriAdi, MusteriTelefon, FindikMiktari, Tutar, RANDIMAN, HizmetNo, "
                   "SiparisNotu, VerilisTarihi) VALUES (?,?,?,?,?,?,?,?)",
                   {"AYŞE ÇELİK", "05551112233", 12505000, 150007500,
                    482500, 7000005, "KURU", "2026-12-01 09:15:00"});
    Dataset receipts(env.db(), "uretim_hizmet");
    receipts.open();
    // Puts the dataset on the inserted row, the one the reprint reads.
    receipts.last();
    Settings::write("TamamlaSatisFisi", "1");
    Settings::write("YazdirmaAdedi", "yanlış");   // plays no part in a reprint
    Settings::write("FisYazicisi2", "VeldoranPDF");
    reprintStoredReceipt(&s.report, &s.tablo3, &receipts);
    QCOMPARE(ReportOutput::count(ReportOutput::Kind::Print), 0);
    QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
    const auto rec = ReportOutput::last();
    QCOMPARE(rec.printer, QString("VeldoranPDF"));
    QCOMPARE(rec.prepared.textsOf("Miktar").first().text, QString("1.250,50"));
    QCOMPARE(rec.prepared.textsOf("Randiman").first().text, QString("48,25"));
    QCOMPARE(rec.prepared.textsOf("Toplam").first().text, QString("15.000,75"));
    QCOMPARE(rec.prepared.textsOf("FisNo").first().text, QString("7000005"));
    QCOMPARE(rec.prepared.textsOf("AdiSoyadi").first().text, QString(" AYŞE ÇELİK"));
    QCOMPARE(s.tablo3.rowCount(), 0);
    QCOMPARE(env.db()->scalar("SELECT count(*) FROM Tablo3").toInt(), 0);
}

void TestReceiptPrinting::storedReceiptTexts_data() {
    QTest::addColumn<QVariant>("kg");
    QTest::addColumn<QVariant>("yield");
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QString>("kgText");
    QTest::addColumn<QString>("yieldText");
    QTest::addColumn<QString>("amountText");
    // stored ten-thousandths
    QTest::newRow("fractions") << QVariant(qint64(12505000)) << QVariant(qint64(482500)) << QVariant(qint64(12345000))
                               << "1250,5" << "48,25" << "1234,5";
    // Whole values drop their decimals: 12500000 / 10000 = 1250 gives "1250".
    QTest::newRow("whole") << QVariant(qint64(12500000)) << QVariant(qint64(500000)) << QVariant(qint64(150000000))
                           << "1250" << "50" << "15000";
    // One unit, the smallest step, is "0,0001"; negatives keep the sign, so -35000 gives "-3,5".
    QTest::newRow("four decimals") << QVariant(qint64(1)) << QVariant(qint64(121234)) << QVariant(qint64(-35000))
                                   << "0,0001" << "12,1234" << "-3,5";
    // At ±Money::kMaxUnits the kg and amount texts are expected with two decimals, while the yield
    // keeps four.
    QTest::newRow("largest") << QVariant(Money::kMaxUnits) << QVariant(qint64(999999)) << QVariant(-Money::kMaxUnits)
                             << "99999999999,99" << "99,9999" << "-99999999999,99";
    // NULL columns give empty texts, not zero.
    QTest::newRow("empty") << QVariant() << QVariant() << QVariant() << "" << "" << "";
}

void TestReceiptPrinting::storedReceiptTexts() {
    QFETCH(QVariant, kg);
    QFETCH(QVariant, yield);
    QFETCH(QVariant, amount);
    QFETCH(QString, kgText);
    QFETCH(QString, yieldText);
    QFETCH(QString, amountText);
    TestEnv env;
    // units returns its argument unchanged, so each row's values are stored as given.
    auto units = [](const QVariant& v) { return v; };
    env.db()->exec("INSERT INTO uretim_hizmet (MusteriAdi, MusteriTelefon, FindikMiktari, Tutar, RANDIMAN, HizmetNo, "
                   "SiparisNotu, VerilisTarihi) VALUES (?,?,?,?,?,?,?,?)",
                   {"VELİ", "05321112233", units(kg), units(amount), units(yield), 7000012, "not", "2026-12-01 09:15:07"});
    Dataset receipts(env.db(), "uretim_hizmet");
    receipts.open();
    // The leading :: picks the free function, not the test slot of the same name.
    const IntakeReceiptTexts t = ::storedReceiptTexts(&receipts);
    QCOMPARE(t.musteriAdi, QString("VELİ"));
    QCOMPARE(t.telefon, QString("05321112233"));
    QCOMPARE(t.miktar, kgText);
    QCOMPARE(t.randiman, yieldText);
    QCOMPARE(t.tutar, amountText);
    QCOMPARE(t.hizmetNo, QString("7000012"));
    QCOMPARE(t.siparisNotu, QString("not"));
    // The stored date-time is reordered to day.month.year with the seconds kept.
    QCOMPARE(t.tarih, QString("01.12.2026 09:15:07"));
}

void TestReceiptPrinting::cashReceipts_data() {
    QTest::addColumn<bool>("payment");
    QTest::addColumn<QString>("printer");
    // The collection receipt runs with FisYazicisi set and the payment receipt without it; the
    // recorded printer must equal the setting or be empty.
    QTest::newRow("collection, printer set") << false << "Kasa";
    QTest::newRow("payment, no printer") << true << "";
}

void TestReceiptPrinting::cashReceipts() {
    QFETCH(bool, payment);
    QFETCH(QString, printer);
    TestEnv env;
    ReportOutput::setPrintSink(env.dir());
    Settings::write("YazdirmaAdedi", "3");   // not used by these receipts
    if (!printer.isEmpty()) Settings::write("FisYazicisi", printer);
    Dataset profile(env.db(), "Ureticiler");
    profile.open();
    QObject owner;
    // The cash buffer and both receipt reports created below have owner as their parent.
    PrintBuffer& yedek = *makeCashPrintBuffer(&owner);
    Report* report = payment ? createPaymentReceiptReport(&owner, &yedek, &profile)
                             : createCollectionReceiptReport(&owner, &yedek, &profile);
    QCOMPARE(report->objectName(), QString(payment ? "frxODEME" : "frxTAHSILAT"));
    // Alan5 "2500" is shown as "2.500,00" and Alan8 "-1250,5" as "-1.250,50".
    QHash<QString, QString> row{{"Alan1", "15"}, {"Alan2", "AYŞE ÇELİK"}, {"Alan3", "12"}, {"Alan5", "2500"},
                                {"Alan6", "NAKİT"}, {"Alan8", "-1250,5"}};
    // Only the collection row gets Alan9, so the payment receipt shows that cell empty.
    if (!payment) row.insert("Alan9", "İNDİRİM : 50");
    yedek.append(row);

    printCashReceipt(report, &yedek);
    QCOMPARE(ReportOutput::count(ReportOutput::Kind::Print), 1);
    const auto rec = ReportOutput::last();
    QCOMPARE(rec.printer, printer);
    QCOMPARE(rec.copies, 1);
    QCOMPARE(rec.dialog, false);
    QCOMPARE(pdfPageCount(rec.file), 1);
    QCOMPARE(yedek.rowCount(), 0);
    QCOMPARE(env.db()->scalar("SELECT count(*) FROM YEDEK_1").toInt(), 0);

    const PreparedReport& r = rec.prepared;
    QCOMPARE(r.pageWidth, 80.0);
    QCOMPARE(r.pageHeight, 297.0);
    QCOMPARE(r.textsOf("Baslik").first().text, QString(payment ? "ÖDEME DEKONTU" : "TAHSİLAT DEKONTU"));
    QCOMPARE(r.textsOf("UreticiAdi").first().text, QString("ZEMRA FINDIK"));
    QCOMPARE(r.textsOf("Tarih").first().text, QString("Tarih : 12.12.2026  Saat : 10:00"));
    QCOMPARE(r.textsOf("BelgeKodu").first().text, QString("Belge Kodu : 15"));
    QCOMPARE(r.textsOf("CariNo").first().text, QString("Cari No : 12"));
    QCOMPARE(r.textsOf("Sayin").first().text, QString("AYŞE ÇELİK"));
    QCOMPARE(r.textsOf("TahsilatTipi").first().text, QString("Tahsilat Tipi : NAKİT"));
    QCOMPARE(r.textsOf("Tutar").first().text, QString("TAHSİLAT TUTAR : 2.500,00"));
    QCOMPARE(r.textsOf("Bakiye").first().text, QString("GÜNCEL BAKİYE : -1.250,50"));
    QCOMPARE(r.textsOf("Indirim").first().text, QString(payment ? "" : "İNDİRİM : 50"));
    QCOMPARE(r.textsOf("Tesekkur").first().text, QString("BİZİ TERCİH ETTİĞİNZ İÇİN TEŞEKKÜRLER"));
    // the footer at the bottom of the roll page: 297 - 5 - 20
    QCOMPARE(r.textsOf("Tesekkur").first().rect.top(), 272.0);
    // printable width 73.5 from the left margin 1.5
    QCOMPARE(r.textsOf("Baslik").first().rect, QRectF(1.5, 20, 73.5, 5));
}

// 90 customers with alternating signs, shown first through a filter and then unfiltered across
// several pages.
void TestReceiptPrinting::customersListOverTheView() {
    TestEnv env;
    Database* db = env.db();
    qint64 all = 0;
    for (int i = 0; i < 90; ++i) {
        // For i = 3 this gives -30007500, shown below as "-3.000,75". The pairs (0−1)+(2−3)+… sum
        // to −45, so the total is −45 × 10002500 = −450112500, i.e. "-45.011,25".
        const qint64 balance = (i % 2 ? -1 : 1) * (10002500LL * i);   // ten-thousandths
        // Names are padded to three digits, so the filter below can select just 001 to 009.
        db->exec("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi, FaturaAdresi, ToplamBorc) VALUES (?,?,?,?)",
                 {QString("MÜŞTERİ %1").arg(i + 1, 3, 10, QChar('0')), "05320000000", "Giresun",
                  balance});
        all += balance;
    }
    Dataset customers(db, "Musteriler");
    Dataset profile(db, "Ureticiler");
    customers.open();
    profile.open();
    Report report("frxReportMusteriler");
    report.setLayout(ReceiptLayouts::customersList());
    report.bindDataset(ReceiptLayouts::dsCustomers, &customers);
    report.bindDataset(ReceiptLayouts::dsProfile, &profile);

    // 'MÜŞTERİ 00%' matches 001 to 009 but not 010, which gives 9 rows.
    customers.setFilter("[AdiSoyadi] LIKE 'MÜŞTERİ 00%'");
    customers.setFiltered(true);
    report.ShowReport();
    PreparedReport r = ReportOutput::last().prepared;
    QCOMPARE(r.textsOf("AdiSoyadi").size(), 9);   // the rows the view holds

    customers.setFiltered(false);
    report.ShowReport();
    r = ReportOutput::last().prepared;
    // 90 rows need at least three pages, and each page repeats the column header and prints its
    // own number.
    QVERIFY(r.pageCount() >= 3);
    QCOMPARE(r.textsOf("AdiSoyadi").size(), 90);
    for (int p = 0; p < r.pageCount(); ++p) {
        QCOMPARE(r.textsOf("BaslikAdi", p).size(), 1);
        QCOMPARE(r.textsOf("BaslikAdi", p).first().text, QString("Cari / Müşteri Adı"));
        QCOMPARE(r.textsOf("SayfaNo", p).first().text, QString::number(p + 1));
    }
    // The title is printed once and the total once, on the last page, in red.
    QCOMPARE(r.textsOf("UreticiAdi").size(), 1);   // the title once
    QCOMPARE(r.textsOf("SN").last().text, QString("90"));
    QCOMPARE(r.textsOf("ToplamBorc")[3].text, QString("-3.000,75"));
    QCOMPARE(r.textsOf("Toplam").size(), 1);
    QCOMPARE(r.textsOf("Toplam", r.pageCount() - 1).first().text, Money::fromUnits(all).text());
    QCOMPARE(Money::fromUnits(all).text(), QString("-45.011,25"));
    QCOMPARE(r.styleOf(r.textsOf("Toplam").first()).textColor, QColor(Qt::red));
}

// A statement and a finance report over the same four movements must agree on their sums.
void TestReceiptPrinting::statementAndFinanceSums() {
    TestEnv env;
    Database* db = env.db();
    // the balance the movements below leave
    db->exec("INSERT INTO Musteriler (AdiSoyadi, ToplamBorc) VALUES ('HASAN ŞEN', -3487500)");
    // Each pair goes into both tables, Borc as OdemeMiktari and Alacak as TahsilatMiktari.
    const QList<std::pair<qint64, qint64>> moves = {{0, 15000000}, {2505000, 0}, {0, 992500}, {10000000, 0}};   // Borc, Alacak
    for (const auto& [borc, alacak] : moves) {
        db->exec("INSERT INTO cariHareketleri (MusteriAdi, Borc, Alacak, Bakiye, DetayliTarih, HareketTipi, islemTipi, Aciklama) "
                 "VALUES ('HASAN ŞEN', ?, ?, 0, '2026-12-10 14:30:00', 'Ödeme', 'NAKİT', 'açıklama')",
                 {borc, alacak});
        db->exec("INSERT INTO Finans (MusteriAdi, OdemeMiktari, TahsilatMiktari, bakiye, Tarih, islemTipi, Aciklama) "
                 "VALUES ('HASAN ŞEN', ?, ?, 0, '2026-12-10 00:00:00', 'NAKİT', 'x')",
                 {borc, alacak});
    }
    Dataset ledger(db, "cariHareketleri"), finance(db, "Finans"), customers(db, "Musteriler"), profile(db, "Ureticiler");
    for (Dataset* d : {&ledger, &finance, &customers, &profile}) d->open();

    Report statement("frxCariHesapEkstresi");
    statement.setLayout(ReceiptLayouts::accountStatement());
    statement.bindDataset(ReceiptLayouts::dsLedger, &ledger);
    statement.bindDataset(ReceiptLayouts::dsCustomers, &customers);   // the customer's balance
    statement.bindDataset(ReceiptLayouts::dsProfile, &profile);
    statement.PrepareReport();
    const PreparedReport& s = statement.prepared();
    QCOMPARE(s.textsOf("MusteriAdi").first().text, QString("HASAN ŞEN"));
    QCOMPARE(s.textsOf("Baslik").first().text, QString("CARİ/MÜŞTERİ HESAP EKSTRESİ"));
    QCOMPARE(s.textsOf("Tarih").first().text, QString("10.12.2026 14:30:00"));
    // Alacak 15000000 + 992500 gives "1.599,25"; Borc 2505000 + 10000000 gives "1.250,50".
    QCOMPARE(s.textsOf("ToplamAlacak").first().text, QString("1.599,25"));
    QCOMPARE(s.textsOf("ToplamBorc").first().text, QString("1.250,50"));
    QCOMPARE(s.textsOf("ToplamBakiye").first().text, QString("-348,75"));
    QCOMPARE(s.textsOf("BaslikAlacak").first().text, QString("Tahsilat\n(Alınan Borç) \nTutar"));

    Report fin("frxCariFinans");
    fin.setLayout(ReceiptLayouts::financeReport());
    FinanceReportRows financeRows(&finance, nullptr);   // as the main window binds it
    fin.bindDataset(ReceiptLayouts::dsFinance, &financeRows);
    fin.bindDataset(ReceiptLayouts::dsCustomers, &customers);
    fin.bindDataset(ReceiptLayouts::dsProfile, &profile);
    fin.PrepareReport();
    const PreparedReport& f = fin.prepared();
    QCOMPARE(f.textsOf("Baslik").first().text, QString("CARİ/MÜŞTERİ TAHSİLAT-ÖDEME RAPORU"));
    QCOMPARE(f.textsOf("MusteriAdi").first().text, QString("HASAN ŞEN"));
    QCOMPARE(f.textsOf("Tarih").first().text, QString("10.12.2026"));
    QCOMPARE(f.textsOf("TahsilatMiktari").size(), 4);
    // Rows with short texts keep the base height of 5 mm.
    QCOMPARE(f.textsOf("TahsilatMiktari").first().rect.height(), 5.0);
    QCOMPARE(f.textsOf("ToplamTahsilatMiktari").first().text, QString("1.599,25"));
    QCOMPARE(f.textsOf("ToplamOdemeMiktari").first().text, QString("1.250,50"));
    QCOMPARE(f.textsOf("Toplambakiye").first().text, QString("-348,75"));
}

// A long description must stretch its whole row, and the total must move down below it.
void TestReceiptPrinting::expensesRowsGrowToTheTallestCell() {
    TestEnv env;
    Database* db = env.db();
    db->exec("INSERT INTO MasrafGiderler (Tarih, Miktar, GiderAdi, GiderAciklamasi) VALUES ('2026-12-01 00:00:00', ?, 'Elektrik', 'Kasım faturası')",
             {12345000});
    // The description is repeated four times, so it wraps past two 4.5 mm lines.
    db->exec("INSERT INTO MasrafGiderler (Tarih, Miktar, GiderAdi, GiderAciklamasi) VALUES ('2026-12-02 00:00:00', ?, 'Nakliye', ?)",
             {8000000, QString("Giresun deposundan Ordu fabrikasına iki kamyon fındık taşındı; ").repeated(4)});
    Dataset expenses(db, "MasrafGiderler");
    expenses.open();
    QObject owner;
    Report* report = createExpensesReport(&owner, &expenses);
    QCOMPARE(report->objectName(), QString("frxReportMASRAFGIDERLER"));
    report->ShowReport();
    const PreparedReport r = ReportOutput::last().prepared;
    const auto dates = r.textsOf("Tarih");
    const auto notes = r.textsOf("GiderAciklamasi");
    QCOMPARE(dates.size(), 2);
    QCOMPARE(dates[0].text, QString("01.12.2026"));
    QCOMPARE(dates[0].rect.height(), 4.5);
    QVERIFY(notes[1].rect.height() > 9);
    // Every cell of a row takes the height of its tallest cell.
    QCOMPARE(dates[1].rect.height(), notes[1].rect.height());
    QCOMPARE(r.textsOf("Miktar")[1].rect.height(), notes[1].rect.height());
    // 12345000 + 8000000 = 20345000, shown as "2.034,50".
    QCOMPARE(r.textsOf("Toplam").first().text, QString("2.034,50"));
    QVERIFY(r.textsOf("Toplam").first().rect.top() >= notes[1].rect.bottom());
    QCOMPARE(r.textsOf("SayfaNo").first().text, QString("* 1"));
    QCOMPARE(r.textsOf("BaskiZamani").first().text, QString("12.12.2026 10:00:00"));
}

QTEST_MAIN(TestReceiptPrinting)
#include "test_receiptprinting.moc"
