/*
 * Drives the Excel exchange windows end to end through their buttons: the choice window exports
 * customers to a workbook or opens the import window, which loads a sheet, checks each row and
 * then adds or updates customers. Each test gets a fresh environment and database from init(),
 * opens the windows by clicking, and swaps the file chooser and desktop opener hooks so no real
 * dialog or program appears. Results are read back from the Musteriler table, the messages shown,
 * the files handed over and, where python3 exists, the cells of the written xlsx. cleanup()
 * deletes both windows and clears the hooks so the next test starts clean.
 */
#include "Fixture.h"
#include "XlsReaderStandIn.h"
#include "XlsxProbe.h"
#include "accounts/FormExcelSec.h"
#include "accounts/FormExceldenAktar.h"
#include "data/Dataset.h"
#include "data/Session.h"
#include "platform/DataGrid.h"
#include "platform/Messages.h"
#include "platform/Workbook.h"
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {
// Builds the path of a prepared workbook under the fixture directory given at build time.
QString fixture(const QString& name) { return QStringLiteral(VELDORAN_TEST_FIXTURES "/workbooks/") + name; }
// The success message starts with this line; imported() appends the three counts, and the
// failed-add test checks the message does not start with it.
const QString kImported = QStringLiteral("İşleminiz Başarılı bir şekilde gerçekleştirilmiştir.\n");
// the import's closing message: customers added, updated, and updates that failed
QString imported(int added, int updated, int failed)
{
    // Example: imported(2, 2, 0) ends with "Eklenen Müşteri : 2", "Güncellenen Müşteri : 2" and
    // "Kaydedilirken Sorun Yaşanan : 0" on separate lines.
    return kImported + QStringLiteral("Eklenen Müşteri : %1\nGüncellenen Müşteri : %2\nKaydedilirken Sorun Yaşanan : %3").arg(added).arg(updated).arg(failed);
}
// The four row-check messages; each shown message is one of these followed by "\nHatalı satır: N".
const QString kEmptyName = QStringLiteral("Müşteri Adı Soyadı Boş Satırlar mevcut Lütfen Excel dosyanızı kontrol edip tekrar deneyiniz.");
const QString kEmptyTel = QStringLiteral("Telefon Numarası Boş Satırlar mevcut Lütfen Excel dosyanızı kontrol edip tekrar deneyiniz.");
const QString kTel11 = QStringLiteral("Telefon Numarası 11 haneli olamayan Satırlar mevcut Lütfen Excel dosyanızı kontrol edip tekrar deneyiniz.");
const QString kTel05 = QStringLiteral("Telefon Numarası 05 ile başlamayan Satırlar mevcut Lütfen Excel dosyanızı kontrol edip tekrar deneyiniz.");
}

// Holds one environment, the parent window and the choice window for the current test;
// FormExceldenAktar is the global import window, tracked as a pointer that becomes null when the
// window is deleted.
class TestExcelExchange : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QWidget> finance;   // stands in for the finance window
    // A QPointer, so tests can wait for it to turn null after the close button.
    QPointer<TFormExcelSec> sec;

    // Writes one customer straight into Musteriler; an empty borc leaves ToplamBorc unset, which
    // customers() then reads as 0 units.
    void addCustomer(const QString& ad, const QString& tel, const QString& borc)
    {
        Dataset t(env->db(), QStringLiteral("Musteriler"));
        t.open();
        t.append();
        t[QStringLiteral("AdiSoyadi")].setAsString(ad);
        t[QStringLiteral("TelefonNumarasi")].setAsString(tel);
        // Money::parse takes a comma as the decimal mark: "100,5" is 100.5 and is stored as
        // 1005000 units.
        if (!borc.isEmpty()) t[QStringLiteral("ToplamBorc")].setAsMoney(Money::parse(borc));
        t.post();
    }
    // name|telephone|balance units, in key order
    QStringList customers()
    {
        QStringList out;
        Dataset t(env->db(), QStringLiteral("Musteriler"));
        t.open();
        // One string per stored customer; units are ten-thousandths, so "-20,25" is read back as
        // -202500.
        for (t.first(); !t.eof(); t.next())
            out << t[QStringLiteral("AdiSoyadi")].asString() + QLatin1Char('|') + t[QStringLiteral("TelefonNumarasi")].asString() +
                       QLatin1Char('|') + QString::number(t[QStringLiteral("ToplamBorc")].asMoney().units());
        return out;
    }
    // Writes a one-sheet xlsx with 1-based cells: strings as text, dates as dates, any other valid
    // value as a number, and an invalid QVariant leaves its cell unwritten, giving a truly empty
    // cell.
    QString sheetFile(const QList<QVariantList>& rows, const QString& sheetName = QStringLiteral("Sayfa1"))
    {
        Workbook::Writer w(sheetName);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                const QVariant& v = rows[r][c];
                // An empty QString still has type QString, so it goes out as a text cell; the
                // "blank name" row uses this to differ from a missing cell.
                if (v.typeId() == QMetaType::QString) w.setText(r + 1, c + 1, v.toString());
                else if (v.typeId() == QMetaType::QDate) w.setDate(r + 1, c + 1, v.toDate());
                else if (v.isValid()) w.setNumber(r + 1, c + 1, v.toDouble());
            }
        // Counts across every call in the run so two sheets of one test never share a file name.
        static int n = 0;
        const QString p = env->dir() + QStringLiteral("/sheet%1.xlsx").arg(++n);
        w.save(p);
        return p;
    }
    // The import window is created by the choice window's second button and reached through the
    // FormExceldenAktar global; messages from opening are cleared so each test sees only its own.
    TFormExceldenAktar* openImport()
    {
        sec->sButton2->click();
        TFormExceldenAktar* imp = FormExceldenAktar;
        Messages::clearShown();
        return imp;
    }
    // Replaces the file chooser hook with one that returns path whatever folder it is offered,
    // then presses the load button; the hook stays set until the next load or cleanup.
    void load(TFormExceldenAktar* imp, const QString& path)
    {
        TFormExceldenAktar::chooseFile = [path](const QString&) { return path; };
        imp->BitBtn18->click();
    }

private slots:
    // Every export in a test goes to the test's own folder, and handed-over files are counted from
    // zero.
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->session();
        finance = std::make_unique<QWidget>();
        finance->show();
        Workbook::setExportFolder(env->dir());
        // An empty opener; the no-spreadsheet test replaces it with one that returns false.
        Workbook::setDesktopOpener({});
        Workbook::clearHandedOver();
        // Opening the choice window disables the finance window; the second test checks this.
        sec = openExcelChoiceWindow(env->session(), finance.get());
        Messages::clearShown();
    }
    void cleanup()
    {
        // A captured lambda from one test must not outlive it, since it may hold references to
        // that test's locals.
        TFormExceldenAktar::chooseFile = {};
        // The import window first, then the choice window, then the parent, then the environment
        // that owns the database.
        if (FormExceldenAktar) delete FormExceldenAktar.data();
        if (sec) delete sec.data();
        finance.reset();
        env.reset();
        Workbook::setExportFolder(QString());
    }

    // The file to bring back is most often an edited export: the dialog opens where exports go.
    void theImportDialogOpensInTheExportFolder()
    {
        TFormExceldenAktar* imp = openImport();
        QString asked = QStringLiteral("not asked");
        // Records the folder the dialog would open in; returning an empty path acts as the
        // operator pressing cancel.
        TFormExceldenAktar::chooseFile = [&](const QString& folder) { asked = folder; return QString(); };
        imp->BitBtn18->click();
        QCOMPARE(asked, env->dir());
        QCOMPARE(asked, Workbook::exportFolder());
        QVERIFY(!imp->isLoaded());   // a cancel loads nothing
        QVERIFY(Messages::shown().isEmpty());
    }

    // Checks the chain of disabled windows: finance under choice, choice under import, each
    // enabled again when the window above it closes.
    void theChoiceWindowDisablesTheFinanceWindowAndTheImportDisablesIt()
    {
        QVERIFY(!finance->isEnabled());
        QCOMPARE(sec->sButton1->text(), QStringLiteral("CARİ/MÜŞTERİLERİ\nEXCEL OLARAK\nDIŞARI AKTAR"));
        TFormExceldenAktar* imp = openImport();
        QVERIFY(imp);
        QVERIFY(!sec->isEnabled());
        imp->BitBtn21->click();
        // Closing may be deferred, so the test waits until the global pointer clears.
        QTRY_VERIFY(!FormExceldenAktar);
        QVERIFY(sec->isEnabled());
        sec->sButton3->click();
        QTRY_VERIFY(!sec);
        QVERIFY(finance->isEnabled());
    }

    // With balances 100,5, -20,25 and none, the total row holds 100.5 - 20.25 + 0 = 80.25, written
    // as the text "80,25" under the last customer.
    void exportWritesEveryCustomerWithTheTotalUnderTheLast()
    {
        addCustomer(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("100,5"));
        addCustomer(QStringLiteral("O'NEIL \"KÜÇÜK\""), QStringLiteral("05441112233"), QStringLiteral("-20,25"));
        addCustomer(QStringLiteral("AYŞE KAYA"), QStringLiteral("05559876543"), QString());
        // a name search shown by the finance window
        Dataset* m = env->session()->tableMusteriler;
        // A filter on the shared table the finance window shows; the export must still write all
        // three customers and leave the filter as it found it.
        m->setFilter(QStringLiteral("[AdiSoyadi]='ALİ VELİ'"));
        m->setFiltered(true);
        QCOMPARE(m->recordCount(), 1);

        sec->sButton1->click();
        QCOMPARE(Workbook::handedOver().size(), 1);
        const QString path = Workbook::handedOver().first();
        QVERIFY(QFile::exists(path));
        // the export names the file it wrote
        QCOMPARE(Messages::shown().size(), 1);
        QVERIFY2(Messages::lastText().contains(QDir::toNativeSeparators(path)), qPrintable(Messages::lastText()));
        QCOMPARE(m->recordCount(), 1);   // the search shown is left as it was

        QString error;
        // probeXlsx returns each cell as an array of type, value and number format; a missing
        // python3 is reported through the error text.
        const QJsonObject o = probeXlsx(path, &error);
        if (error.contains(QStringLiteral("not installed"))) QSKIP("python3 is not installed");
        QVERIFY2(!o.isEmpty(), qPrintable(error));
        const QJsonObject cells = o[QStringLiteral("cells")].toObject();
        // Missing cells read as an empty string, so an absent cell and an empty one compare alike
        // here; absence itself is checked with contains() below.
        auto text = [&](const char* ref) {
            const QJsonArray a = cells[QLatin1String(ref)].toArray();
            return a.isEmpty() ? QString() : a[1].toString();
        };
        auto type = [&](const char* ref) { return cells[QLatin1String(ref)].toArray()[0].toString(); };
        // Row 1 holds the title, row 2 the headings, rows 3 to 5 the customers numbered 1 to 3 in
        // key order, and row 6 the total.
        QCOMPARE(text("A1"), QStringLiteral("ZEMRA"));
        QCOMPARE(text("A2"), QStringLiteral("MÜŞTERİ NO"));
        QCOMPARE(text("B2"), QStringLiteral("MÜŞTERİ ADI SOYADI"));
        QCOMPARE(text("C2"), QStringLiteral("TELEFON NUMARASI"));
        QCOMPARE(text("D2"), QStringLiteral("BAKİYE"));
        QCOMPARE(text("A3"), QStringLiteral("1"));
        QCOMPARE(type("A3"), QStringLiteral("s"));   // numbers handed over as texts
        QCOMPARE(text("B3"), QStringLiteral("ALİ VELİ"));
        QCOMPARE(type("C3"), QStringLiteral("s"));
        QCOMPARE(text("C3"), QStringLiteral("05321234567"));
        QCOMPARE(type("D3"), QStringLiteral("n"));
        QCOMPARE(text("D3").toDouble(), 100.5);
        QCOMPARE(cells[QStringLiteral("D3")].toArray()[2].toString(), QStringLiteral("#,##0.00"));
        QCOMPARE(text("B4"), QStringLiteral("O'NEIL \"KÜÇÜK\""));
        QCOMPARE(text("D4").toDouble(), -20.25);
        QCOMPARE(text("A5"), QStringLiteral("3"));
        QCOMPARE(text("D5").toDouble(), 0.0);
        QCOMPARE(text("C6"), QStringLiteral("TOPLAM :"));
        QCOMPARE(text("D6"), QStringLiteral("80,25"));
        // The total row writes only C and D, and row 7 must not exist.
        QVERIFY(!cells.contains(QStringLiteral("A6")));
        QVERIFY(!cells.contains(QStringLiteral("C7")));
        QVERIFY(!cells.contains(QStringLiteral("D7")));
    }

    // An empty table leaves nothing to export: one message and no file handed over.
    void exportWithoutCustomersSaysSoAndWritesNothing()
    {
        sec->sButton1->click();
        QCOMPARE(Messages::shownTexts(), QStringList{QStringLiteral("Lütfen Önce Müşteri Ekleyiniz.")});
        QVERIFY(Workbook::handedOver().isEmpty());
    }

    void exportWithoutASpreadsheetProgramNamesTheSavedFile()
    {
        addCustomer(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("1"));
        // An opener that fails stands for a machine with no program for xlsx; the file is still
        // saved and its path shown.
        Workbook::setDesktopOpener([](const QUrl&) { return false; });
        sec->sButton1->click();
        QCOMPARE(Messages::shown().size(), 1);
        const QString path = Workbook::handedOver().value(0);
        QVERIFY(QFile::exists(path));
        QVERIFY(Messages::lastText().contains(QDir::toNativeSeparators(path)));
    }

    // The instruction text begins with the sample folder and ends with the telephone rule.
    void instructionsNameTheFolderWhereTheSampleIs()
    {
        TFormExceldenAktar* imp = openImport();
        imp->BitBtn15->click();
        const QString text = Messages::lastText();
        QVERIFY(text.endsWith(QStringLiteral("Ve en önemlisi Telefon 05 ile başlamalı ve 11 basmak olmalıdır.")));
        QVERIFY(text.contains(QStringLiteral("EXCEL SAYFANIZIN ADI \"Sayfa1\" OLARAK BELİRLEMENİZ GEREKİR.  \n\n1.SUTUN")));
        const QString folder = TFormExceldenAktar::sampleFolder();
        QVERIFY(text.startsWith(QStringLiteral(".xls örnek dosyayı, ") + folder + QStringLiteral(" Konumundan bulabilirsiniz.")));
        // Only when that fixed drive folder is absent is the sample looked for under
        // sampleFolder(); the sample must then load with just the one instruction message already
        // shown.
        if (!QDir(QStringLiteral("C:/ZEMRAVEL/")).exists()) {
            QVERIFY2(QFile::exists(folder + QStringLiteral("ornek_musteriler.xls")), qPrintable(folder));
            // the sample itself passes the load
            load(imp, folder + QStringLiteral("ornek_musteriler.xls"));
            QVERIFY(imp->isLoaded());
            QVERIFY(Messages::shown().size() == 1);
        }
    }

    // The first row is a heading, so a sheet with only that row loads with a count of 0 and
    // without a message, yet the import button still refuses it.
    void aHeaderOnlySheetLoadsNothingToImport()
    {
        TFormExceldenAktar* imp = openImport();
        load(imp, sheetFile({{QStringLiteral("AD"), QStringLiteral("TELEFON")}}));
        QVERIFY(Messages::shown().isEmpty());
        QCOMPARE(imp->Label29->text(), QStringLiteral("Toplam Müşteri Sayısı :0"));
        imp->BitBtn16->click();
        QCOMPARE(Messages::shownTexts(), QStringList{QStringLiteral("Lütfen önce excel verisi ekleyiniz.")});
        QVERIFY(imp->isVisible());
    }

    void importWithoutALoadIsRefused()
    {
        TFormExceldenAktar* imp = openImport();
        imp->BitBtn16->click();
        QCOMPARE(Messages::shownTexts(), QStringList{QStringLiteral("Lütfen önce excel verisi ekleyiniz.")});
    }

    // Row numbers follow the sheet: the heading is row 1, ALİ row 2, VELİ row 3, the row under
    // test row 4 and the nameless row 5.
    void rowChecksStopTheLoadAtTheFirstBadRow_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("tel");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("row");   // as the spreadsheet numbers it
        QTest::newRow("empty name") << QVariant() << QVariant(QStringLiteral("05321112233")) << kEmptyName << 4;
        QTest::newRow("blank name") << QVariant(QString()) << QVariant(QStringLiteral("05321112233")) << kEmptyName << 4;
        QTest::newRow("empty telephone") << QVariant(QStringLiteral("X")) << QVariant() << kEmptyTel << 4;
        QTest::newRow("ten digits") << QVariant(QStringLiteral("X")) << QVariant(QStringLiteral("0532111223")) << kTel11 << 4;
        // Number cells get a leading zero only in the ten-digit case: 532123456 stays too short
        // for the 11-digit check, while 53212345678 keeps eleven digits and fails the 05 check.
        QTest::newRow("nine-digit number") << QVariant(QStringLiteral("X")) << QVariant(532123456.0) << kTel11 << 4;
        // A date cell is no telephone text and fails the length check.
        QTest::newRow("date cell") << QVariant(QStringLiteral("X")) << QVariant(QDate(2026, 12, 12)) << kTel11 << 4;
        QTest::newRow("eleven without 05") << QVariant(QStringLiteral("X")) << QVariant(QStringLiteral("53212345678")) << kTel05 << 4;
        QTest::newRow("number of eleven digits") << QVariant(QStringLiteral("X")) << QVariant(53212345678.0) << kTel05 << 4;
        QTest::newRow("ten digits as text keep their length") << QVariant(QStringLiteral("X")) << QVariant(QStringLiteral("5321234567")) << kTel11 << 4;
        // these rows pass; the nameless row after them is the first failure
        QTest::newRow("quotes") << QVariant(QStringLiteral("O'NEIL")) << QVariant(QStringLiteral("05'21\"34567")) << kEmptyName << 5;
        // 5321234567 as a number has ten digits and becomes 05321234567, so it passes too.
        QTest::newRow("telephone kept as a number") << QVariant(QStringLiteral("X")) << QVariant(5321234567.0) << kEmptyName << 5;
    }
    void rowChecksStopTheLoadAtTheFirstBadRow()
    {
        QFETCH(QVariant, name);
        QFETCH(QVariant, tel);
        QFETCH(QString, message);
        QFETCH(int, row);
        TFormExceldenAktar* imp = openImport();
        const QList<QVariantList> rows{{QStringLiteral("AD"), QStringLiteral("TEL")},
                                       {QStringLiteral("ALİ"), QStringLiteral("05321234567")},
                                       {QStringLiteral("VELİ"), QStringLiteral("05321234568")},
                                       {name, tel},
                                       {QString(), QStringLiteral("05321234570")},   // never reached when the row above fails
                                       {QStringLiteral("SON"), QStringLiteral("05321234569")}};
        load(imp, sheetFile(rows));
        // The count is the data rows of the sheet, 6 rows minus the heading = 5, and is shown
        // before the checks reject the load.
        QCOMPARE(imp->Label29->text(), QStringLiteral("Toplam Müşteri Sayısı :5"));
        // the message of the check, then the row the operator has to look at
        QCOMPARE(Messages::shownTexts(), QStringList{message + QStringLiteral("\nHatalı satır: %1").arg(row)});
        // A failed check leaves nothing loaded: both the sheet rows and the grid are empty.
        QVERIFY(!imp->isLoaded());
        QCOMPARE(imp->sheetRows->rowCount(), 0);
        QCOMPARE(imp->DBGrid1->model()->rowCount(), 0);
        // a new file can be loaded after a failure
        Messages::clearShown();
        // Loading again must work, so a failure must not leave the window in its loaded state.
        load(imp, fixture(QStringLiteral("customers.xlsx")));
        QVERIFY(Messages::shown().isEmpty());
        QVERIFY(imp->isLoaded());
        QCOMPARE(imp->Label29->text(), QStringLiteral("Toplam Müşteri Sayısı :4"));
    }

    // A spreadsheet that took a telephone for a number dropped its leading zero; the import
    // gives it back.
    void telephonesKeptAsNumbersGetTheirZeroBack_data()
    {
        QTest::addColumn<QString>("file");
        // The expected update count differs per file; the formula file is expected to produce no
        // update.
        QTest::addColumn<int>("updated");   // rows after the first with the same telephone
        QTest::newRow("number xls") << QStringLiteral("numberphone.xls") << 1;
        QTest::newRow("number xlsx") << QStringLiteral("numberphone.xlsx") << 1;
        QTest::newRow("formula result xlsx") << QStringLiteral("formulaphone.xlsx") << 0;
    }
    void telephonesKeptAsNumbersGetTheirZeroBack()
    {
        QFETCH(QString, file);
        QFETCH(int, updated);
        TFormExceldenAktar* imp = openImport();
        load(imp, fixture(file));
        QVERIFY2(imp->isLoaded(), qPrintable(Messages::lastText()));
        const int last = imp->sheetRows->rowCount() - 1;
        // Column 1 of the last grid row shows the telephone after its zero is restored.
        QCOMPARE(imp->DBGrid1->displayText(last, 1), QStringLiteral("05321234567"));
        imp->BitBtn16->click();
        QCOMPARE(Messages::lastText(), imported(1, updated, 0));
        // Imported customers get a balance of 0 units.
        QVERIFY(customers().last().endsWith(QStringLiteral("|05321234567|0")));
    }

    // The grid's headings say what each column is, whatever the sheet's first row holds.
    void theGridShowsNameAndTelephoneUnderTheirOwnHeadings()
    {
        TFormExceldenAktar* imp = openImport();
        // A one-cell first row counts as the heading; the third cell of the data row is ignored
        // and the grid keeps two columns.
        load(imp, sheetFile({{QStringLiteral("ZEMRA")},
                             {QStringLiteral("ALİ"), QStringLiteral("05321234567"), QStringLiteral("fazla")}}));
        QVERIFY(imp->isLoaded());
        QAbstractItemModel* m = imp->DBGrid1->model();
        QCOMPARE(m->columnCount(), 2);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("MÜŞTERİ ADI SOYADI"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("TELEFON NUMARASI"));
        QCOMPARE(imp->DBGrid1->displayText(0, 0), QStringLiteral("ALİ"));
    }

    // Export, edit the file with another program, import it: names and telephones come back from
    // their columns; the title, the headings and the total line are no customers, and balances
    // are never taken from the sheet.
    void theExportComesBackThroughTheImport()
    {
        // -1254580,25 is stored as -12545802500 units; after the edit, the sheet's 999 in D3 must
        // not replace it.
        addCustomer(QStringLiteral("ALİ VELİ"), QStringLiteral("05321234567"), QStringLiteral("-1254580,25"));
        addCustomer(QStringLiteral("AYŞE KAYA"), QStringLiteral("05441112233"), QStringLiteral("250000"));
        sec->sButton1->click();
        const QString exported = Workbook::handedOver().value(0);
        QVERIFY(QFile::exists(exported));

        // the program's own reader
        TFormExceldenAktar* imp = openImport();
        load(imp, exported);
        QVERIFY2(imp->isLoaded(), qPrintable(Messages::lastText()));
        QCOMPARE(imp->Label29->text(), QStringLiteral("Toplam Müşteri Sayısı :2"));
        QCOMPARE(imp->DBGrid1->displayText(0, 0), QStringLiteral("ALİ VELİ"));
        QCOMPARE(imp->DBGrid1->displayText(1, 1), QStringLiteral("05441112233"));
        imp->BitBtn21->click();
        QTRY_VERIFY(!FormExceldenAktar);

        // another program edits it: a new name, a changed balance, a new telephone
        const QString py = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (py.isEmpty()) QSKIP("python3 is not installed");
        const QString edited = env->dir() + QStringLiteral("/duzenlenmis.xlsx");
        // Renames the first customer, changes the second one's telephone and puts 999 in D3 inside
        // sheet1.xml; each assert makes the script exit non-zero, so a layout the edit cannot find
        // fails the test instead of passing silently.
        static const char* kEdit = R"PY(
import re, sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
zin = zipfile.ZipFile(src)
zout = zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED)
for item in zin.infolist():
    data = zin.read(item.filename)
    if item.filename == 'xl/worksheets/sheet1.xml':
        x = data.decode('utf-8')
        assert '>ALİ VELİ<' in x and '>05441112233<' in x
        x = x.replace('>ALİ VELİ<', '>ALİ VELİOĞLU<').replace('>05441112233<', '>05440000000<')
        x, n = re.subn(r'(<c r="D3"[^>]*><v>)[^<]*', r'\g<1>999', x)
        assert n == 1
        data = x.encode('utf-8')
    zout.writestr(item, data)
zout.close()
)PY";
        QProcess proc;
        proc.start(py, {QStringLiteral("-c"), QString::fromUtf8(kEdit), exported, edited});
        // Allows up to a minute for the interpreter to start and rewrite the archive.
        QVERIFY(proc.waitForFinished(60000));
        QVERIFY2(proc.exitCode() == 0, proc.readAllStandardError().constData());
        // Confirms the edit landed before the import is tried.
        const QJsonObject o = probeXlsx(edited);
        QCOMPARE(o[QStringLiteral("cells")].toObject()[QStringLiteral("B3")].toArray()[1].toString(), QStringLiteral("ALİ VELİOĞLU"));

        imp = openImport();
        load(imp, edited);
        QVERIFY2(imp->isLoaded(), qPrintable(Messages::lastText()));
        imp->BitBtn16->click();
        // each row names its customer by number: the new telephone is his, no second customer
        QCOMPARE(Messages::lastText(), imported(0, 2, 0));
        QCOMPARE(customers(), (QStringList{QStringLiteral("ALİ VELİOĞLU|05321234567|-12545802500"),
                                           QStringLiteral("AYŞE KAYA|05440000000|2500000000")}));
    }

    // A bad row of the export layout is named by the row number the spreadsheet shows.
    void aBadRowOfTheExportLayoutIsNamedByItsSheetRow()
    {
        // In the export layout the title is row 1 and the headings row 2, so the bad telephone
        // "0532" on the second customer is reported as row 4.
        TFormExceldenAktar* imp = openImport();
        load(imp, sheetFile({{QStringLiteral("ZEMRA")},
                             {QStringLiteral("MÜŞTERİ NO"), QStringLiteral("MÜŞTERİ ADI SOYADI"), QStringLiteral("TELEFON NUMARASI"), QStringLiteral("BAKİYE")},
                             {QStringLiteral("1"), QStringLiteral("ALİ"), QStringLiteral("05321234567"), 10.0},
                             {QStringLiteral("2"), QStringLiteral("VELİ"), QStringLiteral("0532"), 5.0},
                             {QVariant(), QVariant(), QStringLiteral("TOPLAM :"), QStringLiteral("15,00")}}));
        // The count leaves out the title, the headings and the total row: 5 rows - 3 = 2.
        QCOMPARE(imp->Label29->text(), QStringLiteral("Toplam Müşteri Sayısı :2"));
        QCOMPARE(Messages::shownTexts(), QStringList{kTel11 + QStringLiteral("\nHatalı satır: 4")});
    }

    // While a sheet is loaded, the load button shows a message and never asks for a file.
    void aLoadedSheetRefusesASecondLoad()
    {
        TFormExceldenAktar* imp = openImport();
        load(imp, fixture(QStringLiteral("customers.xls")));
        QVERIFY(imp->isLoaded());
        QCOMPARE(imp->DBGrid1->model()->rowCount(), 4);
        QCOMPARE(imp->DBGrid1->displayText(0, 0), QStringLiteral("ALİ VELİ"));
        int asked = 0;
        TFormExceldenAktar::chooseFile = [&](const QString&) { ++asked; return fixture(QStringLiteral("customers.xlsx")); };
        imp->BitBtn18->click();
        QCOMPARE(asked, 0);
        QCOMPARE(Messages::shownTexts(), QStringList{QStringLiteral("Aktif Bir işleminiz bulunmktadır.")});
    }

    // Each row names how the file is made and a piece of the single message it must show.
    void badFilesLoadNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty file") << "empty" << "Seçilen dosya okunabilir bir Excel çalışma kitabı değil";
        QTest::newRow("renamed text") << "text" << "Seçilen dosya okunabilir bir Excel çalışma kitabı değil";
        QTest::newRow("truncated xls") << "truncated" << "Seçilen dosya okunabilir bir Excel çalışma kitabı değil";
        QTest::newRow("other sheet xls") << "othersheet.xls" << "\"Sayfa1\" adlı sayfa bulunamadı";
        QTest::newRow("other sheet xlsx") << "othersheet.xlsx" << "\"Sayfa1\" adlı sayfa bulunamadı";
        // the legacy reader gives no formula results: the cell reads empty and the row is refused all the same
        QTest::newRow("formula telephone xls") << "formulaphone.xls" << "Telefon Numarası Boş Satırlar";
    }
    void badFilesLoadNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // Every kind first writes bad.xls; "empty" leaves it at zero bytes, and a kind containing
        // a dot uses the fixture of that name instead.
        QString path = env->dir() + QStringLiteral("/bad.xls");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("text")) f.write("ALİ;05321234567\n");
        if (kind == QLatin1String("truncated")) {
            QFile in(fixture(QStringLiteral("customers.xls")));
            QVERIFY(in.open(QIODevice::ReadOnly));
            // The first 3000 bytes of a real xls give a file that starts like one but cannot be
            // read to its end.
            f.write(in.readAll().left(3000));
        }
        f.close();
        if (kind.contains(QLatin1Char('.'))) path = fixture(kind);
        TFormExceldenAktar* imp = openImport();
        load(imp, path);
        QCOMPARE(Messages::shown().size(), 1);
        QVERIFY2(Messages::lastText().contains(expected), qPrintable(Messages::lastText()));
        QVERIFY(!imp->isLoaded());
        QCOMPARE(imp->sheetRows->rowCount(), 0);
        // After a bad file the import still refuses, as nothing was loaded.
        imp->BitBtn16->click();
        QCOMPARE(Messages::lastText(), QStringLiteral("Lütfen önce excel verisi ekleyiniz."));
    }

    // A slow .xls is read by the reader process while the window goes on painting and shows how
    // far the reading got; then the sheet is loaded, once.
    void aSlowXlsShowsProgressWhileTheReaderWorks()
    {
        const QString log = env->dir() + QStringLiteral("/okuyucu.log");
        // The reader process writes one line per run to this log; the last argument slows it down.
        QVERIFY(useXlsReaderStandIn(env->dir(), log, QString(), 0.8));
        // The reader is put back even if a check below fails.
        auto reset = qScopeGuard([] { resetXlsReader(); });
        TFormExceldenAktar* imp = openImport();
        QString shownLabel;
        int paints = 0;
        QTimer watch;
        // Each tick records the visible progress label and forces a paint; ticks only run if the
        // event loop keeps turning while the load is inside the click.
        connect(&watch, &QTimer::timeout, this, [&] {
            for (QProgressDialog* d : imp->findChildren<QProgressDialog*>())
                if (d->isVisible()) shownLabel = d->labelText();
            imp->repaint();
            ++paints;
        });
        watch.start(50);
        load(imp, fixture(QStringLiteral("customers.xls")));
        watch.stop();
        QCOMPARE(shownLabel, QStringLiteral("Excel dosyası okunuyor..."));
        // At least ten 50 ms ticks means the window kept working for about half a second of the
        // read.
        QVERIFY2(paints >= 10, qPrintable(QString::number(paints)));
        QVERIFY(imp->isLoaded());
        QVERIFY(imp->sheetRows->rowCount() > 0);
        QCOMPARE(Messages::shown().size(), 0);
        // One log line: the reader process ran once for this load.
        QCOMPARE(linesOf(log).size(), 1);
        for (QProgressDialog* d : imp->findChildren<QProgressDialog*>()) QVERIFY(!d->isVisible());
    }

    // The same customer sheet saved in both formats must import the same way.
    void importAddsNewTelephonesAndRenamesKnownOnes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << QStringLiteral("customers.xls");
        QTest::newRow("xlsx") << QStringLiteral("customers.xlsx");
    }
    void importAddsNewTelephonesAndRenamesKnownOnes()
    {
        QFETCH(QString, file);
        // Already stored under a telephone the sheet also holds, so that row renames him and keeps
        // his 250 (2500000 units).
        addCustomer(QStringLiteral("ESKİ AD"), QStringLiteral("05559876543"), QStringLiteral("250"));
        Dataset* m = env->session()->tableMusteriler;
        m->setFilter(QStringLiteral("[AdiSoyadi]='ESKİ AD'"));
        m->setFiltered(true);
        // The choice window announces a finished import with this signal; exactly one emit is
        // expected.
        QSignalSpy reopened(sec.data(), &TFormExcelSec::customersImported);
        TFormExceldenAktar* imp = openImport();
        load(imp, fixture(file));
        QVERIFY(imp->isLoaded());
        imp->BitBtn16->click();
        // 2 added and 2 updated; all three stored customers end with the telephones of the sheet.
        QCOMPARE(Messages::shownTexts(), QStringList{imported(2, 2, 0)});
        QCOMPARE(customers(), (QStringList{QStringLiteral("AYŞE KAYA ÖZ|05559876543|2500000"),
                                           QStringLiteral("ALİ VELİ|05321234567|0"),
                                           QStringLiteral("MEHMET YENİ|05001112233|0")}));
        QCOMPARE(reopened.count(), 1);
        QTRY_VERIFY(!FormExceldenAktar);
        QVERIFY(sec->isEnabled());
        // The import may change the shared table's filter while it works, but the filter the
        // finance window had is restored afterwards.
        QCOMPARE(m->filter(), QStringLiteral("[AdiSoyadi]='ESKİ AD'"));   // the shared view is given back
    }

    // Empty rows between customers or after them are no customers: the load passes over them,
    // the count leaves them out, and the import stores the rest.
    void emptyRowsAreSkipped_data()
    {
        QTest::addColumn<bool>("exportLayout");
        QTest::newRow("import layout") << false;
        QTest::newRow("export layout") << true;
    }
    // In both layouts, blank rows between and after the customers are skipped and the count stays
    // 2.
    void emptyRowsAreSkipped()
    {
        QFETCH(bool, exportLayout);
        // The sheet's second customer has this telephone, so that row renames ESKİ and keeps his
        // 75 (750000 units).
        addCustomer(QStringLiteral("ESKİ"), QStringLiteral("05321234568"), QStringLiteral("75"));
        QList<QVariantList> rows;
        if (exportLayout)
            rows << QVariantList{QStringLiteral("ZEMRA")}
                 << QVariantList{QStringLiteral("MÜŞTERİ NO"), QStringLiteral("MÜŞTERİ ADI SOYADI"), QStringLiteral("TELEFON NUMARASI"), QStringLiteral("BAKİYE")};
        else
            rows << QVariantList{QStringLiteral("AD"), QStringLiteral("TEL")};
        auto row = [&](const QString& name, const QString& tel) {
            // In the export layout the number column is left empty so rows match by telephone.
            return exportLayout ? QVariantList{QVariant(), name, tel, 0.0} : QVariantList{name, tel};
        };
        rows << row(QStringLiteral("ALİ"), QStringLiteral("05321234567"))
             << QVariantList{}                                        // a row never written to
             << QVariantList{QString(), QString(), QString()}         // cells emptied
             << QVariantList{QStringLiteral("   "), QStringLiteral(" ")}   // blanks only
             << row(QStringLiteral("ESKİ YENİ"), QStringLiteral("05321234568"))
             << QVariantList{};
        TFormExceldenAktar* imp = openImport();
        load(imp, sheetFile(rows));
        QCOMPARE(Messages::shownTexts(), QStringList());
        QVERIFY(imp->isLoaded());
        QCOMPARE(imp->Label29->text(), QStringLiteral("Toplam Müşteri Sayısı :2"));
        QCOMPARE(imp->DBGrid1->displayText(1, 0), QStringLiteral("ESKİ YENİ"));
        imp->BitBtn16->click();
        QCOMPARE(Messages::shownTexts(), QStringList{imported(1, 1, 0)});
        // Stored order: ESKİ first, as the older key, then the new ALİ.
        QCOMPARE(customers(), (QStringList{QStringLiteral("ESKİ YENİ|05321234568|750000"), QStringLiteral("ALİ|05321234567|0")}));
    }

    // A row of an edited export names its customer by "MÜŞTERİ NO": that customer takes the
    // row's name and telephone (his balance stays his own); a number that names nobody stored
    // falls back to the telephone.
    void aRowNamingAStoredCustomerUpdatesHim()
    {
        addCustomer(QStringLiteral("ALİ"), QStringLiteral("05321234567"), QStringLiteral("-1500"));
        addCustomer(QStringLiteral("VELİ"), QStringLiteral("05441112233"), QStringLiteral("250"));
        // The customer numbers are read back from the database because the keys the table assigns
        // are not fixed in advance.
        const qint64 ali = env->db()->scalar(QStringLiteral("SELECT MusteriNo FROM Musteriler WHERE AdiSoyadi='ALİ'")).toLongLong();
        const qint64 veli = env->db()->scalar(QStringLiteral("SELECT MusteriNo FROM Musteriler WHERE AdiSoyadi='VELİ'")).toLongLong();
        TFormExceldenAktar* imp = openImport();
        load(imp, sheetFile({{QStringLiteral("ZEMRA")},
                             {QStringLiteral("MÜŞTERİ NO"), QStringLiteral("MÜŞTERİ ADI SOYADI"), QStringLiteral("TELEFON NUMARASI"), QStringLiteral("BAKİYE")},
                             // a new telephone under a stored number: still that customer
                             {QString::number(ali), QStringLiteral("ALİ YILMAZ"), QStringLiteral("05559998877"), 99999.0},
                             // the number kept as a number cell, the telephone unchanged
                             {double(veli), QStringLiteral("VELİ KAYA"), QStringLiteral("05441112233"), 1.0},
                             {QVariant(), QStringLiteral("YENİ KİŞİ"), QStringLiteral("05001112233"), 5.0},
                             {QStringLiteral("9999"), QStringLiteral("BİLİNMEYEN NO"), QStringLiteral("05001112234"), 5.0},
                             {QVariant(), QVariant(), QStringLiteral("TOPLAM :"), QStringLiteral("100.005,00")}}));
        QVERIFY2(imp->isLoaded(), qPrintable(Messages::lastText()));
        QCOMPARE(imp->Label29->text(), QStringLiteral("Toplam Müşteri Sayısı :4"));
        imp->BitBtn16->click();
        // 2 updated by number and 2 added: YENİ KİŞİ and BİLİNMEYEN NO.
        QCOMPARE(Messages::shownTexts(), QStringList{imported(2, 2, 0)});
        QCOMPARE(customers(), (QStringList{QStringLiteral("ALİ YILMAZ|05559998877|-15000000"), QStringLiteral("VELİ KAYA|05441112233|2500000"),
                                           QStringLiteral("YENİ KİŞİ|05001112233|0"), QStringLiteral("BİLİNMEYEN NO|05001112234|0")}));
    }

    // The first row adds a customer and the second finds that same telephone and renames him,
    // leaving one customer named İKİNCİ.
    void theSameNewTelephoneTwiceAddsThenUpdates()
    {
        TFormExceldenAktar* imp = openImport();
        load(imp, sheetFile({{QStringLiteral("AD"), QStringLiteral("TEL")},
                             {QStringLiteral("BİRİNCİ"), QStringLiteral("05321234567")},
                             {QStringLiteral("İKİNCİ"), QStringLiteral("05321234567")}}));
        imp->BitBtn16->click();
        QCOMPARE(Messages::lastText(), imported(1, 1, 0));
        QCOMPARE(customers(), QStringList{QStringLiteral("İKİNCİ|05321234567|0")});
    }

    void failedUpdatesAreCountedAndTheWalkGoesOn()
    {
        addCustomer(QStringLiteral("A"), QStringLiteral("05321234567"), QStringLiteral("5"));
        addCustomer(QStringLiteral("B"), QStringLiteral("05321234568"), QStringLiteral("6"));
        TFormExceldenAktar* imp = openImport();
        load(imp, sheetFile({{QStringLiteral("AD"), QStringLiteral("TEL")},
                             {QStringLiteral("A YENİ"), QStringLiteral("05321234567")},
                             {QStringLiteral("C"), QStringLiteral("05321234569")},
                             {QStringLiteral("B YENİ"), QStringLiteral("05321234568")}}));
        // Each write whose text matches UPDATE on Musteriler fails until cleared; inserts still go
        // through.
        Database::setFailingWrite(QStringLiteral("UPDATE \"Musteriler\""));
        imp->BitBtn16->click();
        Database::setFailingWrite(QString());
        // Both renames fail and are counted, the add between them still happens: 1 added, 0
        // updated, 2 failed.
        QCOMPARE(Messages::lastText(), imported(1, 0, 2));
        QCOMPARE(customers(), (QStringList{QStringLiteral("A|05321234567|50000"), QStringLiteral("B|05321234568|60000"),
                                           QStringLiteral("C|05321234569|0")}));
    }

    // The second row's 10000-character name is the add that is expected to fail; the walk stops
    // there with an error message.
    void aFailedAddEndsTheImportKeepingEarlierRows()
    {
        TFormExceldenAktar* imp = openImport();
        QSignalSpy reopened(sec.data(), &TFormExcelSec::customersImported);
        load(imp, sheetFile({{QStringLiteral("AD"), QStringLiteral("TEL")},
                             {QStringLiteral("ÖNCE"), QStringLiteral("05321234567")},
                             {QString(10000, QChar(u'A')), QStringLiteral("05321234568")},
                             {QStringLiteral("SONRA"), QStringLiteral("05321234569")}}));
        QVERIFY(imp->isLoaded());
        imp->BitBtn16->click();
        QCOMPARE(Messages::shown().size(), 1);
        QCOMPARE(Messages::shown().first().kind, Messages::Kind::Error);
        QVERIFY(!Messages::lastText().startsWith(kImported));
        // ÖNCE, added before the failure, stays stored; SONRA is never reached.
        QCOMPARE(customers(), QStringList{QStringLiteral("ÖNCE|05321234567|0")});
        // No signal is emitted, as the import did not finish.
        QCOMPARE(reopened.count(), 0);
        // the connection is usable afterwards: no transaction left open
        QVERIFY(!env->db()->inTransaction());
    }
};

QTEST_MAIN(TestExcelExchange)
#include "test_excelexchange.moc"
