/*
 * Tests DataGrid, a table widget that shows rows from a RowSource. Most tests use MemorySource,
 * which makes rows in memory and records which rows were read; some use a Dataset over a real
 * table from the TestEnv fixture. The grid reads cells through the source's valueAt as it paints
 * and formats each one with its GridColumn. It shares the current row with the source in both
 * directions, through setCurrentRow one way and the currentRowChanged signal the other. The
 * source's rowsReset and rowChanged signals reset the grid or add a row. A DbError thrown from any
 * read must reach the operator through Messages exactly once.
 */
#include "Fixture.h"
#include "data/Dataset.h"
#include "platform/Money.h"
#include "platform/Regional.h"
#include "platform/DataGrid.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

// Rows in memory that remember which rows were read.
class MemorySource : public RowSource {
    Q_OBJECT
public:
    // Column order matters: valueAt maps a field to its position here, and overrides are stored in
    // this order.
    QStringList fields{QStringLiteral("MusteriNo"), QStringLiteral("AdiSoyadi"), QStringLiteral("ToplamBorc")};
    // Row count reported to the grid; a test may raise it directly before emitting rowChanged to
    // append a row.
    int count = 0;
    // Whole-row replacements keyed by row, with values in the order of fields; these win over the
    // generated values.
    QHash<int, QVariantList> overrides;
    // Every row passed to valueAt is added here, so the tests can see how lazily the grid reads.
    QSet<int> rowsRead;
    // Zero-based current row, or -1 when there are no rows; it is changed only by setCurrentRow
    // and resetTo.
    int current = -1;
    // a read that raises the engine's error, as a dropped connection does
    enum Read { None, Count, Value, Current };
    // The one read kind that throws; None leaves every read working.
    Read failing = None;
    // Called first in each matching read, so the throw happens before any state changes or any row
    // is recorded as read.
    void failIf(Read r) { if (failing == r) throw DbError(QStringLiteral("disk I/O error (okuma başarısız)")); }

    // A non-empty source starts on its first row, which the grid is expected to pick up as its
    // current index.
    explicit MemorySource(int n) : count(n) { current = n > 0 ? 0 : -1; }
    int rowCount() override { failIf(Count); return count; }
    QVariant valueAt(int row, const QString& field) override
    {
        failIf(Value);
        rowsRead.insert(row);
        // A field not in the list gives -1, which matches no case below and reads as a null
        // QVariant.
        const int col = int(fields.indexOf(field));
        if (overrides.contains(row))
            return overrides[row].value(col);
        switch (col) {
        // Row 3 yields 4, so the number column counts from one.
        case 0: return qint64(row + 1);
        case 1: return QStringLiteral("MÜŞTERİ %1").arg(row + 1);
        // Going by the note, 10005000 units is 1000,5; row 3 is therefore 30015000 units, which
        // the grid shows as 3.001,50.
        case 2: return QVariant::fromValue(Money::fromUnits(qint64(row) * 10005000));   // row × 1000,5
        }
        return QVariant();
    }
    int currentRow() override { failIf(Current); return current; }
    void setCurrentRow(int row) override
    {
        // Clamps the request into range, so a jump past either end stops at the first or last row;
        // an empty source always goes to -1. The signal fires only on a real change.
        row = count == 0 ? -1 : qBound(0, row, count - 1);
        if (row != current) {
            current = row;
            emit currentRowChanged(row);
        }
    }
    QStringList fieldNames() override { return fields; }
    // Only ToplamBorc reports as money, yet the test without columns shows it plain, so column
    // formats come only from GridColumn.
    bool isMoneyField(const QString& f) override { return f == QLatin1String("ToplamBorc"); }
    // Sets the count and current row directly and emits only rowsReset, not currentRowChanged.
    // After a reset the grid has to ask currentRow() itself.
    void resetTo(int n)
    {
        count = n;
        current = n > 0 ? 0 : -1;
        emit rowsReset();
    }
};

// Each slot builds its own source and grid, so no state carries from one test to the next apart
// from the Messages record.
class TestDataGrid : public QObject {
    Q_OBJECT

    QList<GridColumn> columns()
    {
        // The three shared columns: a centred number at 8.05 % of the width, a name at 42.58 %
        // with no title, and a money debt with a design width of 77.
        GridColumn no;
        no.field = QStringLiteral("MusteriNo");
        no.title = QStringLiteral("CARİ NO");
        no.widthPercent = 8.05;
        no.alignment = Qt::AlignCenter;
        GridColumn name;
        name.field = QStringLiteral("AdiSoyadi");
        name.widthPercent = 42.58;
        GridColumn debt;
        debt.field = QStringLiteral("ToplamBorc");
        debt.title = QStringLiteral("BORÇ/BAKİYE");
        debt.format = GridColumn::Format::Money;
        debt.designWidth = 77;
        return {no, name, debt};
    }

    // Centre of the cell as laid out now, used as the point for simulated mouse clicks.
    QPoint cellCentre(DataGrid& g, int row, int col)
    {
        return g.visualRect(g.gridModel()->index(row, col)).center();
    }

private slots:
    void readsOnlyTheRowsOnScreen()
    {
        // 200000 rows is far beyond one screen, so reading every row would show up at once in
        // rowsRead.
        MemorySource src(200000);
        DataGrid g;
        g.resize(500, 300);
        g.setSource(&src, columns());
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QCOMPARE(g.gridModel()->rowCount(), 200000);
        QVERIFY(!src.rowsRead.isEmpty());
        // A 300 pixel high grid shows well under 40 rows, so reading about one screenful proves
        // the reads are lazy.
        QVERIFY2(src.rowsRead.size() < 40, qPrintable(QString::number(src.rowsRead.size())));
        for (int r : src.rowsRead)
            QVERIFY(r < 40);
        // jumping to the far end reads rows there, still only a screenful
        src.rowsRead.clear();
        // Moving the source must scroll the grid to that row. repaint paints at once, so the reads
        // happen before the checks.
        src.setCurrentRow(199990);
        QApplication::processEvents();
        g.repaint();
        QVERIFY(src.rowsRead.contains(199990));
        QVERIFY(src.rowsRead.size() < 40);
        for (int r : src.rowsRead)
            QVERIFY(r > 199900);
    }

    // Regional formats: a dot groups thousands, a comma marks decimals, and money always has two
    // decimals. In Auto format a whole double drops its fraction and a midnight date-time shows as
    // a date only.
    void cellTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("text");
        const int Auto = int(GridColumn::Format::Auto), Money = int(GridColumn::Format::Money),
                  Date = int(GridColumn::Format::Date), DateTime = int(GridColumn::Format::DateTime);
        const QDateTime midnight(QDate(2026, 12, 12), QTime(0, 0));
        const QDateTime morning(QDate(2026, 12, 12), QTime(9, 5, 0));
        QTest::newRow("money grouped") << QVariant(1234.5) << Money << QStringLiteral("1.234,50");
        QTest::newRow("money negative") << QVariant(-1500.0) << Money << QStringLiteral("-1.500,00");
        QTest::newRow("money null") << QVariant() << Money << QString();
        QTest::newRow("plain decimal") << QVariant(12.5) << Auto << QStringLiteral("12,5");
        QTest::newRow("plain whole") << QVariant(1250.0) << Auto << QStringLiteral("1250");
        QTest::newRow("integer") << QVariant(qint64(7000001)) << Auto << QStringLiteral("7000001");
        QTest::newRow("text") << QVariant(QStringLiteral("IŞIK ÇİFTÇİ")) << Auto << QStringLiteral("IŞIK ÇİFTÇİ");
        QTest::newRow("date-time") << QVariant(morning) << Auto << QStringLiteral("12.12.2026 09:05:00");
        QTest::newRow("midnight reads as date") << QVariant(midnight) << Auto << QStringLiteral("12.12.2026");
        QTest::newRow("date format") << QVariant(morning) << Date << QStringLiteral("12.12.2026");
        QTest::newRow("date-time format") << QVariant(midnight) << DateTime << QStringLiteral("12.12.2026 00:00:00");
        const int YesNo = int(GridColumn::Format::YesNo);
        // YesNo accepts 1 as a number or as the text "1"; zero and null both read as Hayır.
        QTest::newRow("flag set") << QVariant(1) << YesNo << QStringLiteral("Evet");
        QTest::newRow("flag set as text") << QVariant(QStringLiteral("1")) << YesNo << QStringLiteral("Evet");
        QTest::newRow("flag clear") << QVariant(0) << YesNo << QStringLiteral("Hayır");
        QTest::newRow("flag empty") << QVariant() << YesNo << QStringLiteral("Hayır");
    }
    void cellTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(int, format);
        QFETCH(QString, text);
        // formatValue is static, so these cases run without any grid or source.
        QCOMPARE(DataGridModel::formatValue(value, GridColumn::Format(format)), text);
    }

    void gridShowsSourceValuesInColumnFormat()
    {
        MemorySource src(10);
        DataGrid g;
        g.setSource(&src, columns());
        QCOMPARE(g.displayText(3, 0), QStringLiteral("4"));
        QCOMPARE(g.displayText(3, 1), QStringLiteral("MÜŞTERİ 4"));
        // Row 3's debt is 3 × 1000,5 = 3001,5, grouped and shown with two decimals as money.
        QCOMPARE(g.displayText(3, 2), QStringLiteral("3.001,50"));
        // Row 10 is past the last of the 10 rows, so it reads as empty text instead of failing.
        QCOMPARE(g.displayText(10, 0), QString());   // past the end
        auto* m = g.gridModel();
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("CARİ NO"));
        // A column with no title uses its field name as the header.
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("AdiSoyadi"));  // no title
        QCOMPARE(Qt::Alignment(m->data(m->index(0, 0), Qt::TextAlignmentRole).toInt()), Qt::AlignCenter);
    }

    void noColumnsShowsEveryField()
    {
        MemorySource src(3);
        DataGrid g;
        // With no column list, every field in fieldNames becomes a column in source order, each in
        // Auto format.
        g.setSource(&src);
        QCOMPARE(g.gridModel()->columnCount(), 3);
        QCOMPARE(g.gridModel()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("ToplamBorc"));
        QCOMPARE(g.displayText(1, 2), QStringLiteral("1000,5"));   // no money format asked: plain
    }

    void currentRowIsSharedBothWays()
    {
        MemorySource src(500);
        DataGrid g;
        g.resize(500, 300);
        g.setSource(&src, columns());
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // The grid takes its first current index from the source's currentRow, which is 0 here.
        QCOMPARE(g.currentIndex().row(), 0);

        // clicking a row moves the source there
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 3, 1));
        QCOMPARE(src.current, 3);
        // keys too
        QTest::keyClick(&g, Qt::Key_Down);
        QCOMPARE(src.current, 4);

        // moving the source selects and reveals the row
        src.setCurrentRow(350);
        QCOMPARE(g.currentIndex().row(), 350);
        QVERIFY(g.selectionModel()->isRowSelected(350, QModelIndex()));
        // The row must also be scrolled into view, not just selected.
        QVERIFY(g.viewport()->rect().intersects(g.visualRect(g.gridModel()->index(350, 0))));
        // Moving the source replaces the selection, so only one row stays selected.
        QCOMPARE(g.selectionModel()->selectedRows().size(), 1);
    }

    void newRowsAfterResetOrAppend()
    {
        MemorySource src(20);
        DataGrid g;
        g.setSource(&src, columns());
        src.setCurrentRow(15);
        // The old current row 15 is past the new end. resetTo sets it to 0, and the grid follows
        // that value after the reset.
        src.resetTo(5);
        QCOMPARE(g.gridModel()->rowCount(), 5);
        QCOMPARE(g.currentIndex().row(), 0);

        // a row stored through the source at the end joins the grid
        src.count = 6;
        src.overrides[5] = {qint64(99), QStringLiteral("YENİ"), 1.0};
        emit src.rowChanged(5);
        QCOMPARE(g.gridModel()->rowCount(), 6);
        QCOMPARE(g.displayText(5, 1), QStringLiteral("YENİ"));

        // an emptied source leaves no current row
        src.resetTo(0);
        QCOMPARE(g.gridModel()->rowCount(), 0);
        QVERIFY(!g.currentIndex().isValid());
    }

    void rowColours()
    {
        MemorySource src(10);
        DataGrid g;
        g.resize(500, 320);
        g.setSource(&src, columns());
        // The hook marks rows 2 and 4 grey; 4 is then made current to show that grey wins over the
        // selected colour.
        g.setGreyRowHook([](int row) { return row == 2 || row == 4; });
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        src.setCurrentRow(4);
        // stripes by record number, the selected row, grey rows even when selected
        QCOMPARE(g.rowBackground(0), DataGrid::oddRowColor());
        QCOMPARE(g.rowBackground(1), DataGrid::evenRowColor());
        QCOMPARE(g.rowBackground(2), QColor(158, 158, 158));
        QCOMPARE(g.rowBackground(4), QColor(158, 158, 158));
        src.setCurrentRow(5);
        // The current row gets the selected colour; row 4, no longer current, stays grey.
        QCOMPARE(g.rowBackground(5), QColor(81, 168, 255));
        QCOMPARE(g.rowBackground(4), QColor(158, 158, 158));
        QVERIFY(DataGrid::oddRowColor() != DataGrid::evenRowColor());

        // and that is what reaches the screen
        QApplication::processEvents();
        const QImage img = g.viewport()->grab().toImage();
        auto pixelOf = [&](int row) {
            const QRect r = g.visualRect(g.gridModel()->index(row, 2));
            // Sampled just inside the top-right corner of the money cell, away from any text.
            return QColor(img.pixel(r.right() - 3, r.top() + 3));   // corner of the cell, away from text
        };
        QCOMPARE(pixelOf(0), DataGrid::oddRowColor());
        QCOMPARE(pixelOf(1), DataGrid::evenRowColor());
        QCOMPARE(pixelOf(2), QColor(158, 158, 158));
        QCOMPARE(pixelOf(5), QColor(81, 168, 255));
        const QImage head = g.horizontalHeader()->grab().toImage();
        // A point 5 pixels into the second header section must show the same blue as the selected
        // row.
        QCOMPARE(QColor(head.pixel(g.columnWidth(0) + 5, 4)), QColor(81, 168, 255));
        QVERIFY(g.horizontalHeader()->styleSheet().contains(QStringLiteral("bold")));
    }

    void wheelMovesTheCurrentRow()
    {
        MemorySource src(10);
        DataGrid g;
        g.resize(500, 300);
        g.setSource(&src, columns());
        g.show();
        // The wheel moves the current row by the system's lines-per-notch setting, so the expected
        // values use it.
        const int n = QApplication::wheelScrollLines();
        QVERIFY(n > 0);
        auto turn = [&](int delta) {
            const QPointF pos = g.viewport()->rect().center();
            QWheelEvent ev(pos, g.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(g.viewport(), &ev);
        };
        turn(-120);   // towards the user: forward
        // One forward notch moves n rows but stops at the last row, index 9, when n is larger.
        QCOMPARE(src.current, qMin(n, 9));
        QCOMPARE(g.currentIndex().row(), src.current);
        turn(0);      // ignored
        QCOMPARE(src.current, qMin(n, 9));
        turn(120);    // away from the user: back
        QCOMPARE(src.current, 0);
        turn(120);    // stays at the first row
        QCOMPARE(src.current, 0);
        // Ten forward notches overshoot the 10 rows; the move is clamped to the last row.
        for (int i = 0; i < 10; ++i)
            turn(-120);
        QCOMPARE(src.current, 9);   // and at the last
    }

    void columnWidthsArePercentagesOfTheGrid()
    {
        MemorySource src(3);
        DataGrid g;
        g.setSource(&src, columns());
        // The resize comes after setSource, so the widths must be worked out again when the size
        // changes, not only when the source is set.
        g.resize(1000, 300);
        g.show();
        QApplication::processEvents();
        QCOMPARE(g.width(), 1000);
        // Percent widths round to the nearest pixel: 1000 × 8.05 % = 80.5 gives 81, and 1000 ×
        // 42.58 % = 425.8 gives 426.
        QCOMPARE(g.columnWidth(0), 81);    // 80.5 rounds up
        QCOMPARE(g.columnWidth(1), 426);
        // keeps its design width, but never less than a money column needs for 99.999.999,99
        const int money = QFontMetrics(g.font()).horizontalAdvance(QStringLiteral("-99.999.999,99")) + 16;
        QCOMPARE(g.columnWidth(2), qMax(77, money));
        g.resize(640, 300);
        QApplication::processEvents();
        QCOMPARE(g.columnWidth(0), qRound(640 * 0.0805));
        QCOMPARE(g.columnWidth(1), qRound(640 * 0.4258));
        // 640 × 15.28 % = 97.8, so 98 is used unless the money minimum is larger.
        g.setColumnWidthPercent(2, 15.28);
        QCOMPARE(g.columnWidth(2), qMax(qRound(640 * 0.1528), money));
        g.setColumnWidthPercent(2, 30);
        // 30 % of 640 is 192, and the check expects that width exactly.
        QCOMPARE(g.columnWidth(2), qRound(640 * 0.30));
    }

    // However narrow the grid, a money column shows 99.999.999,99 whole and a column given a
    // sample shows it whole; the grid scrolls sideways instead of cutting them.
    void narrowGridKeepsNumbersAndNamesWhole()
    {
        MemorySource src(3);
        QList<GridColumn> cols = columns();
        // kNumber and kName are samples: the checks below need column 0 wider than the widest
        // money text and column 1 wider than a long full name.
        cols[0].fits = GridColumn::kNumber;
        cols[1].fits = GridColumn::kName;
        cols[2].format = GridColumn::Format::Money;
        DataGrid g;
        g.setSource(&src, cols);
        g.resize(300, 200);
        g.show();
        QApplication::processEvents();
        const QFontMetrics fm(g.font());
        QVERIFY(g.columnWidth(0) > fm.horizontalAdvance(QStringLiteral("-99.999.999,99")));
        QVERIFY(g.columnWidth(1) > fm.horizontalAdvance(QStringLiteral("MEHMET ALİ KARAKOÇOĞLU ŞÜKRÜOĞ")));
        QVERIFY(g.columnWidth(2) > fm.horizontalAdvance(QStringLiteral("-99.999.999,99")));
        // The columns together are wider than the 300 pixel grid, so there must be a horizontal
        // scroll range.
        QVERIFY(g.horizontalScrollBar()->maximum() > 0);
        // a larger cell font widens them with it
        const int before = g.columnWidth(2);
        // Minimum widths are measured from the cell font, so a larger font must widen the money
        // column.
        g.setCellFontPointSize(20);
        QVERIFY(g.columnWidth(2) > before);
    }

    void worksOnADatabaseView()
    {
        TestEnv env;
        Database* db = env.db();
        for (int i = 0; i < 60; ++i)
            db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi, BabaAdi, ToplamBorc) VALUES (?, ?, ?, ?)"),
                     {QStringLiteral("MÜŞTERİ %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("0555000%1").arg(i, 4, 10, QLatin1Char('0')),
                      i % 10 == 3 ? QStringLiteral("1") : QString(), -15000000LL * i});  // money is stored in ten-thousandths
        Dataset ds(db, QStringLiteral("Musteriler"));
        ds.setSort(QStringLiteral("[AdiSoyadi]"));
        ds.open();
        DataGrid g;
        g.resize(600, 300);
        GridColumn name;
        name.field = QStringLiteral("AdiSoyadi");
        GridColumn debt;
        debt.field = QStringLiteral("ToplamBorc");
        debt.format = GridColumn::Format::Money;
        g.setSource(&ds, {name, debt});
        // The hook reads a field the grid does not show, straight from the view.
        g.setGreyRowHook([&](int row) { return ds.valueAt(row, QStringLiteral("BabaAdi")).toString() == QLatin1String("1"); });
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        const int rows = g.gridModel()->rowCount();
        // The grid's row count comes from the view's record count; the fixture may add rows beyond
        // the 60 inserted here.
        QCOMPARE(rows, ds.recordCount());
        QVERIFY(rows >= 60);

        // the view's cursor and the grid's row are one
        ds.first();
        ds.next();
        ds.next();
        // first, then two nexts, leave the cursor on the third record, which is grid row 2.
        QCOMPARE(g.currentIndex().row(), 2);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 5, 0));
        // recNo counts from one, so clicking row 5 moves the view to record 6.
        QCOMPARE(ds.recNo(), 6);
        QCOMPARE(g.displayText(5, 0), ds.fieldByName(QStringLiteral("AdiSoyadi")).asString());
        QVERIFY(ds.locate(QStringLiteral("AdiSoyadi"), {QStringLiteral("MÜŞTERİ 42")}));
        QCOMPARE(g.currentIndex().row(), ds.recNo() - 1);
        QCOMPARE(g.displayText(g.currentIndex().row(), 0), QStringLiteral("MÜŞTERİ 42"));
        // 42 × -15000000 ten-thousandths is -63000, shown as money: -63.000,00.
        QCOMPARE(g.displayText(g.currentIndex().row(), 1), QStringLiteral("-63.000,00"));
        // The names are zero-padded, so they sort in number order: 42 − 13 = 29 rows back. Index
        // 13 is greyed because 13 % 10 == 3 stores BabaAdi as "1".
        const int row13 = g.currentIndex().row() - 29;   // MÜŞTERİ 13, blacklisted
        QCOMPARE(g.displayText(row13, 0), QStringLiteral("MÜŞTERİ 13"));
        QCOMPARE(g.rowBackground(row13), QColor(158, 158, 158));

        // a filter fixes other rows: the grid follows
        ds.setFilter(QStringLiteral("[BabaAdi]='1'"));
        ds.setFiltered(true);
        // Inserted rows with i % 10 == 3 (3, 13, 23, 33, 43, 53) carry BabaAdi "1", which makes
        // six rows.
        QCOMPARE(g.gridModel()->rowCount(), 6);
        for (int r = 0; r < 6; ++r)
            QCOMPARE(g.rowBackground(r), QColor(158, 158, 158));
        ds.setFiltered(false);
        QCOMPARE(g.gridModel()->rowCount(), rows);

        // an edit through the view shows at once
        ds.first();
        ds.edit();
        ds.fieldByName(QStringLiteral("AdiSoyadi")).setAsString(QStringLiteral("AAA DÜZELTİLDİ"));
        ds.post();
        // Posting the edit must update the grid with no reset or repaint called by the test.
        QCOMPARE(g.displayText(0, 0), QStringLiteral("AAA DÜZELTİLDİ"));
    }

    // An engine error raised while the grid paints, counts or follows its source is shown once
    // through the message module, after the event that raised it; the grid goes on (empty cells)
    // until its source is reset, and the program keeps running.
    void engineErrorInsideTheEventLoopIsShownOnce_data()
    {
        QTest::addColumn<int>("read");
        // false means the grid meets the failure while painting; true means resetTo sets it off.
        QTest::addColumn<bool>("byReset");     // raised by the source's reset, not by a repaint
        QTest::addRow("cell values while painting") << int(MemorySource::Value) << false;
        QTest::addRow("the row count at a reset") << int(MemorySource::Count) << true;
        QTest::addRow("the current row at a reset") << int(MemorySource::Current) << true;
        QTest::addRow("cell values after a reset") << int(MemorySource::Value) << true;
    }
    void engineErrorInsideTheEventLoopIsShownOnce()
    {
        QFETCH(int, read);
        QFETCH(bool, byReset);
        // The test mode lets the test read back, through shown(), every message the module
        // reports.
        Messages::setTestMode(true);
        Messages::clearShown();
        MemorySource src(50);
        DataGrid g;
        // Checks the model's signals and indexes stay consistent while its source is failing.
        QAbstractItemModelTester tester(g.gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy begun(g.gridModel(), &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy ended(g.gridModel(), &QAbstractItemModel::modelReset);
        g.resize(500, 300);
        g.setSource(&src, columns());
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));

        // The failure is set only after the first paint, so building the grid and showing it
        // succeed.
        src.failing = MemorySource::Read(read);
        if (byReset) src.resetTo(40);
        // Three repaints and event rounds would each hit the failing read, yet only one message
        // may appear.
        for (int i = 0; i < 3; ++i) {
            g.viewport()->repaint();
            QApplication::processEvents();
        }
        // Each begin-reset must be matched by an end-reset, even when a read throws between them.
        QCOMPARE(begun.size(), ended.size());
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(Messages::shown().at(0).kind, Messages::Kind::Error);
        QCOMPARE(Messages::lastText(), QStringLiteral("disk I/O error (okuma başarısız)"));

        // the source works again: its next reset brings the rows back
        src.failing = MemorySource::None;
        // Once reads work again, only a reset from the source brings its rows back, and the
        // current row starts at 0 again.
        src.resetTo(30);
        g.viewport()->repaint();
        QApplication::processEvents();
        QCOMPARE(g.gridModel()->rowCount(), 30);
        QCOMPARE(g.displayText(2, 1), QStringLiteral("MÜŞTERİ 3"));
        QCOMPARE(g.currentIndex().row(), 0);
        QCOMPARE(Messages::shown().size(), 1);
        // and a later failure is told again
        src.failing = MemorySource::Value;
        // A new reset starts over, so a failure after the recovery is reported again, making two
        // messages.
        src.resetTo(30);
        g.viewport()->repaint();
        QApplication::processEvents();
        QCOMPARE(Messages::shown().size(), 2);
    }

    // The same through a real view: the table a list shows goes away under the connection while
    // the list is on screen (as when a shared folder drops); scrolling paints rows never read.
    void databaseErrorWhilePaintingIsShownOnce()
    {
        TestEnv env;
        Database* db = env.db();
        for (int i = 0; i < 300; ++i)
            db->exec(QStringLiteral("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi, ToplamBorc) VALUES (?, ?, 0)"),
                     {QStringLiteral("MÜŞTERİ %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("0555000%1").arg(i, 4, 10, QLatin1Char('0'))});
        Dataset ds(db, QStringLiteral("Musteriler"));
        ds.setSort(QStringLiteral("[AdiSoyadi]"));
        ds.open();
        DataGrid g;
        GridColumn name;
        name.field = QStringLiteral("AdiSoyadi");
        g.resize(500, 300);
        g.setSource(&ds, {name});
        g.setGreyRowHook([&](int row) { return ds.valueAt(row, QStringLiteral("BabaAdi")).toString() == QLatin1String("1"); });
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Clears the record after the first paint, so only the failure below is counted.
        Messages::clearShown();

        // Renaming the table makes every later read of it fail on the same connection.
        db->exec(QStringLiteral("ALTER TABLE Musteriler RENAME TO Musteriler_gitti"));
        for (int i = 0; i < 3; ++i) {
            // Scrolls to the end and then back 20 and 40 rows, so each pass paints rows that were
            // never read.
            g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() - i * 20);
            g.viewport()->repaint();
            QApplication::processEvents();
        }
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(Messages::shown().at(0).kind, Messages::Kind::Error);
        // The engine's own error text names the missing table, and the message passes it on.
        QVERIFY2(Messages::lastText().contains(QStringLiteral("Musteriler")), qPrintable(Messages::lastText()));
        // Restores the table's name after the checks.
        db->exec(QStringLiteral("ALTER TABLE Musteriler_gitti RENAME TO Musteriler"));
    }

    void doubleClickAndRightButton()
    {
        MemorySource src(10);
        DataGrid g;
        g.resize(500, 300);
        g.setSource(&src, columns());
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QSignalSpy dbl(&g, &DataGrid::rowDoubleClicked);
        QSignalSpy right(&g, &DataGrid::rightButtonReleased);
        QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 2, 1));
        QCOMPARE(dbl.size(), 1);
        QCOMPARE(dbl.at(0).at(0).toInt(), 2);
        // The double-click signal gives the row, and the click also moves the source there.
        QCOMPARE(src.current, 2);
        QTest::mouseClick(g.viewport(), Qt::RightButton, {}, cellCentre(g, 6, 1));
        QCOMPARE(right.size(), 1);
        // A right click moves the current row before the release signal, so a menu opened on it
        // sees that row.
        QCOMPARE(src.current, 6);   // the menu acts on the row under the pointer
    }
};

// QTEST_MAIN is used because these tests need a full QApplication: the grid is shown, painted and
// grabbed.
QTEST_MAIN(TestDataGrid)
#include "test_datagrid.moc"
