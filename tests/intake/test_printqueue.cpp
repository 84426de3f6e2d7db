#include "Fixture.h"
#include "data/Dataset.h"
#include "data/Settings.h"
#include "intake/ReceiptLayouts.h"
#include "intake/ReceiptPrinting.h"
#include "platform/PrintBuffer.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPainter.h"
#include <QImage>
#include <QRegularExpression>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// A real print: an intake receipt in two copies, no dialog, to the CUPS PDF queue "VeldoranPDF"
// (scripts/start-print-queue sets it up), and what came out of it.
namespace {

const QString kQueue = QStringLiteral("VeldoranPDF");

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Where the PDF printer writes its files: the "Out" line of its configuration, ~/PDF otherwise.
QString outputFolder() {
    QString out = QStringLiteral("${HOME}/PDF");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromUtf8(conf.readAll()).split('\n')) {
            const QString l = line.trimmed();
            if (l.startsWith(QLatin1String("Out ")) || l.startsWith(QLatin1String("Out\t"))) out = l.mid(4).trimmed();
        }
    }
    out.replace(QLatin1String("${HOME}"), QDir::homePath());
    return out;
}

QStringList completedJobs() {
    return run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), kQueue})
        .split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestPrintQueue : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        ReportOutput::setTestMode(true);
        if (!m_file.isEmpty()) QFile::remove(m_file);
    }
    void intakeReceiptPrintsTwoCopies();

private:
    QString m_file;
};

// Where the run promised a queue (scripts/test sets it up first), a missing one is a failure.
#define SKIP_OR_FAIL(why)                                                        \
    do {                                                                         \
        if (qEnvironmentVariableIsSet("VELDORAN_REQUIRE_PRINT_QUEUE")) QFAIL(why); \
        QSKIP(why);                                                              \
    } while (0)

void TestPrintQueue::intakeReceiptPrintsTwoCopies() {
    if (!QPrinterInfo::availablePrinterNames().contains(kQueue))
        SKIP_OR_FAIL("No CUPS print queue \"VeldoranPDF\" on this machine; scripts/start-print-queue starts CUPS and sets it up.");
    if (QStandardPaths::findExecutable(QStringLiteral("lpstat")).isEmpty())
        SKIP_OR_FAIL("lpstat is not installed (package cups-client).");

    TestEnv env;
    QObject bufferOwner;
    PrintBuffer& tablo3 = *makeIntakePrintBuffer(&bufferOwner);
    Dataset profile(env.db(), QStringLiteral("Ureticiler"));
    profile.open();
    Report report(QStringLiteral("frxUretimHizmetFormu"));
    report.setLayout(ReceiptLayouts::intakeReceipt());
    report.bindDataset(ReceiptLayouts::dsTablo3, &tablo3);
    report.bindDataset(ReceiptLayouts::dsProfile, &profile);

    Settings::write(QStringLiteral("TamamlaSatisFisi"), QStringLiteral("1"));
    Settings::write(QStringLiteral("YazdirmaAdedi"), QStringLiteral("2"));
    Settings::write(QStringLiteral("FisYazicisi2"), kQueue);
    IntakeReceiptTexts t;
    t.musteriAdi = QStringLiteral("ŞÜKRÜ GÜLDOĞAN");
    t.telefon = QStringLiteral("05321234567");
    t.miktar = QStringLiteral("1250,5");
    t.hizmetNo = QStringLiteral("7000001");
    t.siparisNotu = QStringLiteral("KURU");
    t.randiman = QStringLiteral("48,25");
    t.tutar = QStringLiteral("15000");
    t.tarih = QStringLiteral("12.12.2026 10:00:00");

    const QString folder = outputFolder();
    QDir dir(folder);
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    const int jobsBefore = completedJobs().size();

    ReportOutput::setTestMode(false);
    printNewIntakeReceipt(&report, &tablo3, t);   // no dialog may appear: the test would hang

    // the job completes and leaves one new PDF file
    QString file;
    QElapsedTimer wait;
    wait.start();
    while (file.isEmpty() && wait.elapsed() < 30000) {
        QTest::qWait(250);
        // cups-pdf names the file after the job's title and replaces an older one of that name
        for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time))
            if (f.lastModified() >= started) { file = f.filePath(); break; }
    }
    QVERIFY2(!file.isEmpty(), qPrintable("no PDF came out in " + folder));
    m_file = file;
    QTRY_VERIFY_WITH_TIMEOUT(completedJobs().size() > jobsBefore, 10000);
    // the file is complete once its size holds still
    qint64 last = -1;
    for (int i = 0; i < 40; ++i) {
        const qint64 size = QFileInfo(file).size();
        if (size > 0 && size == last) break;
        last = size;
        QTest::qWait(250);
    }

    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        SKIP_OR_FAIL("The job completed; pdfinfo and pdftoppm (poppler-utils) are missing to look inside it.");
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))), qPrintable(info));   // two copies

    // The queue turns the text into outlines, so the pages are compared as pictures with the
    // receipt as prepared: on a portrait A5 sheet, turned a quarter either way.
    const int dpi = 50;
    const QString prefix = env.dir() + QStringLiteral("/druck");
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                     QStringLiteral("-png"), file, prefix});
    const QImage expected = ReportPainter::renderPage(report.prepared(), 0, dpi).convertToFormat(QImage::Format_Grayscale8);
    // the queue may scale the page into its printable area: compare what is inked, scaled alike
    auto inked = [](const QImage& img) {
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 200) box |= QRect(x, y, 1, 1);
        return img.copy(box).scaled(120, 170, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    auto difference = [](const QImage& a, const QImage& b) {
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
        return sum / (a.width() * a.height());
    };
    const QStringList pages = QDir(env.dir()).entryList({QStringLiteral("druck*.png")}, QDir::Files, QDir::Name);
    QCOMPARE(pages.size(), 2);
    for (const QString& name : pages) {
        const QImage printed = QImage(QDir(env.dir()).filePath(name)).convertToFormat(QImage::Format_Grayscale8);
        const QImage printedInk = inked(printed);
        QImage blank(printedInk.size(), QImage::Format_Grayscale8);
        blank.fill(Qt::white);
        double best = 1e9;
        for (int angle : {90, -90})
            best = std::min(best, difference(printedInk, inked(expected.transformed(QTransform().rotate(angle)))));
        const double empty = difference(blank, inked(expected.transformed(QTransform().rotate(90))));
        qInfo("%s: differs by %.2f from the receipt, an empty page by %.2f", qPrintable(name), best, empty);
        QVERIFY2(best < empty * 0.3, qPrintable(QString("%1: differs by %2, an empty page by %3").arg(name).arg(best).arg(empty)));
    }
}

QTEST_MAIN(TestPrintQueue)
#include "test_printqueue.moc"
