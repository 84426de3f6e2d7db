/*
 * Drives the report designer widget through simulated mouse, keyboard and panel input, and checks
 * that each gesture lands in the Report's layout. Before every test, init builds three things: a
 * one-row in-memory dataset, a Report that holds receiptLike and is bound to that dataset, and a
 * shown ReportDesigner over the Report. cleanup destroys all three again. The tests read results
 * back through m_report->layout() rather than through the designer, so they prove each edit
 * reached the model. Two of the tests also save to files in the temporary directory and open them
 * again.
 */
#include "MemoryRows.h"
#include "platform/Clock.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDesigner.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a half-page layout that is printed twice side by side, at copy offsets 0 and 105 mm. It
// has one master band with a framed title cell and a framed Money cell, plus a footer cell. The
// tests rely on its exact numbers: miktar at (30, 35.6) sized 31.8 x 7.1, and baslik at (0, 14.7)
// sized 95 x 10. Changing these numbers breaks the expected values below.
ReportLayout receiptLike() {
    ReportLayout l;
    l.name = "fis";
    l.pageWidth = 210;
    l.pageHeight = 148;
    l.marginLeft = l.marginTop = l.marginRight = l.marginBottom = 5;
    l.copyOffsets = {0, 105};
    ReportBand d;
    d.type = BandType::MasterData;
    d.dataset = "TABLO3";
    d.height = 47.6;
    d.pagePerRow = true;
    d.items << textCell("baslik", 0, 14.7, 95, 10, "SİPARİŞ FORMU", 16, true, HAlign::Center, true)
            << textCell("miktar", 30, 35.6, 31.8, 7.1, "{TABLO3.Alan3}", 12, false, HAlign::Center, true);
    // Money format makes the single row's "1250,5" print as 1.250,50 in the saving test.
    d.items[1].format = ValueFormat::Money;
    ReportBand f;
    f.type = BandType::PageFooter;
    f.height = 41.3;
    f.items << textCell("not", 0, 9, 95, 5, "{TABLO3.Alan7}", 12, true, HAlign::Center);
    l.bands << d << f;
    return l;
}

} // namespace

class TestReportDesigner : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clickSelectsAndDragMoves();
    void handlesResize();
    void keysMoveAndResize();
    void panelEditsTextFontFrameAlignment();
    void savedTemplateGivesTheSamePages();
    void reopenRestoresTheSavedLayout();
    void addAndDeleteItems();

private:
    // Holds the template files written by the save and reopen tests.
    QTemporaryDir m_dir;
    MemoryRows* m_rows = nullptr;
    Report* m_report = nullptr;
    ReportDesigner* m_designer = nullptr;
};

// Runs before every test. Output goes to test mode and is emptied, and the clock is fixed so date
// placeholders print the same text on every run. The wait for exposure makes the canvas's screen
// mapping match the shown window before any mouse events are sent.
void TestReportDesigner::init() {
    ReportOutput::setTestMode(true);
    ReportOutput::clear();
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    m_rows = new MemoryRows({"Alan3", "Alan7"});
    m_rows->add({"1250,5", "NOT"});
    m_report = new Report("frxUretimHizmetFormu");
    m_report->setLayout(receiptLike());
    m_report->bindDataset("TABLO3", m_rows);
    m_designer = new ReportDesigner(m_report);
    m_designer->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_designer));
}

// Deletes in the reverse order of building: the designer goes before the Report it was built on,
// and the Report goes before the rows bound into it.
void TestReportDesigner::cleanup() {
    delete m_designer;
    delete m_report;
    delete m_rows;
}

void TestReportDesigner::clickSelectsAndDragMoves() {
    DesignCanvas* c = m_designer->canvas;
    // Item 1 of band 0 is miktar in receiptLike.
    const QPoint centre = c->itemScreenRect(0, 1).center();
    QTest::mouseClick(c, Qt::LeftButton, {}, centre);
    QVERIFY(m_designer->selectedItem());
    QCOMPARE(m_designer->selectedItem()->name, QString("miktar"));
    QCOMPARE(m_designer->spinX->value(), 30.0);

    // drag by 10 mm right and 5 mm down
    const QPointF to = c->toScreen(c->toMm(QPointF(centre)) + QPointF(10, 5));
    QTest::mousePress(c, Qt::LeftButton, {}, centre);
    QTest::mouseMove(c, to.toPoint());
    QTest::mouseRelease(c, Qt::LeftButton, {}, to.toPoint());
    const QRectF r = m_report->layout().bands[0].items[1].rect;
    QVERIFY2(std::abs(r.x() - 40) < 0.35 && std::abs(r.y() - 40.6) < 0.35,
             qPrintable(QString("%1,%2").arg(r.x()).arg(r.y())));
    QCOMPARE(r.size(), QSizeF(31.8, 7.1));
    QVERIFY(m_designer->isModified());

    // an empty spot of a band selects the band, not an item
    QTest::mouseClick(c, Qt::LeftButton, {}, c->toScreen(QPointF(150, c->bandTop(1) + 38)).toPoint());
    QVERIFY(!m_designer->selectedItem());
    QCOMPARE(m_designer->selectedBand(), 1);
    QVERIFY(m_designer->spinBandHeight->isEnabled());
    // The band height spin box writes straight into the layout, with no separate apply step.
    m_designer->spinBandHeight->setValue(45);
    QCOMPARE(m_report->layout().bands[1].height, 45.0);
}

void TestReportDesigner::handlesResize() {
    DesignCanvas* c = m_designer->canvas;
    m_designer->select(0, 0);
    // Dragging the bottom-right handle resizes instead of moving. Traced with -20 mm across and +4
    // mm down: the top-left stays at (0, 14.7), and 95 x 10 becomes 75 x 14.
    const QPoint corner = c->itemScreenRect(0, 0).bottomRight();
    const QPointF to = c->toScreen(c->toMm(QPointF(corner)) + QPointF(-20, 4));
    QTest::mousePress(c, Qt::LeftButton, {}, corner);
    QTest::mouseMove(c, to.toPoint());
    QTest::mouseRelease(c, Qt::LeftButton, {}, to.toPoint());
    const QRectF r = m_report->layout().bands[0].items[0].rect;
    QCOMPARE(r.topLeft(), QPointF(0, 14.7));
    QVERIFY2(std::abs(r.width() - 75) < 0.35 && std::abs(r.height() - 14) < 0.35,
             qPrintable(QString("%1x%2").arg(r.width()).arg(r.height())));
}

void TestReportDesigner::keysMoveAndResize() {
    DesignCanvas* c = m_designer->canvas;
    m_designer->select(0, 1);
    // Keys reach the canvas only while it has focus.
    c->setFocus();
    // Traced from miktar at (30, 35.6) sized 31.8 x 7.1. Two plain Right presses give x 31, so a
    // plain arrow moves 0.5 mm. Up then Ctrl+Down give y 35.6 - 0.5 + 0.1 = 35.2, so Ctrl moves
    // 0.1 mm. Shift+Right and Shift+Up change the size instead, to width 32.3 and height 6.6.
    QTest::keyClick(c, Qt::Key_Right);
    QTest::keyClick(c, Qt::Key_Right);
    QTest::keyClick(c, Qt::Key_Up);
    QTest::keyClick(c, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(c, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(c, Qt::Key_Up, Qt::ShiftModifier);
    const QRectF r = m_report->layout().bands[0].items[1].rect;
    QCOMPARE(r.x(), 31.0);
    QVERIFY(std::abs(r.y() - 35.2) < 1e-9);
    QVERIFY(std::abs(r.width() - 32.3) < 1e-9);
    QVERIFY(std::abs(r.height() - 6.6) < 1e-9);
    QCOMPARE(m_designer->spinX->value(), 31.0);
}

void TestReportDesigner::panelEditsTextFontFrameAlignment() {
    QVERIFY(m_designer->selectItem("baslik"));
    m_designer->editText->setPlainText("ALIM FİŞİ");
    m_designer->checkBold->setChecked(false);
    m_designer->spinFontSize->setValue(14);
    // Index 2 of the alignment combo is expected to map to HAlign::Right.
    m_designer->comboAlign->setCurrentIndex(2);
    m_designer->checkFrame->setChecked(false);
    const ReportItem& it = m_report->layout().bands[0].items[0];
    QCOMPARE(it.text, QString("ALIM FİŞİ"));
    QCOMPARE(it.bold, false);
    QCOMPARE(it.fontSize, 14.0);
    QCOMPARE(it.hAlign, HAlign::Right);
    QVERIFY(!it.frame.any());
    QCOMPARE(it.fontFamily, ReportDefaults::fontFamily);   // untouched unless picked
    QCOMPARE(it.rect, QRectF(0, 14.7, 95, 10));

    // Preparing after the edits shows they reach printed output, not only the layout. The two copy
    // offsets give two baslik texts.
    m_report->PrepareReport();
    const auto texts = m_report->prepared().textsOf("baslik");
    QCOMPARE(texts.size(), 2);   // both copies follow the edit
    QCOMPARE(texts[0].text, QString("ALIM FİŞİ"));
    QCOMPARE(texts[1].text, QString("ALIM FİŞİ"));
    QCOMPARE(m_report->prepared().styleOf(texts[0]).font.pointSizeF(), 14.0);
    QCOMPARE(m_report->prepared().styleOf(texts[0]).hAlign, HAlign::Right);

    // another item's panel values are its own
    QVERIFY(m_designer->selectItem("miktar"));
    QCOMPARE(m_designer->editText->toPlainText(), QString("{TABLO3.Alan3}"));
    QVERIFY(m_designer->checkFrame->isChecked());
    QCOMPARE(m_designer->comboFormat->currentIndex(), int(ValueFormat::Money));
}

void TestReportDesigner::savedTemplateGivesTheSamePages() {
    QVERIFY(m_designer->selectItem("miktar"));
    // One Left press moves miktar, so the saved layout differs from receiptLike in position as
    // well as in text.
    QTest::keyClick(m_designer->canvas, Qt::Key_Left);
    m_designer->editText->setPlainText("{TABLO3.Alan3} kg");
    m_report->PrepareReport();
    const PreparedReport edited = m_report->prepared();
    // The row's "1250,5" is formatted as Money, and the literal suffix is kept.
    QCOMPARE(edited.textsOf("miktar").first().text, QString("1.250,50 kg"));

    const QString path = m_dir.filePath("tasarim.fr3");
    // Saving clears the modified flag and makes the path the designer's current file name.
    m_designer->saveTemplate(path);
    QVERIFY(!m_designer->isModified());
    QCOMPARE(m_designer->fileName(), path);

    // A fresh Report loaded from the saved file must prepare pages equal to the edited ones. The
    // unedited built-in layout must not, so the equality is not trivially true.
    Report other("frxUretimHizmetFormu");
    other.bindDataset("TABLO3", m_rows);
    QVERIFY(other.LoadFromFile(path));
    other.PrepareReport();
    QVERIFY(other.prepared() == edited);

    Report builtIn("frxUretimHizmetFormu");
    builtIn.setLayout(receiptLike());
    builtIn.bindDataset("TABLO3", m_rows);
    builtIn.PrepareReport();
    QVERIFY(!(builtIn.prepared() == edited));
}

void TestReportDesigner::reopenRestoresTheSavedLayout() {
    const QString path = m_dir.filePath("ikinci.fr3");
    // The layout is captured right after saving. The later text edit and delete change it, and
    // openTemplate must bring back exactly that captured layout and clear the selection.
    m_designer->selectItem("not");
    m_designer->editText->setPlainText("NOT: {TABLO3.Alan7}");
    m_designer->saveTemplate(path);
    const ReportLayout saved = m_report->layout();
    m_designer->editText->setPlainText("değişti");
    m_designer->deleteSelected();
    QVERIFY(!(m_report->layout() == saved));
    QVERIFY(m_designer->openTemplate(path));
    QVERIFY(m_report->layout() == saved);
    QVERIFY(!m_designer->selectedItem());
    // Opening a missing file returns false and leaves the current layout as it was.
    QVERIFY(!m_designer->openTemplate(m_dir.filePath("yok.fr3")));
    QVERIFY(m_report->layout() == saved);
}

void TestReportDesigner::addAndDeleteItems() {
    // Item -1 selects band 1 itself, so a field added next lands in that band.
    m_designer->select(1, -1);   // the footer band
    const int before = m_report->layout().bands[1].items.size();
    m_designer->comboField->setCurrentIndex(m_designer->comboField->findText("TABLO3.Alan7"));
    // The field search must find the entry at an index above 0.
    QVERIFY(m_designer->comboField->currentIndex() > 0);
    // Emitted by hand because setCurrentIndex does not emit activated, which Qt sends only for
    // user interaction; adding the item depends on this signal.
    emit m_designer->comboField->activated(m_designer->comboField->currentIndex());
    QCOMPARE(m_report->layout().bands[1].items.size(), before + 1);
    QCOMPARE(m_designer->selectedItem()->text, QString("{TABLO3.Alan7}"));
    m_designer->canvas->setFocus();
    // Delete on the focused canvas removes the newly added, selected item and leaves nothing
    // selected.
    QTest::keyClick(m_designer->canvas, Qt::Key_Delete);
    QCOMPARE(m_report->layout().bands[1].items.size(), before);
    QVERIFY(!m_designer->selectedItem());
    // the canvas paints without complaint
    QVERIFY(!m_designer->canvas->grab().isNull());
}

QTEST_MAIN(TestReportDesigner)
#include "test_reportdesigner.moc"
