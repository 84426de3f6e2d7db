#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Workbook.h"
#include "platform/ToolWindow.h"
#include "XlsReaderStandIn.h"
#include "XlsxProbe.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <algorithm>

using Workbook::Cell;

namespace {
// Joins the fixtures folder macro with the workbooks subfolder at compile time.
QString fixture(const QString& name) { return QStringLiteral(VELDORAN_TEST_FIXTURES "/workbooks/") + name; }
}

class TestWorkbook : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

    // Writer rows and columns are 1-based while Sheet::cell is 0-based: setText(2, 1) reads back
    // as cell(1, 0). The sample has quotes and an apostrophe, a telephone as text and as a number,
    // money, a date and a 10,000-character text.
    QString writeSample()
    {
        Workbook::Writer w;
        w.setText(1, 1, QStringLiteral("ZEMRA"));
        w.setText(2, 1, QStringLiteral("ÇAĞRI \"ŞİŞ\" O'NEIL"));
        w.setText(2, 2, QStringLiteral("05321234567"));
        // Money::parse takes a comma as the decimal separator: "1234,5" reads back as 1234.5.
        w.setMoney(2, 3, Money::parse(QStringLiteral("1234,5")));
        w.setDate(2, 4, QDate(2026, 12, 12));
        w.setNumber(3, 2, 5321234567.0);
        w.setMoney(3, 3, Money::parse(QStringLiteral("-0,25")));
        w.setText(3, 1, QString(10000, QChar(u'Ş')));
        // An explicit width set before autoFitColumns; the probe test checks it is kept for column
        // 1.
        w.setColumnWidth(1, 30);
        w.autoFitColumns();
        const QString p = path(QStringLiteral("sample.xlsx"));
        w.save(p);
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Test mode lets the shown messages be read back through Messages::shown().
        Messages::setTestMode(true);
    }
    // Per-test reset of recorded messages, the handed-over record and the desktop opener.
    void init() { Messages::clearShown(); Workbook::clearHandedOver(); Workbook::setDesktopOpener({}); }

    void writtenWorkbookReadsBackWithItsCellTypes()
    {
        const Workbook::Book book = Workbook::read(writeSample());
        QCOMPARE(book.sheets.size(), 1);
        // Asked for as "sayfa1" while the probe reports "Sayfa1", so sheet() must match names
        // without regard to case.
        const Workbook::Sheet* s = book.sheet(QStringLiteral("sayfa1"));
        QVERIFY(s);
        // Three rows: the highest row the sample wrote.
        QCOMPARE(s->rowCount(), 3);
        QCOMPARE(s->cell(0, 0).type, Cell::Type::Text);
        QCOMPARE(s->cell(0, 0).text(), QStringLiteral("ZEMRA"));
        QCOMPARE(s->cell(1, 0).text(), QStringLiteral("ÇAĞRI \"ŞİŞ\" O'NEIL"));
        QCOMPARE(s->cell(1, 1).type, Cell::Type::Text);
        QCOMPARE(s->cell(1, 1).text(), QStringLiteral("05321234567"));
        QCOMPARE(s->cell(1, 2).type, Cell::Type::Number);
        QCOMPARE(s->cell(1, 2).number, 1234.5);
        QCOMPARE(s->cell(1, 3).type, Cell::Type::Date);
        QCOMPARE(s->cell(1, 3).dateTime.date(), QDate(2026, 12, 12));
        QCOMPARE(s->cell(1, 3).text(), QStringLiteral("12.12.2026"));
        QCOMPARE(s->cell(2, 0).text().size(), 10000);
        QCOMPARE(s->cell(2, 1).type, Cell::Type::Number);
        QCOMPARE(s->cell(2, 1).text(), QStringLiteral("5321234567"));   // a telephone kept as a number: its digits
        // Money read back as text uses a comma decimal: -0.25 gives "-0,25".
        QCOMPARE(s->cell(2, 2).text(), QStringLiteral("-0,25"));
        // Never written; a cell far outside the sheet is empty too, not an error.
        QVERIFY(s->cell(2, 3).isEmpty());
        QVERIFY(s->cell(99, 99).isEmpty());
    }

    void anIndependentReaderSeesTextsNumbersDatesAndWidths()
    {
        const QString p = writeSample();
        QString error;
        // An empty object with an error naming "not installed" skips the test instead of failing
        // it.
        const QJsonObject o = probeXlsx(p, &error);
        if (error.contains(QStringLiteral("not installed"))) QSKIP("python3 is not installed");
        QVERIFY2(!o.isEmpty(), qPrintable(error));
        QCOMPARE(o[QStringLiteral("sheet")].toString(), QStringLiteral("Sayfa1"));
        const QJsonObject cells = o[QStringLiteral("cells")].toObject();
        auto cell = [&](const char* ref) { return cells[QLatin1String(ref)].toArray(); };
        // Each cell is an array: [0] the stored type letter, [1] the value, [2] the number format.
        QCOMPARE(cell("A1")[0].toString(), QStringLiteral("s"));
        QCOMPARE(cell("A1")[1].toString(), QStringLiteral("ZEMRA"));
        QCOMPARE(cell("A2")[1].toString(), QStringLiteral("ÇAĞRI \"ŞİŞ\" O'NEIL"));
        QCOMPARE(cell("B2")[0].toString(), QStringLiteral("s"));   // telephone text stays text
        QCOMPARE(cell("C2")[0].toString(), QStringLiteral("n"));
        QCOMPARE(cell("C2")[1].toString().toDouble(), 1234.5);
        QCOMPARE(cell("C2")[2].toString(), QStringLiteral("#,##0.00"));
        QCOMPARE(cell("D2")[0].toString(), QStringLiteral("n"));
        QCOMPARE(cell("D2")[1].toString().toDouble(), 46368.0);      // 12.12.2026 as a serial day
        QCOMPARE(cell("D2")[2].toString(), QStringLiteral("dd.mm.yyyy"));
        QCOMPARE(cell("C3")[1].toString().toDouble(), -0.25);
        const QJsonObject cols = o[QStringLiteral("cols")].toObject();
        QVERIFY(qAbs(cols[QStringLiteral("1")].toDouble() - 30) < 1);   // given width wins over fitting
        QVERIFY(cols[QStringLiteral("2")].toDouble() > 11);              // fitted to the telephone
    }

    void legacyAndOpenFormatsReadAlike_data()
    {
        QTest::addColumn<QString>("file");
        // The same content in the legacy and the open format must give the same Book.
        QTest::newRow("xls") << QStringLiteral("types.xls");
        QTest::newRow("xlsx") << QStringLiteral("types.xlsx");
    }
    void legacyAndOpenFormatsReadAlike()
    {
        QFETCH(QString, file);
        const Workbook::Book book = Workbook::read(fixture(file));
        QCOMPARE(book.sheets.size(), 2);
        QCOMPARE(book.sheets[1].name, QStringLiteral("Sayfa2"));
        const Workbook::Sheet* s = book.sheet(QStringLiteral("Sayfa1"));
        QVERIFY(s);
        QCOMPARE(s->rowCount(), 3);
        QCOMPARE(s->cell(0, 2).text(), QStringLiteral("TARİH"));
        QCOMPARE(s->cell(1, 0).text(), QStringLiteral("ÇAĞRI \"ŞİŞ\" O'NEIL"));
        QCOMPARE(s->cell(1, 1).type, Cell::Type::Number);
        QCOMPARE(s->cell(1, 1).text(), QStringLiteral("5321234567"));
        QCOMPARE(s->cell(1, 2).type, Cell::Type::Date);
        QCOMPARE(s->cell(1, 2).dateTime.date(), QDate(2026, 12, 12));
        QCOMPARE(s->cell(1, 3).number, 1234.5);
        QCOMPARE(s->cell(2, 0).text(), QStringLiteral("05321234567"));
        QVERIFY(s->cell(2, 1).isEmpty());
        QCOMPARE(s->cell(2, 3).text(), QStringLiteral("-0,25"));
    }

    void whatIsNotAWorkbookIsRefusedWithAClearText_data()
    {
        QTest::addColumn<QByteArray>("content");
        // An empty file, text with a spreadsheet extension, and two that only begin like
        // containers; the explicit lengths keep the embedded zero bytes that would otherwise end
        // the literal.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text renamed") << QByteArray("AdiSoyadi;Telefon\nALİ;05321234567\n");
        QTest::newRow("zip without a workbook") << QByteArray("PK\x03\x04garbage-garbage-garbage", 27);
        QTest::newRow("ole2 header only") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12);
    }
    void whatIsNotAWorkbookIsRefusedWithAClearText()
    {
        QFETCH(QByteArray, content);
        // Every row is saved as .xls, so the extension cannot decide; the content must.
        const QString p = path(QStringLiteral("bad.xls"));
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        try {
            Workbook::read(p);
            QFAIL("read a file that is not a workbook");
        } catch (const AppError& e) {
            // Only the start is compared, so detail may follow the fixed text.
            QVERIFY2(e.text().startsWith(QStringLiteral("Seçilen dosya okunabilir bir Excel çalışma kitabı değil")), qPrintable(e.text()));
        }
    }

    void truncatedWorkbooksAreRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << fixture(QStringLiteral("customers.xls"));
        QTest::newRow("xlsx") << fixture(QStringLiteral("customers.xlsx"));
    }
    void truncatedWorkbooksAreRefused()
    {
        QFETCH(QString, file);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray all = in.readAll();
        // The cut file keeps the original suffix so it takes the same reader path.
        const QString p = path(QStringLiteral("cut.") + QFileInfo(file).suffix());
        QFile out(p);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Keeps only the first half of the bytes.
        out.write(all.left(all.size() / 2));
        out.close();
        QVERIFY_THROWS_EXCEPTION(AppError, Workbook::read(p));
    }

    // A damaged .xls that makes the reader library crash is refused like any damaged file, and
    // the program goes on.
    void anXlsThatCrashesTheReaderIsRefused()
    {
        try {
            Workbook::read(fixture(QStringLiteral("crashes_the_reader.xls")));
            QFAIL("read a damaged workbook");
        } catch (const AppError& e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("Seçilen dosya okunabilir bir Excel çalışma kitabı değil")), qPrintable(e.text()));
        }
        // A sound .xls still reads afterwards, so the crash did not take the program or its reader
        // setup down.
        QCOMPARE(Workbook::read(fixture(QStringLiteral("customers.xls"))).sheets.isEmpty(), false);
    }

    // An .xls file is read once, by the reader program in a process of its own: what the program
    // shows is what that process read (here it was handed another file), and nothing else reads it.
    void xlsIsReadOnceByTheReaderProgram()
    {
        const QString log = path(QStringLiteral("okuyucu.log"));
        QFile::remove(log);
        QVERIFY(useXlsReaderStandIn(dir.path(), log, fixture(QStringLiteral("numberphone.xls"))));
        const Workbook::Book book = Workbook::read(fixture(QStringLiteral("customers.xls")));
        // The real reader is restored before any check can return early.
        resetXlsReader();
        const QStringList runs = linesOf(log);
        QCOMPARE(runs.size(), 1);
        QVERIFY2(runs[0].endsWith(QStringLiteral("xls ") + fixture(QStringLiteral("customers.xls"))), qPrintable(runs[0]));
        // The first field is the reader's process id, which must differ from this test's own.
        QVERIFY2(runs[0].section(QLatin1Char(' '), 0, 0).toLongLong() != QCoreApplication::applicationPid(), qPrintable(runs[0]));

        // The reference is numberphone.xls read directly; the Books must match sheet by sheet and
        // cell by cell.
        const Workbook::Book expected = Workbook::readXls(fixture(QStringLiteral("numberphone.xls")));
        QCOMPARE(book.sheets.size(), expected.sheets.size());
        for (int i = 0; i < book.sheets.size(); ++i) {
            const Workbook::Sheet& a = book.sheets[i];
            const Workbook::Sheet& b = expected.sheets[i];
            QCOMPARE(a.name, b.name);
            QCOMPARE(a.rowCount(), b.rowCount());
            QCOMPARE(a.columnCount(), b.columnCount());
            for (int r = 0; r < a.rowCount(); ++r)
                for (int c = 0; c < a.columnCount(); ++c) {
                    QCOMPARE(int(a.cell(r, c).type), int(b.cell(r, c).type));
                    QCOMPARE(a.cell(r, c).text(), b.cell(r, c).text());
                }
        }
    }

    // While the reader works the program's event loop runs (timers fire, windows repaint) and
    // hears how far it got, ending at 100.
    void theEventLoopRunsWhileTheReaderReads()
    {
        const QString log = path(QStringLiteral("okuyucu.log"));
        QFile::remove(log);
        QVERIFY(useXlsReaderStandIn(dir.path(), log, QString(), 0.5));
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(20);
        QList<int> seen;
        // The callback gets each progress value; they must not decrease and must end at 100.
        const Workbook::Book book = Workbook::read(fixture(QStringLiteral("customers.xls")), [&](int p) { seen << p; });
        resetXlsReader();
        QVERIFY(book.sheet(QStringLiteral("Sayfa1")));
        // At least ten 20 ms ticks during the read, so the event loop kept turning while the
        // reader worked.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last(), 100);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        // Still exactly one run of the reader.
        QCOMPARE(linesOf(log).size(), 1);
    }

    void aReaderThatCannotStartIsTold()
    {
        // A reader path inside a folder that does not exist, used for xls files.
        Workbook::setXlsReader(path(QStringLiteral("yok/okuyucu")), {QStringLiteral("xls")});
        try {
            Workbook::read(fixture(QStringLiteral("customers.xls")));
            // Reset on both paths so later reads get the real reader back.
            resetXlsReader();
            QFAIL("read without its reader");
        } catch (const AppError& e) {
            resetXlsReader();
            QVERIFY2(e.text().startsWith(QStringLiteral("Excel dosyası okunamadı: okuma programı başlatılamadı")), qPrintable(e.text()));
        }
        // and the program's own reader is found again
        QCOMPARE(Workbook::read(fixture(QStringLiteral("customers.xls"))).sheets.isEmpty(), false);
    }

    void aMissingFileNamesItself()
    {
        try {
            Workbook::read(path(QStringLiteral("yok.xls")));
            QFAIL("read a missing file");
        } catch (const AppError& e) {
            // The error text names the missing file.
            QVERIFY(e.text().contains(QStringLiteral("yok.xls")));
        }
    }

    void handingOverWithoutASpreadsheetProgramNamesTheSavedFile()
    {
        const QString p = writeSample();
        // An opener that fails: handOver returns false and records one warning naming the native
        // path.
        Workbook::setDesktopOpener([](const QUrl&) { return false; });
        QVERIFY(!Workbook::handOver(p));
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(Messages::shown().first().kind, Messages::Kind::Warning);
        QVERIFY(Messages::lastText().contains(QDir::toNativeSeparators(p)));
        QVERIFY(Messages::lastText().contains(QStringLiteral("hesap tablosu programı bulunamadı")));

        Messages::clearShown();
        QUrl asked;
        // This opener records the URL it is given and reports success.
        Workbook::setDesktopOpener([&](const QUrl& u) { asked = u; return true; });
        QVERIFY(Workbook::handOver(p));
        QCOMPARE(asked.toLocalFile(), p);
        // an opened export is not silent either: the operator learns where it was saved
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(Messages::shown().first().kind, Messages::Kind::Information);
        QVERIFY(Messages::lastText().contains(QDir::toNativeSeparators(p)));
    }

    // The program's windows stay on top; while the spreadsheet is open they go behind it, and
    // come back on top when the operator returns to the program.
    void stayOnTopWindowsStepBackWhileTheSpreadsheetIsOpen()
    {
        // One window flagged to stay on top and one without, to see that only the first is
        // touched.
        QWidget onTop(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        onTop.show();
        QWidget plain;
        plain.show();
        Workbook::setDesktopOpener([](const QUrl&) { return true; });
        QVERIFY(Workbook::handOver(writeSample()));
        // handOver drops the flag but the window stays shown.
        QVERIFY(!onTop.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(onTop.isVisible());
        QVERIFY(ToolWindow::steppedBack());

        // A simulated return to the program puts the flag back only on the window that had it.
        QEvent activate(QEvent::ApplicationActivate);
        QCoreApplication::sendEvent(qApp, &activate);
        QVERIFY(onTop.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(onTop.isVisible());
        QVERIFY(!plain.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!ToolWindow::steppedBack());

        // nothing opened the file: nothing steps back
        Workbook::setDesktopOpener([](const QUrl&) { return false; });
        QVERIFY(!Workbook::handOver(writeSample()));
        QVERIFY(onTop.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    // A workbook written row by row keeps its texts inline and has no shared-strings part; the
    // customer export is written that way.
    void aWorkbookWithoutSharedStringsReadsBack()
    {
        const QString p = path(QStringLiteral("streamed.xlsx"));
        {
            // Row-by-row writing, the mode the customer export uses.
            Workbook::Writer w(QStringLiteral("Sayfa1"), Workbook::Writer::Order::RowByRow);
            w.setText(1, 1, QStringLiteral("ZEMRA"));
            w.setText(2, 2, QStringLiteral("ŞÜKRÜ IŞIK"));
            // A large negative money amount must survive as -1254580.25.
            w.setMoney(2, 4, Money::parse(QStringLiteral("-1254580,25")));
            w.save(p);
        }
        const Workbook::Book book = Workbook::read(p);
        const Workbook::Sheet* s = book.sheet(QStringLiteral("Sayfa1"));
        QVERIFY(s);
        QCOMPARE(s->cell(0, 0).text(), QStringLiteral("ZEMRA"));
        QCOMPARE(s->cell(1, 1).text(), QStringLiteral("ŞÜKRÜ IŞIK"));
        QCOMPARE(s->cell(1, 3).number, -1254580.25);
    }

    // One cell in the last column (XFD) on each of 2,000 rows: what the reader keeps follows the
    // cells that hold something, not the sheet's width, and the load fits in a small memory.
    void aLoneCellInTheLastColumnCostsOneCell()
    {
        const QString p = path(QStringLiteral("far.xlsx"));
        const int rows = 2000;
        {
            Workbook::Writer w(QStringLiteral("Sayfa1"), Workbook::Writer::Order::RowByRow);
            // Column 16384 is XFD; being 1-based, it reads back as cell(r - 1, 16383).
            for (int r = 1; r <= rows; ++r) w.setText(r, 16384, QStringLiteral("x"));
            w.save(p);
        }
        // Under 200 KB, so only the filled cells were written.
        QVERIFY(QFileInfo(p).size() < 200 * 1024);
        const Workbook::Book book = Workbook::read(p);
        const Workbook::Sheet& s = book.sheets.first();
        QCOMPARE(s.rowCount(), rows);
        QCOMPARE(s.columnCount(), 16384);
        QCOMPARE(s.cell(rows - 1, 16383).text(), QStringLiteral("x"));
        qsizetype held = 0;
        // The cells held across all rows add up to one per row, not 16,384 per row.
        for (const auto& r : s.rows) held += r.size();
        QCOMPARE(held, qsizetype(rows));

#if defined(Q_OS_LINUX)
        // the same read in a child process whose address space may grow by 256 MB at most
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The first two fields of statm are total size and resident size in pages; the total
            // is the base of the limit.
            long pages = 0, rss = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                // If the file cannot be parsed, pages stays 0 and the limit is 256 MB alone.
                if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) pages = 0;
                std::fclose(f);
            }
            // For example 100,000 pages of 4,096 bytes, about 391 MB, plus 256 MB gives the cap on
            // the address space.
            const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + 256ull * 1024 * 1024;
            struct rlimit rl{limit, limit};
            ::setrlimit(RLIMIT_AS, &rl);
            // Exit codes: 0 when the read fit and gave every row, 2 for a wrong row count, 3 for
            // any exception, such as an allocation failure under the cap.
            int code = 1;
            try {
                code = Workbook::read(p).sheets.first().rowCount() == rows ? 0 : 2;
            } catch (...) {
                code = 3;
            }
            ::_exit(code);
        }
        int status = 0;
        // Waits for this child only, then requires a normal exit with code 0.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the read did not fit in 256 MB");
#endif
    }

    void exportPathsAreFreshAndInTheExportFolder()
    {
        Workbook::setExportFolder(dir.path());
        const QString a = Workbook::newExportPath(QStringLiteral("Musteriler"));
        QVERIFY(a.startsWith(dir.path()));
        QVERIFY(a.endsWith(QStringLiteral(".xlsx")));
        // Creating the file makes the next call pick a different name.
        QFile(a).open(QIODevice::WriteOnly);
        QVERIFY(Workbook::newExportPath(QStringLiteral("Musteriler")) != a);
        // Clears the export folder again for later tests.
        Workbook::setExportFolder(QString());
    }

    void aSavedFileReplacesAnOlderOneAndAnUnwritableTargetIsAnError()
    {
        const QString p = path(QStringLiteral("again.xlsx"));
        {
            Workbook::Writer w;
            w.setText(1, 1, QStringLiteral("ESKİ"));
            w.save(p);
        }
        {
            Workbook::Writer w;
            w.setText(1, 1, QStringLiteral("YENİ"));
            w.save(p);
        }
        // The second save replaced the first file's content.
        QCOMPARE(Workbook::read(p).sheets[0].cell(0, 0).text(), QStringLiteral("YENİ"));
        Workbook::Writer w;
        w.setText(1, 1, QStringLiteral("X"));
        // A target folder that does not exist raises AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, w.save(path(QStringLiteral("no/such/folder/x.xlsx"))));
    }
};

QTEST_MAIN(TestWorkbook)
#include "test_workbook.moc"
