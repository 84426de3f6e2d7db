/*
 * Fills a test database with long Turkish names, addresses and amounts, builds each built-in
 * layout over those tables and the intake print buffer, prepares it, and checks every prepared
 * text. On each page the ink box of a text must stay inside its cell within 0.05 mm, each cell
 * must stay on the paper, and no two non-empty texts may share ink. Faults are collected into one
 * list, so a failing row reports all of them at once. The intake and collection receipts run a
 * second time with longer values.
 */
#include "Fixture.h"
#include "data/Dataset.h"
#include "platform/Regional.h"
#include "intake/ReceiptLayouts.h"
#include "intake/ReceiptPrinting.h"
#include "platform/PrintBuffer.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportText.h"
#include <QDir>
#include <QtTest>

// Every built-in layout over realistic Turkish data: every text fits its cell and no text runs
// into another. With REPORT_SAMPLES_DIR set, the pages are also written there as PDF files.
namespace {

// The measured letters of one prepared text, with whether they stay inside its cell and, if not,
// the measurement that failed.
struct Ink {
    QRectF box;        // where the letters are, mm
    bool fits = true;
    QString why;
};

// Measures the letters from the item's style, rect and text, then compares them with the cell.
// When width and height both fail, the height message replaces the width one because it is
// assigned last.
Ink inkOf(const PreparedReport& r, const PreparedItem& it) {
    Ink out;
    out.box = ReportText::inkBox(r.styleOf(it), it.rect, it.text);
    // A box that ends at 40.04 mm in a cell ending at 40.00 mm still fits; one that ends at 40.06
    // mm does not.
    const double tol = 0.05;   // mm
    if (out.box.left() < it.rect.left() - tol || out.box.right() > it.rect.right() + tol)
        out.fits = false, out.why = QString("width %1 in %2").arg(out.box.width()).arg(it.rect.width());
    if (out.box.top() < it.rect.top() - tol || out.box.bottom() > it.rect.bottom() + tol)
        out.fits = false, out.why = QString("height %1 in %2").arg(out.box.height()).arg(it.rect.height());
    return out;
}

// Gives each layout enough rows to fill pages, with names, addresses and descriptions long enough
// to test the cells.
void fillData(Database* db) {
    Transaction tx(db);   // one write to the disk, not hundreds
    db->exec("UPDATE Ureticiler SET UreticiAdi='KARADENİZ FINDIK TİC. LTD. ŞTİ.', "
             "Adres='Çınarlık Mah. Atatürk Bulvarı No:128 Bulancak / GİRESUN', TelefonNumarasi='0454 316 24 88', "
             "EpostaAdresi='info@kfindik.com.tr', InternetAdresi='www.kfindik.com.tr' WHERE UreticiNo=1");
    const QStringList names = {"MEHMET ALİ KARAGÖZOĞLU", "AYŞE ÇİĞDEM ÖZTÜRK", "İSMAİL IŞIKLI", "ŞÜKRÜ GÜLDOĞAN",
                               "HATİCE ÜNAL", "OĞUZHAN ÇAKIR", "GÜLŞEN İNCE", "YUSUF ŞAHİN"};
    const QStringList places = {"Bulancak / GİRESUN", "Ünye / ORDU", "Tirebolu / GİRESUN", "Çarşamba / SAMSUN",
                                "Akçaabat / TRABZON", "Fatsa / ORDU"};
    // Names repeat every 8 rows, so from row 8 on the index is appended to keep each name
    // distinct, e.g. row 9 gives "AYŞE ÇİĞDEM ÖZTÜRK 9". Row 0 gets phone 05321000000 and balance
    // +5000. Row 1 gets -123461700, because every row whose index is not a multiple of 3 is
    // negative.
    for (int i = 0; i < 70; ++i)
        db->exec("INSERT INTO Musteriler (AdiSoyadi, TelefonNumarasi, FaturaAdresi, ToplamBorc) VALUES (?,?,?,?)",
                 {names[i % names.size()] + (i >= names.size() ? QString(" %1").arg(i) : QString()),
                  QString("0532%1").arg(1000000 + i * 7919, 7, 10, QChar('0')), places[i % places.size()],
                  (i % 3 ? -1 : 1) * (i * 123456700LL + 5000)});
    const QStringList kinds = {"FINDIK ALIMI", "Tahsilat", "Ödeme"};
    // The kind cycles through three values. Ödeme rows (i%3==2) put the amount in Borc. The others
    // put it in Alacak, negated for FINDIK ALIMI. For row 2 that is Borc 56910000 and Alacak 0.
    for (int i = 0; i < 55; ++i) {
        const QString kind = kinds[i % 3];
        const qint64 amount = 10000000 + i * 23455000LL;   // ten-thousandths
        db->exec("INSERT INTO cariHareketleri (Tarih, DetayliTarih, HareketTipi, islemTipi, Aciklama, Borc, Alacak, Bakiye, "
                 "MusteriAdi, MusteriNo) VALUES (?,?,?,?,?,?,?,?,?,?)",
                 {"2026-12-01 00:00:00", QString("2026-12-%1 14:3%2:0%3").arg(1 + i % 28, 2, 10, QChar('0')).arg(i % 10).arg(i % 10),
                  kind, i % 3 == 0 ? "FINDIK" : "NAKİT",
                  i % 3 == 0 ? QString("%1 nolu Hizmet.").arg(7000001 + i) : QString("Elden ödeme, makbuz no %1").arg(i),
                  i % 3 == 2 ? amount : 0, i % 3 == 2 ? 0 : (i % 3 ? amount : -amount),
                  -1234567500 + i * 10000000LL, "MEHMET ALİ KARAGÖZOĞLU", "1"});
        // Odd rows are collections and even rows are payments. Every fifth row carries the long
        // cancellation note, which the finance report has to fit.
        db->exec("INSERT INTO Finans (MusteriNo, Tarih, MusteriAdi, islemTipi, TahsilatMiktari, OdemeMiktari, Aciklama, bakiye) "
                 "VALUES (1, ?, 'MEHMET ALİ KARAGÖZOĞLU', ?, ?, ?, ?, ?)",
                 {QString("2026-11-%1 00:00:00").arg(1 + i % 28, 2, 10, QChar('0')), i % 2 ? "NAKİT" : "HAVALE/EFT",
                  i % 2 ? amount : 0, i % 2 ? 0 : amount,
                  i % 5 == 0 ? "01.12.2026 10:00:00 Tarihinde iptal edilmiştir. Yanlış müşteriye girilmiş ödeme kaydı" : "Fındık bedeli",
                  -987654000 + i * 3210000LL});
    }
    // Every fourth expense carries a long description, and the rest a short one.
    for (int i = 0; i < 45; ++i)
        db->exec("INSERT INTO MasrafGiderler (Tarih, Miktar, GiderAdi, GiderAciklamasi) VALUES (?,?,?,?)",
                 {QString("2026-10-%1 00:00:00").arg(1 + i % 30, 2, 10, QChar('0')), 1507500 + i * 12345000LL,
                  i % 2 ? "Elektrik faturası" : "Nakliye (kamyon kirası)",
                  i % 4 == 0 ? QString("Giresun deposundan Ordu fabrikasına iki kamyon fındık taşındı; şoför ücreti ve "
                                       "otoyol geçiş ücreti dahil, yükleme-boşaltma işçiliği ayrıca ödendi.")
                             : QString("Ekim ayı gideri")});
    // The single YEDEK_1 row holds its amount and balance as Turkish-formatted text. The
    // long-values rows overwrite Alan2, Alan5 and Alan8.
    db->exec("INSERT INTO YEDEK_1 (Alan1, Alan2, Alan3, Alan4, Alan5, Alan6, Alan7, Alan8, Alan9) VALUES "
             "('1532', 'MEHMET ALİ KARAGÖZOĞLU', '1', '12.12.2026 10:00:00', '125000,5', 'HAVALE/EFT', 'Kasım ödemesi', "
             "'-1250430,75', 'İNDİRİM : 250')");
    tx.commit();
}

} // namespace

class TestReceiptLayouts : public QObject {
    Q_OBJECT
private slots:
    void textsFitTheirCells_data();
    void textsFitTheirCells();
};

// One row per layout with ordinary values, plus the two receipts again with long values.
void TestReceiptLayouts::textsFitTheirCells_data() {
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("longValues");
    for (const char* name : {"frxUretimHizmetFormu", "frxTAHSILAT", "frxODEME", "frxReportMusteriler",
                             "frxCariHesapEkstresi", "frxCariFinans", "frxReportMASRAFGIDERLER"})
        QTest::newRow(name) << QString(name) << false;
    // a seven-digit total and a workplace with long addresses: texts shrink, nothing is cut
    QTest::newRow("frxUretimHizmetFormu long values") << QString("frxUretimHizmetFormu") << true;
    QTest::newRow("frxTAHSILAT long values") << QString("frxTAHSILAT") << true;
}

void TestReceiptLayouts::textsFitTheirCells() {
    QFETCH(QString, report);
    QFETCH(bool, longValues);
    TestEnv env;
    Database* db = env.db();
    fillData(db);
    // The longest producer contact details and eight-digit amounts, so texts have to shrink rather
    // than be cut off.
    if (longValues) {
        db->exec("UPDATE Ureticiler SET UreticiAdi='KARADENİZ FINDIK VE TARIM ÜRÜNLERİ TİC. LTD. ŞTİ.', "
                 "TelefonNumarasi='0454 316 24 88 - 0532 123 4567', "
                 "EpostaAdresi='muhasebe@karadenizfindikticaret.com.tr', InternetAdresi='www.karadenizfindikticaret.com.tr' "
                 "WHERE UreticiNo=1");
        db->exec("UPDATE YEDEK_1 SET Alan5='99999999,99', Alan8='-99999999,99', Alan2='MEHMET ALİ KARAGÖZOĞLU ÇAKIRTEPELİOĞLU'");
    }
    // Every dataset is opened before it is bound, including those the chosen layout does not read.
    Dataset profile(db, "Ureticiler"), yedek(db, "YEDEK_1"), customers(db, "Musteriler"),
        ledger(db, "cariHareketleri"), finance(db, "Finans"), expenses(db, "MasrafGiderler");
    for (Dataset* d : {&profile, &yedek, &customers, &ledger, &finance, &expenses}) d->open();
    QObject bufferOwner;
    PrintBuffer& tablo3 = *makeIntakePrintBuffer(&bufferOwner);
    IntakeReceiptTexts t;
    t.musteriAdi = "MEHMET ALİ KARAGÖZOĞLU";
    t.telefon = "05321234567";
    t.miktar = "1250,5";
    t.hizmetNo = "7000001";
    t.siparisNotu = "ÇUVALLAR İADE EDİLECEK, KURUTMA BEKLENİYOR";
    t.randiman = "48,25";
    t.tutar = longValues ? "1254580,25" : "187575,75";
    // Only with long values does the quantity go to the widest value, 99999,99.
    if (longValues) t.miktar = "99999,99";
    t.tarih = "12.12.2026 10:00:00";
    fillIntakeBuffer(&tablo3, t);

    using namespace ReceiptLayouts;
    Report r(report);
    // Any name not listed falls through to expensesList, which is where frxReportMASRAFGIDERLER
    // lands.
    if (report == "frxUretimHizmetFormu") r.setLayout(intakeReceipt());
    else if (report == "frxTAHSILAT") r.setLayout(collectionReceipt());
    else if (report == "frxODEME") r.setLayout(paymentReceipt());
    else if (report == "frxReportMusteriler") r.setLayout(customersList());
    else if (report == "frxCariHesapEkstresi") r.setLayout(accountStatement());
    else if (report == "frxCariFinans") r.setLayout(financeReport());
    else r.setLayout(expensesList());
    r.bindDataset(dsTablo3, &tablo3);
    r.bindDataset(dsProfile, &profile);
    r.bindDataset(dsYedek1, &yedek);
    r.bindDataset(dsCustomers, &customers);
    r.bindDataset(dsLedger, &ledger);
    FinanceReportRows financeRows(&finance, nullptr);   // as the main window binds it
    r.bindDataset(dsFinance, &financeRows);
    r.bindDataset(dsExpenses, &expenses);
    r.PrepareReport();
    const PreparedReport& p = r.prepared();
    QVERIFY(p.pageCount() >= 1);
    const QString out = qEnvironmentVariable("REPORT_SAMPLES_DIR");
    // Long rows get the suffix "-uzun", e.g. frxTAHSILAT-uzun.pdf, so they do not overwrite the
    // ordinary samples.
    if (!out.isEmpty()) ReportPainter::writePdf(p, QDir(out).filePath(report + (longValues ? "-uzun" : "") + ".pdf"));

    QStringList problems;
    for (int page = 0; page < p.pageCount(); ++page) {
        const auto texts = p.texts(page);
        QVector<Ink> inks;
        for (const auto& it : texts) {
            const Ink ink = inkOf(p, it);
            // Empty texts skip the fit check but are still appended to inks, so inks[i] stays
            // paired with texts[i] in the overlap loop below.
            if (!it.text.isEmpty() && !ink.fits)
                problems << QString("page %1 %2 '%3': %4").arg(page + 1).arg(p.styleOf(it).itemName, it.text, ink.why);
            inks << ink;
            // The paper check covers every item, empty ones included.
            if (it.rect.right() > p.pageWidth || it.rect.bottom() > p.pageHeight)
                problems << QString("%1 off the paper").arg(p.styleOf(it).itemName);
        }
        // Each pair is compared once and only within one page, so texts on different pages never
        // count as overlapping.
        for (int i = 0; i < texts.size(); ++i)
            for (int j = i + 1; j < texts.size(); ++j) {
                if (texts[i].text.isEmpty() || texts[j].text.isEmpty()) continue;
                if (inks[i].box.intersects(inks[j].box))
                    problems << QString("page %1: '%2' runs into '%3'").arg(page + 1).arg(texts[i].text, texts[j].text);
            }
    }
    const QString all = problems.join('\n');
    // The joined list names every misfit, overflow and overlap with its page.
    QVERIFY2(problems.isEmpty(), qPrintable(all));
}

QTEST_MAIN(TestReceiptLayouts)
#include "test_receiptlayouts.moc"
