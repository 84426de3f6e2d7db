#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Workbook.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using Workbook::Cell;

namespace {
QString fixture(const QString& name) { return QStringLiteral(VELDORAN_TEST_FIXTURES "/workbooks/") + name; }

// Reads sheet 1 of an .xlsx with Python's standard library only: cell -> [type attribute,
// value, number format of its style]; column widths under "cols".
const char* kPythonReader = R"PY(
import json, sys, zipfile, xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
sst = []
if 'xl/sharedStrings.xml' in z.namelist():
    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):
        sst.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
st = ET.fromstring(z.read('xl/styles.xml'))
fmts = {int(f.get('numFmtId')): f.get('formatCode') for f in st.findall('m:numFmts/m:numFmt', ns)}
xfs = [int(x.get('numFmtId', '0')) for x in st.findall('m:cellXfs/m:xf', ns)]
wb = ET.fromstring(z.read('xl/workbook.xml'))
out = {'sheet': wb.find('m:sheets/m:sheet', ns).get('name'), 'cells': {}, 'cols': {}}
ws = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))
for c in ws.iter('{%s}c' % ns['m']):
    t = c.get('t', 'n')
    v = c.find('m:v', ns)
    val = v.text if v is not None else None
    if t == 's':
        val = sst[int(val)]
    fid = xfs[int(c.get('s', '0'))] if xfs else 0
    out['cells'][c.get('r')] = [t, val, fmts.get(fid, str(fid))]
for col in ws.findall('m:cols/m:col', ns):
    out['cols'][col.get('min')] = float(col.get('width'))
print(json.dumps(out))
)PY";
}

class TestWorkbook : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

    QString writeSample()
    {
        Workbook::Writer w;
        w.setText(1, 1, QStringLiteral("ZEMRA"));
        w.setText(2, 1, QStringLiteral("ÇAĞRI \"ŞİŞ\" O'NEIL"));
        w.setText(2, 2, QStringLiteral("05321234567"));
        w.setMoney(2, 3, Money::parse(QStringLiteral("1234,5")));
        w.setDate(2, 4, QDate(2026, 12, 12));
        w.setNumber(3, 2, 5321234567.0);
        w.setMoney(3, 3, Money::parse(QStringLiteral("-0,25")));
        w.setText(3, 1, QString(10000, QChar(u'Ş')));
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
        Messages::setTestMode(true);
    }
    void init() { Messages::clearShown(); Workbook::clearHandedOver(); Workbook::setDesktopOpener({}); }

    void writtenWorkbookReadsBackWithItsCellTypes()
    {
        const Workbook::Book book = Workbook::read(writeSample());
        QCOMPARE(book.sheets.size(), 1);
        const Workbook::Sheet* s = book.sheet(QStringLiteral("sayfa1"));
        QVERIFY(s);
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
        QCOMPARE(s->cell(2, 2).text(), QStringLiteral("-0,25"));
        QVERIFY(s->cell(2, 3).isEmpty());
        QVERIFY(s->cell(99, 99).isEmpty());
    }

    void anIndependentReaderSeesTextsNumbersDatesAndWidths()
    {
        const QString py = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (py.isEmpty()) QSKIP("python3 is not installed");
        const QString p = writeSample();
        QProcess proc;
        proc.start(py, {QStringLiteral("-c"), QString::fromUtf8(kPythonReader), p});
        QVERIFY(proc.waitForFinished(30000));
        QVERIFY2(proc.exitCode() == 0, proc.readAllStandardError().constData());
        const QJsonObject o = QJsonDocument::fromJson(proc.readAllStandardOutput()).object();
        QCOMPARE(o[QStringLiteral("sheet")].toString(), QStringLiteral("Sayfa1"));
        const QJsonObject cells = o[QStringLiteral("cells")].toObject();
        auto cell = [&](const char* ref) { return cells[QLatin1String(ref)].toArray(); };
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
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text renamed") << QByteArray("AdiSoyadi;Telefon\nALİ;05321234567\n");
        QTest::newRow("zip without a workbook") << QByteArray("PK\x03\x04garbage-garbage-garbage", 27);
        QTest::newRow("ole2 header only") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12);
    }
    void whatIsNotAWorkbookIsRefusedWithAClearText()
    {
        QFETCH(QByteArray, content);
        const QString p = path(QStringLiteral("bad.xls"));
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        try {
            Workbook::read(p);
            QFAIL("read a file that is not a workbook");
        } catch (const AppError& e) {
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
        const QString p = path(QStringLiteral("cut.") + QFileInfo(file).suffix());
        QFile out(p);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(all.left(all.size() / 2));
        out.close();
        QVERIFY_THROWS_EXCEPTION(AppError, Workbook::read(p));
    }

    void aMissingFileNamesItself()
    {
        try {
            Workbook::read(path(QStringLiteral("yok.xls")));
            QFAIL("read a missing file");
        } catch (const AppError& e) {
            QVERIFY(e.text().contains(QStringLiteral("yok.xls")));
        }
    }

    void handingOverWithoutASpreadsheetProgramNamesTheSavedFile()
    {
        const QString p = writeSample();
        Workbook::setDesktopOpener([](const QUrl&) { return false; });
        QVERIFY(!Workbook::handOver(p));
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(Messages::shown().first().kind, Messages::Kind::Warning);
        QVERIFY(Messages::lastText().contains(QDir::toNativeSeparators(p)));
        QVERIFY(Messages::lastText().contains(QStringLiteral("hesap tablosu programı bulunamadı")));

        Messages::clearShown();
        QUrl asked;
        Workbook::setDesktopOpener([&](const QUrl& u) { asked = u; return true; });
        QVERIFY(Workbook::handOver(p));
        QCOMPARE(asked.toLocalFile(), p);
        QVERIFY(Messages::shown().isEmpty());
        QVERIFY(Workbook::handOverText(p, true).isEmpty());
    }

    void exportPathsAreFreshAndInTheExportFolder()
    {
        Workbook::setExportFolder(dir.path());
        const QString a = Workbook::newExportPath(QStringLiteral("Musteriler"));
        QVERIFY(a.startsWith(dir.path()));
        QVERIFY(a.endsWith(QStringLiteral(".xlsx")));
        QFile(a).open(QIODevice::WriteOnly);
        QVERIFY(Workbook::newExportPath(QStringLiteral("Musteriler")) != a);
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
        QCOMPARE(Workbook::read(p).sheets[0].cell(0, 0).text(), QStringLiteral("YENİ"));
        Workbook::Writer w;
        w.setText(1, 1, QStringLiteral("X"));
        QVERIFY_THROWS_EXCEPTION(AppError, w.save(path(QStringLiteral("no/such/folder/x.xlsx"))));
    }
};

QTEST_MAIN(TestWorkbook)
#include "test_workbook.moc"
