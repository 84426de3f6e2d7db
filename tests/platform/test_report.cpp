/*
 * Drives reports from layout to output: a layout survives its file bytes, templates load from
 * disk, and printing, preview and design calls are each recorded by ReportOutput. Pages are also
 * painted to an image and paged through in the preview window. init puts ReportOutput in test mode
 * with no print sink, empties its records, fixes the clock and builds fresh one-row data, so each
 * test counts only its own outputs. sampleLayout gives every test the same two-copy page, and
 * pdfPageCount reads back the PDF files that printing and the preview write.
 */
#include "MemoryRows.h"
#include "platform/Errors.h"
#include "platform/Clock.h"
#include "platform/report/Report.h"
#include "platform/report/ReportCommands.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportPreview.h"
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// A 210 by 148 page in millimetres (the painter test scales by dpi/25.4) with 5 mm margins, a data
// band of two cells, and a footer with a note and a line.
ReportLayout sampleLayout() {
    ReportLayout l;
    l.name = "ornek";
    l.pageWidth = 210;
    l.pageHeight = 148;
    l.marginLeft = l.marginTop = l.marginRight = l.marginBottom = 5;
    // Each item is drawn once per offset, shifted right by it, so the two copies sit side by side;
    // the painter test finds the bar at 5 mm and again at 110 mm.
    l.copyOffsets = {0, 105};
    ReportBand d;
    d.type = BandType::MasterData;
    d.dataset = "TABLO3";
    d.height = 40;
    // Each row gets its own page: three rows give three pages in the preview test.
    d.pagePerRow = true;
    ReportItem bar = textCell("bar", 0, 10, 95, 10, "SİPARİŞ FORMU", 16, true, HAlign::Center, true);
    bar.fill = QColor(0xC0, 0xC0, 0xC0);
    bar.textColor = Qt::white;
    ReportItem qty = textCell("miktar", 30, 25, 31.8, 7.1, "{TABLO3.Alan3}", 12, false, HAlign::Center, true);
    // The Money format turns the row text 1250,5 into 1.250,50 and 2 into 2,00.
    qty.format = ValueFormat::Money;
    d.items << bar << qty;
    ReportBand f;
    f.type = BandType::PageFooter;
    f.height = 20;
    f.items << textCell("not", 0, 2, 95, 5, "{TABLO3.Alan7}", 12, true, HAlign::Center) << lineItem("cizgi", 0, 10, 95, 10, 0.3);
    l.bands << d << f;
    return l;
}

// Counts page objects by "/Type /Page" followed by a delimiter, which leaves out "/Type /Pages"
// because there an s follows. Returns -1 when the file cannot be opened.
int pdfPageCount(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = f.readAll();
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ") +
               pdf.count("/Type /Page/") + pdf.count("/Type /Page>"));
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void layoutsSurviveTheirFile();
    void loadFromFile();
    void loadFromFileRefusesForeignFiles();
    void printGoesToTheSink();
    void madeReportPrintsItsRows();
    void printWithoutDialogKeepsTheReportsPrinter();
    void showReportRecordsWithoutWaiting();
    void prepareCanAppend();
    void paintedPageShowsFillFrameAndText();
    void previewPagesThroughAndSavesPdf();

private:
    // One folder shared by all tests, removed when the test object goes.
    QTemporaryDir m_dir;
    MemoryRows* m_rows = nullptr;
};

void TestReport::init() {
    ReportOutput::setTestMode(true);
    ReportOutput::setPrintSink(QString());
    ReportOutput::clear();
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    delete m_rows;
    m_rows = new MemoryRows({"Alan3", "Alan7"});
    // A single row whose amount is held as comma-decimal text.
    m_rows->add({"1250,5", "KURU FINDIK, ÇUVAL İADE"});
}

void TestReport::layoutsSurviveTheirFile() {
    ReportLayout l = sampleLayout();
    l.printer = "VeldoranPDF";
    ReportItem pic;
    pic.kind = ItemKind::Picture;
    pic.name = "logo";
    pic.rect = QRectF(0, 0, 26, 14.7);
    pic.picture = QImage(20, 10, QImage::Format_ARGB32);
    pic.picture.fill(QColor(10, 200, 30));
    l.bands[0].items << pic;
    l.bands[0].items[0].frame.right = false;   // a cell framed on three sides
    l.bands[0].items[1].italic = true;
    l.bands[0].items[1].vAlign = VAlign::Bottom;
    // The round trip must keep the picture, a cell framed on three sides, italic text, bottom
    // alignment, the printer and the copy offsets.
    const ReportLayout back = ReportLayout::fromFileBytes(l.toFileBytes());
    QVERIFY(back == l);
    QCOMPARE(back.bands[0].items[0].frame.right, false);
    QCOMPARE(back.bands[0].items[0].frame.left, true);
    QCOMPARE(back.printer, QString("VeldoranPDF"));
    QCOMPARE(back.copyOffsets, QVector<double>({0, 105}));
}

void TestReport::loadFromFile() {
    Report report("frx");
    report.setLayout(sampleLayout());
    // Bound as tablo3 but fetched as TABLO3 on the last line, so dataset names match regardless of
    // case.
    report.bindDataset("tablo3", m_rows);
    report.PrintOptions.Printer = "Mutfak";

    // a missing file changes nothing
    QVERIFY(!report.LoadFromFile(m_dir.filePath("yok.fr3")));
    QVERIFY(report.layout() == sampleLayout());
    QCOMPARE(report.PrintOptions.Printer, QString("Mutfak"));
    QVERIFY(!report.LoadFromFile(m_dir.path()));   // a folder is no template either

    ReportLayout other = sampleLayout();
    other.bands[0].items[0].text = "ÖZEL FİŞ";
    other.printer = "Depo";
    Report writer("w");
    writer.setLayout(other);
    writer.SaveToFile(m_dir.filePath("ozel.fr3"));

    // A loaded template replaces the whole layout and brings its own printer, but the dataset
    // bindings stay.
    QVERIFY(report.LoadFromFile(m_dir.filePath("ozel.fr3")));
    QVERIFY(report.layout() == other);
    QCOMPARE(report.PrintOptions.Printer, QString("Depo"));   // the printer stored with the layout
    report.PrepareReport();
    QCOMPARE(report.prepared().textsOf("bar").first().text, QString("ÖZEL FİŞ"));
    QCOMPARE(report.dataset("TABLO3"), static_cast<RowSource*>(m_rows));   // bindings stay
}

void TestReport::loadFromFileRefusesForeignFiles() {
    Report report("frx");
    report.setLayout(sampleLayout());
    const QString path = m_dir.filePath("bozuk.fr3");
    // A file that exists but is not a template throws AppError instead of returning false, and the
    // layout is left as it was.
    for (const QByteArray& bytes : {QByteArray("<?xml version=\"1.0\"?><Report/>"), QByteArray("{\"format\":\"x\"}")}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QVERIFY_THROWS_EXCEPTION(AppError, report.LoadFromFile(path));
        QVERIFY(report.layout() == sampleLayout());
    }
}

void TestReport::printGoesToTheSink() {
    // With a sink folder set, Print writes a PDF there, and its path is kept in the record.
    ReportOutput::setPrintSink(m_dir.path());
    Report report("frxUretimHizmetFormu");
    report.setLayout(sampleLayout());
    report.bindDataset("TABLO3", m_rows);
    report.PrintOptions.Printer = "VeldoranPDF";
    report.PrintOptions.ShowDialog = false;
    report.PrintOptions.Copies = 3;
    report.PrepareReport();
    report.Print();
    QCOMPARE(ReportOutput::count(ReportOutput::Kind::Print), 1);
    const auto rec = ReportOutput::last();
    QCOMPARE(rec.report, QString("frxUretimHizmetFormu"));
    QCOMPARE(rec.printer, QString("VeldoranPDF"));
    QCOMPARE(rec.copies, 3);
    QCOMPARE(rec.dialog, false);
    QCOMPARE(rec.prepared.pageCount(), 1);
    QVERIFY(QFile::exists(rec.file));
    // The prepared report has one page, but the file holds three, one per copy.
    QCOMPARE(pdfPageCount(rec.file), 3);   // every copy, one after the other
}

void TestReport::madeReportPrintsItsRows() {
    QObject owner;
    // makeReport parents the report to owner, names it after the layout, and binds each listed
    // dataset.
    Report* report = makeReport(sampleLayout(), &owner, {{"tablo3", m_rows}});
    QCOMPARE(report->parent(), &owner);
    QCOMPARE(report->objectName(), QString("ornek"));
    QCOMPARE(report->dataset("TABLO3"), static_cast<RowSource*>(m_rows));
    showListReport(report);
    QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
    QCOMPARE(ReportOutput::last().report, QString("ornek"));
    QCOMPARE(ReportOutput::last().prepared.textsOf("miktar").first().text, QString("1.250,50"));
}

void TestReport::printWithoutDialogKeepsTheReportsPrinter() {
    Report report("r");
    report.setLayout(sampleLayout());
    report.bindDataset("TABLO3", m_rows);
    report.PrintOptions.Printer = "SablonYazicisi";   // as a template file sets it
    // An empty printer keeps the one in PrintOptions; a named printer, as in the second call,
    // replaces it for that print.
    printWithoutDialog(&report, QString(), 2);
    QCOMPARE(ReportOutput::count(ReportOutput::Kind::Print), 1);
    QCOMPARE(ReportOutput::last().printer, QString("SablonYazicisi"));
    QCOMPARE(ReportOutput::last().copies, 2);
    QCOMPARE(ReportOutput::last().dialog, false);
    QCOMPARE(ReportOutput::last().prepared.textsOf("miktar").first().text, QString("1.250,50"));

    // rows changed after an earlier print are what the next one shows
    m_rows->set(0, "Alan3", "2");
    // Each call prepares again, so the changed amount 2 shows as 2,00.
    printWithoutDialog(&report, "Kasa", 1);
    QCOMPARE(ReportOutput::count(ReportOutput::Kind::Print), 2);
    QCOMPARE(ReportOutput::last().printer, QString("Kasa"));
    QCOMPARE(ReportOutput::last().copies, 1);
    QCOMPARE(ReportOutput::last().prepared.textsOf("miktar").first().text, QString("2,00"));
}

void TestReport::showReportRecordsWithoutWaiting() {
    Report report("r");
    report.setLayout(sampleLayout());
    report.bindDataset("TABLO3", m_rows);
    // ShowReport only records a preview, so the test goes on at once.
    report.ShowReport();
    QCOMPARE(ReportOutput::count(ReportOutput::Kind::Preview), 1);
    QCOMPARE(ReportOutput::last().prepared.textsOf("miktar").first().text, QString("1.250,50"));
    // built from the rows as they are at that moment
    m_rows->set(0, "Alan3", "2");
    report.ShowReport();
    QCOMPARE(ReportOutput::last().prepared.textsOf("miktar").first().text, QString("2,00"));
    // DesignReport records a Design entry that carries the layout.
    report.DesignReport();
    QCOMPARE(ReportOutput::last().kind, ReportOutput::Kind::Design);
    QVERIFY(ReportOutput::last().layout == sampleLayout());
}

void TestReport::prepareCanAppend() {
    Report report("r");
    report.setLayout(sampleLayout());
    report.bindDataset("TABLO3", m_rows);
    report.PrepareReport();
    // false appends pages to those already prepared; the default call starts over. 2 pages with 2
    // copies each give 4 quantity texts.
    report.PrepareReport(false);
    QCOMPARE(report.prepared().pageCount(), 2);
    QCOMPARE(report.prepared().textsOf("miktar").size(), 4);
    report.PrepareReport();
    QCOMPARE(report.prepared().pageCount(), 1);
}

void TestReport::paintedPageShowsFillFrameAndText() {
    Report report("r");
    report.setLayout(sampleLayout());
    report.bindDataset("TABLO3", m_rows);
    report.PrepareReport();
    const double dpi = 100;
    // The image is the page size scaled by dpi/25.4: 210 mm at 100 dpi is qRound(826.8) = 827
    // pixels wide, and 148 mm is 583 pixels high.
    const QImage img = ReportPainter::renderPage(report.prepared(), 0, dpi);
    if (qEnvironmentVariableIsSet("REPORT_TEST_PNG")) img.save(qEnvironmentVariable("REPORT_TEST_PNG"));
    const double k = dpi / 25.4;
    QCOMPARE(img.width(), qRound(210 * k));
    QCOMPARE(img.height(), qRound(148 * k));
    // silver fill inside the bar, away from its text, in both copies
    for (double x0 : {5.0, 110.0}) {
        // x0 is the left margin (5 mm) or the margin plus the second copy's offset (110 mm). The
        // bar spans 15 to 25 mm down the page, so 16 mm is inside it and away from its centred
        // text.
        QCOMPARE(img.pixelColor(qRound((x0 + 2) * k), qRound(16 * k)), QColor(0xC0, 0xC0, 0xC0));
        // the bar's frame: a dark line on its left edge
        int darkest = 255;
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min(darkest, img.pixelColor(qRound(x0 * k) + dx, qRound(20 * k)).lightness());
        // The darkest pixel within one pixel of the edge is taken, so anti-aliasing on either side
        // of the line does not matter.
        QVERIFY(darkest < 110);
    }
    // white text over the bar: some pixels in the middle of the bar are white
    int white = 0;
    // 30 to 75 mm across lies inside the first copy's bar (5 to 100 mm), where the centred title
    // sits.
    for (int x = qRound(30 * k); x < qRound(75 * k); ++x)
        for (int y = qRound(16 * k); y < qRound(24 * k); ++y)
            if (img.pixelColor(x, y).lightness() > 250) ++white;
    QVERIFY(white > 50);
    // dark text in the quantity cell
    int dark = 0;
    // The quantity cell spans 35 to 66.8 mm across and 30 to 37.1 mm down on the page, so this
    // window lies inside it.
    for (int x = qRound(37 * k); x < qRound(64 * k); ++x)
        for (int y = qRound(32 * k); y < qRound(36 * k); ++y)
            if (img.pixelColor(x, y).lightness() < 80) ++dark;
    QVERIFY(dark > 20);
    // paper outside every item stays white
    QCOMPARE(img.pixelColor(qRound(100 * k), qRound(60 * k)), QColor(Qt::white));
}

void TestReport::previewPagesThroughAndSavesPdf() {
    MemoryRows rows({"Alan3", "Alan7"});
    for (int i = 0; i < 3; ++i) rows.add({QString::number(i + 1), "n"});
    Report report("r");
    report.setLayout(sampleLayout());
    report.bindDataset("TABLO3", &rows);
    report.PrepareReport();
    ReportPreview preview(&report);
    // Three rows make three pages. currentPage counts from 0, while the label counts from 1.
    QCOMPARE(preview.pageCount(), 3);
    QCOMPARE(preview.labelPage->text(), QString("Sayfa 1 / 3"));
    QVERIFY(!preview.buttonPrior->isEnabled());
    preview.buttonNext->click();
    QCOMPARE(preview.currentPage(), 1);
    preview.buttonLast->click();
    QCOMPARE(preview.currentPage(), 2);
    QVERIFY(!preview.buttonNext->isEnabled());
    QCOMPARE(preview.labelPage->text(), QString("Sayfa 3 / 3"));
    // On the last page nextPage stays where it is.
    preview.nextPage();
    QCOMPARE(preview.currentPage(), 2);
    // PageUp steps back one page, as the Prior button would.
    QTest::keyClick(&preview, Qt::Key_PageUp);
    QCOMPARE(preview.currentPage(), 1);
    const double z = preview.zoom();
    preview.buttonZoomIn->click();
    QVERIFY(preview.zoom() > z);
    const QString pdf = m_dir.filePath("onizleme.pdf");
    // The saved PDF holds one page per prepared page, 3 in all.
    preview.saveAsPdfTo(pdf);
    QCOMPARE(pdfPageCount(pdf), 3);
    // print from the preview asks with the dialog, one copy
    preview.buttonPrint->click();
    QCOMPARE(ReportOutput::last().kind, ReportOutput::Kind::Print);
    QCOMPARE(ReportOutput::last().dialog, true);
}

QTEST_MAIN(TestReport)
#include "test_report.moc"
