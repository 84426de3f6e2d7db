/*
 * Checks ReportEngine::prepare, which turns a ReportLayout plus named row sources into a
 * PreparedReport of pages holding placed texts and styles, evaluated against a fixed time. Each
 * test builds its layout in code, fills MemoryRows, binds them with bind, and queries the result
 * by item name and page through textsOf, allTexts and styleOf. The tests cover placeholder
 * formatting, page breaks with headers, footers and summaries, repeated copies, pages per row, and
 * growing cells. They also cover shrink-to-fit text, document names, processor time on large
 * inputs, and the refusal of templates whose contents no cell can show.
 */
#include "MemoryRows.h"
#include "platform/Errors.h"
#include "platform/Clock.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportText.h"
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <ctime>
#include <QtTest>

namespace {

// Lower-cases each dataset name on insert, so a test can bind "T" or "t" while the layout names
// "T". The engine is expected to look names up in the same lower-case form.
ReportEngine::Datasets bind(std::initializer_list<std::pair<QString, RowSource*>> list) {
    ReportEngine::Datasets d;
    for (const auto& [name, rows] : list) d.insert(name.toLower(), rows);
    return d;
}

// A fixed time is passed to every prepare call, so date, time and now placeholders print the same
// text on each run.
const QDateTime kNow(QDate(2026, 12, 12), QTime(10, 5, 0));

// A list: title, column heading, one 6 mm row per record, a sum, a page number at the bottom.
ReportLayout listLayout(int titleHeight = 20) {
    // Margins are left at their defaults. The page arithmetic in the tests below assumes 10 mm on
    // each side.
    ReportLayout l;
    l.name = "liste";
    l.pageWidth = 210;
    l.pageHeight = 297;
    ReportBand t;
    t.type = BandType::Title;
    t.height = titleHeight;
    t.items << textCell("Baslik", 0, 0, 190, 10, "MÜŞTERİLER {T.Ad}", 14, true);
    ReportBand h;
    h.type = BandType::PageHeader;
    h.height = 7;
    h.items << textCell("BaslikAd", 0, 0, 100, 7, "Adı", 10, true) << textCell("BaslikTutar", 100, 0, 90, 7, "Tutar", 10, true);
    ReportBand d;
    d.type = BandType::MasterData;
    d.dataset = "T";
    d.height = 6;
    // {row} prints the running row number starting at 1, as the list test reads it back.
    d.items << textCell("No", 0, 0, 10, 6, "{row}") << textCell("Ad", 10, 0, 90, 6, "{T.Ad}")
            << textCell("Tutar", 100, 0, 90, 6, "{T.Tutar}");
    d.items.last().format = ValueFormat::Money;
    ReportBand s;
    s.type = BandType::Summary;
    s.height = 12;
    // Sums T.Tutar over every master row. The Summary band prints once, after the last row.
    s.items << textCell("Toplam", 100, 0, 90, 6, "{sum(T.Tutar)}");
    s.items.last().format = ValueFormat::Money;
    ReportBand f;
    f.type = BandType::PageFooter;
    f.height = 8;
    f.items << textCell("Sayfa", 0, 0, 190, 8, "Sayfa {page}");
    l.bands << f << s << d << h << t;   // band order in the list does not matter
    return l;
}

} // namespace

class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void placeholders_data();
    void placeholders();
    void listPagesCarryHeadingsAndSum();
    void summaryThatDoesNotFitStartsAPage();
    void footerShowsTheLastRowOfItsPage();
    void rowsOfOtherDatasetsAreTheirCurrentRow();
    void copiesAcrossPrintEveryItemAtEachOffset();
    void pagePerRow();
    void stretchingCellsGrowTheirRow();
    void grownCellPushesWhatIsBelowIt();
    void emptyMasterPrintsTitleAndFooter();
    void numberedFieldsPrintAsNamedOnes();
    void preparationIsLinearAndFast();
    void textsShrinkToFitTheirCells_data();
    void textsShrinkToFitTheirCells();
    void theDocumentNameIsFilledIn();
    void aLongTextCostsWhatItsCellShows();
    void templatesWithContentsNoCellCanShowAreRefused_data();
    void templatesWithContentsNoCellCanShowAreRefused();
};

void TestReportEngine::placeholders_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("format");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    const int general = int(ValueFormat::General), money = int(ValueFormat::Money);
    // Money uses dots for thousands and a comma for decimals with two places. It also reads text
    // such as "1250,5" as a number.
    QTest::newRow("money text") << "{T.V}" << money << QVariant("1250,5") << "1.250,50";
    QTest::newRow("money number") << "{T.V}" << money << QVariant(1234567.891) << "1.234.567,89";
    QTest::newRow("money negative") << "{T.V}" << money << QVariant(-1500.0) << "-1.500,00";
    QTest::newRow("money integer") << "{T.V}" << money << QVariant(qint64(7)) << "7,00";
    // Text that does not read as a number is printed as it is, even under Money.
    QTest::newRow("money keeps words") << "{T.V}" << money << QVariant("İNDİRİM : 50") << "İNDİRİM : 50";
    QTest::newRow("money keeps labels") << "TUTAR : {T.V}" << money << QVariant("12,5") << "TUTAR : 12,50";
    QTest::newRow("money empty") << "{T.V}" << money << QVariant() << "";
    QTest::newRow("plain number") << "{T.V}" << general << QVariant(12.5) << "12,5";
    QTest::newRow("date-time") << "{T.V}" << general << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))
                               << "02.01.2026 03:04:05";
    QTest::newRow("date format") << "{T.V}" << int(ValueFormat::Date)
                                 << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))) << "02.01.2026";
    QTest::newRow("now") << "{date} {time} / {now}" << general << QVariant() << "12.12.2026 10:05 / 12.12.2026 10:05:00";
    // Doubled braces print one literal brace each, so {{T.V}} is not evaluated.
    QTest::newRow("braces") << "{{T.V}} }}" << general << QVariant("x") << "{T.V} }";
    // A malformed or unclosed expression is printed literally rather than refused.
    QTest::newRow("not an expression") << "a {T.V + } b" << general << QVariant("x") << "a {T.V + } b";
    QTest::newRow("unclosed") << "a {T.V" << general << QVariant("x") << "a {T.V";
    // An unbound dataset or an unknown field prints nothing. A sum over an unknown field is 0,
    // shown as 0,00 under Money.
    QTest::newRow("unbound dataset") << "[{X.V}]" << general << QVariant("x") << "[]";
    QTest::newRow("unknown field") << "[{T.Yok}] [{sum(T.Yok)}]" << money << QVariant("1") << "[] [0,00]";
    // Dataset and field names match regardless of case.
    QTest::newRow("field name case") << "{t.v}" << general << QVariant("Ğ") << "Ğ";
    // Traced: 10 - 2,5 + 10 = 17,5, printed as 17,50 under Money. The comma is the decimal mark
    // inside expressions too.
    QTest::newRow("arithmetic") << "{T.V - 2,5 + T.V}" << money << QVariant("10") << "17,50";
    QTest::newRow("turkish text") << "{T.V}" << general << QVariant("IŞIK İĞNE ÇÖŞ") << "IŞIK İĞNE ÇÖŞ";
}

void TestReportEngine::placeholders() {
    QFETCH(QString, text);
    QFETCH(int, format);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);

    // Each case prepares a one-item master band over a single-row dataset, so exactly one text
    // comes out.
    MemoryRows rows({"V"});
    rows.add({value});
    ReportLayout l;
    ReportBand d;
    d.type = BandType::MasterData;
    d.dataset = "T";
    d.items << textCell("c", 0, 0, 50, 5, text);
    d.items[0].format = ValueFormat(format);
    l.bands << d;
    const PreparedReport r = ReportEngine::prepare(l, bind({{"T", &rows}}), kNow);
    QCOMPARE(r.textsOf("c").size(), 1);
    QCOMPARE(r.textsOf("c").first().text, expected);
}

void TestReportEngine::listPagesCarryHeadingsAndSum() {
    MemoryRows rows({"Ad", "Tutar"});
    double total = 0;
    // There are 100 rows with amounts i,25. Their total is 0 + 1 + ... + 99 = 4950, plus 100 ×
    // 0,25 = 25, giving 4975.
    for (int i = 0; i < 100; ++i) {
        rows.add({QString("Müşteri %1").arg(i + 1), QString::number(i) + ",25"});
        total += i + 0.25;
    }
    const ReportLayout l = listLayout();
    const PreparedReport r = ReportEngine::prepare(l, bind({{"t", &rows}}), kNow);

    // page 1: 297 - 20 margins - 8 footer - 20 title - 7 heading = 242 mm -> 40 rows; then 43 per page
    QCOMPARE(r.pageCount(), 3);
    QCOMPARE(r.textsOf("No", 0).size(), 40);
    // Later pages have no title: 297 - 20 - 8 - 7 = 262 mm, room for 43 six-millimetre rows. The
    // remaining 100 - 40 - 43 = 17 rows go on page 3.
    QCOMPARE(r.textsOf("No", 1).size(), 43);
    QCOMPARE(r.textsOf("No", 2).size(), 17);
    QCOMPARE(r.textsOf("Baslik").size(), 1);
    QCOMPARE(r.textsOf("Baslik").first().text, QString("MÜŞTERİLER Müşteri 1"));   // master's first row in the title

    // The top of the footer is the page height less the 10 mm bottom margin and the 8 mm footer
    // band, which is 279 mm.
    const double footerTop = 297 - 10 - 8;
    int expectedRow = 1;
    for (int p = 0; p < r.pageCount(); ++p) {
        // headings on every page, at the top of the body
        const auto heads = r.textsOf("BaslikAd", p);
        QCOMPARE(heads.size(), 1);
        // Page 1 headings sit under the 10 mm margin and the 20 mm title, at 30 mm. Later pages
        // start at the margin.
        QCOMPARE(heads.first().rect.top(), p == 0 ? 30.0 : 10.0);
        QCOMPARE(r.textsOf("Sayfa", p).first().text, QString("Sayfa %1").arg(p + 1));
        QCOMPARE(r.textsOf("Sayfa", p).first().rect.top(), footerTop);
        double lastBottom = heads.first().rect.bottom();
        for (const auto& it : r.textsOf("No", p)) {
            QCOMPARE(it.text, QString::number(expectedRow++));
            QVERIFY(it.rect.top() >= lastBottom - 1e-9);   // rows follow one another, never overlap
            lastBottom = it.rect.bottom();
            QVERIFY(it.rect.bottom() <= footerTop + 1e-9);
        }
    }
    QCOMPARE(expectedRow, 101);
    QCOMPARE(r.textsOf("Tutar", 2).last().text, QString("99,25"));
    // the sum after the last row, on the last page
    QCOMPARE(r.textsOf("Toplam").size(), 1);
    QCOMPARE(r.textsOf("Toplam", 2).size(), 1);
    QCOMPARE(r.textsOf("Toplam").first().text, QString("4.975,00"));
    QCOMPARE(total, 4975.0);
    // The sum lies below the last amount on page 3.
    QVERIFY(r.textsOf("Toplam").first().rect.top() >= r.textsOf("Tutar", 2).last().rect.bottom() - 1e-9);
}

void TestReportEngine::summaryThatDoesNotFitStartsAPage() {
    MemoryRows rows({"Ad", "Tutar"});
    for (int i = 0; i < 40; ++i) rows.add({"x", "1"});   // fills page 1 exactly (242 mm)
    const PreparedReport r = ReportEngine::prepare(listLayout(), bind({{"T", &rows}}), kNow);
    // Below 40 rows the 12 mm summary no longer fits. It moves to a second page holding only the
    // heading and the sum, placed at 10 mm margin + 7 mm heading = 17 mm.
    QCOMPARE(r.pageCount(), 2);
    QCOMPARE(r.textsOf("No", 0).size(), 40);
    QCOMPARE(r.textsOf("Toplam", 1).size(), 1);
    QCOMPARE(r.textsOf("Toplam", 1).first().text, QString("40,00"));
    QCOMPARE(r.textsOf("BaslikAd", 1).size(), 1);   // the new page has its headings too
    QCOMPARE(r.textsOf("Toplam", 1).first().rect.top(), 17.0);
}

void TestReportEngine::footerShowsTheLastRowOfItsPage() {
    MemoryRows rows({"Ad", "Tutar"});
    for (int i = 0; i < 50; ++i) rows.add({QString("A%1").arg(i + 1), "1"});
    ReportLayout l = listLayout();
    // Footer placeholders use the last master row printed on that page. Rows 1 to 40 fill page 1,
    // so its footer shows A40, and page 2 ends at A50.
    l.band(BandType::PageFooter)->items[0].text = "Sayfa {page} son: {T.Ad}";
    const PreparedReport r = ReportEngine::prepare(l, bind({{"T", &rows}}), kNow);
    QCOMPARE(r.pageCount(), 2);
    QCOMPARE(r.textsOf("Sayfa", 0).first().text, QString("Sayfa 1 son: A40"));
    QCOMPARE(r.textsOf("Sayfa", 1).first().text, QString("Sayfa 2 son: A50"));
}

void TestReportEngine::rowsOfOtherDatasetsAreTheirCurrentRow() {
    MemoryRows master({"Ad"});
    master.add({"a"});
    master.add({"b"});
    MemoryRows profile({"UreticiAdi"});
    profile.add({"BİRİNCİ"});
    profile.add({"İKİNCİ"});
    ReportLayout l;
    ReportBand t;
    t.type = BandType::Title;
    t.height = 10;
    t.items << textCell("p", 0, 0, 50, 5, "{P.UreticiAdi}");
    ReportBand d;
    d.type = BandType::MasterData;
    d.dataset = "M";
    d.height = 5;
    d.items << textCell("r", 0, 0, 50, 5, "{M.Ad}/{P.UreticiAdi}");
    // Only M drives the master band. P is read at its current row in every band, title included,
    // and preparing must leave that cursor where it was.
    l.bands << t << d;

    // no current row: the first
    PreparedReport r = ReportEngine::prepare(l, bind({{"M", &master}, {"P", &profile}}), kNow);
    QCOMPARE(r.allTexts(), QStringList({"BİRİNCİ", "a/BİRİNCİ", "b/BİRİNCİ"}));
    profile.setCurrentRow(1);
    r = ReportEngine::prepare(l, bind({{"M", &master}, {"P", &profile}}), kNow);
    QCOMPARE(r.allTexts(), QStringList({"İKİNCİ", "a/İKİNCİ", "b/İKİNCİ"}));
    QCOMPARE(profile.currentRow(), 1);   // preparing moves no cursor
}

void TestReportEngine::copiesAcrossPrintEveryItemAtEachOffset() {
    MemoryRows rows({"No"});
    rows.add({"7000001"});
    ReportLayout l;
    l.marginLeft = 5;
    l.copyOffsets = {0, 105};
    ReportBand d;
    d.type = BandType::MasterData;
    d.dataset = "T";
    d.height = 20;
    d.items << textCell("no", 72, 16, 22.6, 6, "{T.No}", 16, true, HAlign::Right, true);
    ReportBand f;
    f.type = BandType::PageFooter;
    f.height = 10;
    f.items << lineItem("rule", 0, 1, 95, 1);
    l.bands << d << f;
    // The two copies are 105 mm apart. The cell at x 72 is shifted by the 5 mm left margin to 77,
    // and again by 105 to 182; y 16 plus the default 10 mm top margin gives 26. Both copies share
    // one style, and the footer rule is printed once per copy, hence two lines on the page.
    const PreparedReport r = ReportEngine::prepare(l, bind({{"T", &rows}}), kNow);
    const auto nos = r.textsOf("no");
    QCOMPARE(nos.size(), 2);
    QCOMPARE(nos[0].text, QString("7000001"));
    QCOMPARE(nos[1].text, QString("7000001"));
    QCOMPARE(nos[0].rect, QRectF(77, 26, 22.6, 6));
    QCOMPARE(nos[1].rect, QRectF(182, 26, 22.6, 6));
    QCOMPARE(nos[0].style, nos[1].style);
    int lines = 0;
    for (const auto& it : r.pages[0].items)
        if (it.kind == ItemKind::Line) ++lines;
    QCOMPARE(lines, 2);
}

void TestReportEngine::pagePerRow() {
    MemoryRows rows({"No"});
    for (int i = 1; i <= 3; ++i) rows.add({QString::number(i)});
    ReportLayout l;
    ReportBand d;
    d.type = BandType::MasterData;
    d.dataset = "T";
    d.height = 20;
    d.pagePerRow = true;
    d.items << textCell("no", 0, 0, 20, 6, "{T.No}");
    ReportBand f;
    f.type = BandType::PageFooter;
    f.height = 10;
    f.items << textCell("alt", 0, 0, 20, 6, "{T.No}");
    l.bands << d << f;
    // pagePerRow starts a new page for each row, and each page's footer shows that page's row, so
    // every page reads its number twice.
    const PreparedReport r = ReportEngine::prepare(l, bind({{"T", &rows}}), kNow);
    QCOMPARE(r.pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        QCOMPARE(r.allTexts(p), QStringList({QString::number(p + 1), QString::number(p + 1)}));
    }
}

void TestReportEngine::stretchingCellsGrowTheirRow() {
    MemoryRows rows({"Ad", "Not"});
    rows.add({"kısa", "tek"});
    rows.add({"uzun", QString("çok uzun bir gider notu ").repeated(12)});
    rows.add({"son", "tek"});
    ReportLayout l;
    ReportBand d;
    d.type = BandType::MasterData;
    d.dataset = "T";
    d.height = 4.5;
    ReportItem a = textCell("ad", 0, 0, 30, 4.5, "{T.Ad}", 7, false, HAlign::Left, true);
    ReportItem n = textCell("not", 30, 0, 40, 4.5, "{T.Not}", 7, false, HAlign::Left, true);
    // stretch lets a cell grow to hold its text. fillBand makes a cell take the full height of its
    // grown row, so the short ad cell matches the tall not cell.
    a.stretch = n.stretch = true;
    a.fillBand = n.fillBand = true;
    d.items << a << n;
    l.bands << d;
    const PreparedReport r = ReportEngine::prepare(l, bind({{"T", &rows}}), kNow);
    const auto ad = r.textsOf("ad");
    const auto nt = r.textsOf("not");
    // Row 0 holds one short word and keeps the 4.5 mm band height.
    QCOMPARE(ad[0].rect.height(), 4.5);
    QVERIFY(nt[1].rect.height() > 3 * 4.5);            // several lines of 7 pt
    QCOMPARE(ad[1].rect.height(), nt[1].rect.height());  // the short cell grows to the tallest
    QCOMPARE(ad[2].rect.top(), nt[1].rect.bottom());     // the next row starts below
    // the grown cell holds its text: what the text needs fits in it
    const double need = ReportEngine::textHeight(r.styleOf(nt[1]), nt[1].rect.width(), nt[1].text);
    QVERIFY2(need <= nt[1].rect.height() + 1e-9, qPrintable(QString("%1 > %2").arg(need).arg(nt[1].rect.height())));
    // a text of one line keeps the cell's own height
    QCOMPARE(ReportEngine::grownHeight(r.styleOf(nt[0]), QSizeF(40, 4.5), "tek"), 4.5);
}

void TestReportEngine::grownCellPushesWhatIsBelowIt() {
    MemoryRows profile({"Ad"});
    profile.add({"KARADENİZ FINDIK TİCARET LİMİTED ŞİRKETİ GİRESUN ŞUBESİ"});
    ReportLayout l;
    l.marginTop = 5;
    ReportBand t;
    t.type = BandType::Title;
    t.height = 26;
    ReportItem name = textCell("ad", 0, 0, 73.5, 15, "{P.Ad}", 21, false, HAlign::Center);
    // The long name at 21 pt needs more than the 15 mm cell, so it grows downward.
    name.stretch = true;
    t.items << name << textCell("baslik", 0, 15, 73.5, 5, "DEKONT") << textCell("yan", 80, 15, 20, 5, "YAN");
    ReportBand d;
    d.type = BandType::MasterData;
    d.dataset = "P";
    d.height = 5;
    d.items << textCell("satir", 0, 0, 50, 5, "satır");
    l.bands << t << d;
    const PreparedReport r = ReportEngine::prepare(l, bind({{"P", &profile}}), kNow);
    const PreparedItem grown = r.textsOf("ad").first();
    // growth is how much taller than 15 mm the name became. baslik lies straight below it and
    // moves down by that much. yan, at x 80, lies beside the name, which ends at 73.5, so it keeps
    // 5 + 15 = 20.
    const double growth = grown.rect.height() - 15;
    QVERIFY(growth > 8);   // at least one more line of 21 pt
    QCOMPARE(r.textsOf("baslik").first().rect.top(), 5 + 15 + growth);   // below it: moved down
    QCOMPARE(r.textsOf("yan").first().rect.top(), 20.0);                  // beside it: stays
    QCOMPARE(r.textsOf("satir").first().rect.top(), 5 + 26 + growth);     // the band grew as much
}

// Rows that give numbers for some of their fields are read by number for those (every cell of
// every row), by name for the rest, and print the same pages as rows read by name only.
void TestReportEngine::numberedFieldsPrintAsNamedOnes() {
    // A row source that answers fieldKey with the field's index in m_numbered, compared without
    // case, or -1 for fields left to be read by name. valueAtKey counts each keyed read in keyed
    // and then reads the same value by name, so its values equal the named source's.
    class NumberedRows : public MemoryRows {
    public:
        NumberedRows(QStringList numbered) : MemoryRows({"Ad", "Tutar"}), m_numbered(std::move(numbered)) {}
        int keyed = 0;
        int fieldKey(const QString& field) override {
            for (int i = 0; i < m_numbered.size(); ++i)
                if (m_numbered[i].compare(field, Qt::CaseInsensitive) == 0) return i;
            return -1;
        }
        QVariant valueAtKey(int row, int key) override {
            ++keyed;
            return MemoryRows::valueAt(row, m_numbered[key]);
        }
    private:
        QStringList m_numbered;
    };
    // the list without its summary (a sum over all the rows is the source's own answer), with
    // the last name and a running sum at the foot of each page
    ReportLayout l = listLayout();
    // Removing the Summary band leaves the running sum in the footer as the only sum.
    l.bands.removeIf([](const ReportBand& b) { return b.type == BandType::Summary; });
    l.band(BandType::PageFooter)->items[0].text = "Sayfa {page} son: {t.ad} ara toplam {sum(T.Tutar)}";
    MemoryRows named({"Ad", "Tutar"});
    // both numbers every field and one numbers only Tutar. All three sources get the same 100
    // rows.
    NumberedRows both({"tutar", "AD"}), one({"Tutar"});
    for (MemoryRows* rows : {&named, static_cast<MemoryRows*>(&both), static_cast<MemoryRows*>(&one)})
        for (int i = 0; i < 100; ++i) rows->add({QString("Müşteri %1").arg(i + 1), QString::number(i) + ",25"});
    // Pages from the name-only source are the reference that both numbered sources must equal.
    const PreparedReport expected = ReportEngine::prepare(l, bind({{"T", &named}}), kNow);
    QVERIFY(expected.textsOf("Sayfa", 2).first().text.startsWith("Sayfa 3 son: Müşteri 100 ara toplam 4975"));
    QVERIFY(ReportEngine::prepare(l, bind({{"T", &both}}), kNow) == expected);
    QVERIFY(both.keyed >= 2 * 100);
    // With every field numbered, every read counted by reads() comes through valueAtKey.
    QCOMPARE(both.reads() - both.keyed, 0);
    QVERIFY(ReportEngine::prepare(l, bind({{"T", &one}}), kNow) == expected);
    QVERIFY(one.keyed >= 2 * 100);                  // each row's amount and the running sum
    QVERIFY(one.reads() - one.keyed >= 100);        // the names by name
}

void TestReportEngine::emptyMasterPrintsTitleAndFooter() {
    MemoryRows rows({"Ad", "Tutar"});
    const PreparedReport r = ReportEngine::prepare(listLayout(), bind({{"T", &rows}}), kNow);
    // With no rows the report still has one page. The title's {T.Ad} prints empty, no data rows
    // appear, and the sum is 0,00.
    QCOMPARE(r.pageCount(), 1);
    QCOMPARE(r.textsOf("Baslik").first().text, QString("MÜŞTERİLER "));
    QCOMPARE(r.textsOf("No").size(), 0);
    QCOMPARE(r.textsOf("Toplam").first().text, QString("0,00"));
    QCOMPARE(r.textsOf("Sayfa").first().text, QString("Sayfa 1"));
}

void TestReportEngine::preparationIsLinearAndFast() {
    // the customers list over 50,000 customers must be ready within 2 s; the engine's own
    // share has to be a small part of that
    MemoryRows rows({"Ad", "Tutar"});
    // Amounts run from -500.5 up to 498.5, so negative values are formatted too.
    for (int i = 0; i < 50000; ++i) rows.add({QString("Müşteri %1").arg(i), double(i % 1000) - 500.5});
    // processor time, not wall time: other programs on a busy machine must not fail it
    const std::clock_t start = std::clock();
    const PreparedReport r = ReportEngine::prepare(listLayout(), bind({{"T", &rows}}), kNow);
    const qint64 ms = qint64(std::clock() - start) * 1000 / CLOCKS_PER_SEC;
    qInfo("prepared %d pages in %lld ms of processor time", r.pageCount(), ms);
    QVERIFY2(ms < 1000, qPrintable(QString("%1 ms").arg(ms)));
    QCOMPARE(r.textsOf("No").size(), 50000);
    QCOMPARE(rows.reads(), 50000 * 3 + 1);   // each row's fields read once per cell, plus the title
}

// A text too long for its cell is printed smaller, never cut: every letter inside the cell, and
// less than half a point below the largest size that fits; a text that fits keeps its size.
void TestReportEngine::textsShrinkToFitTheirCells_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("wraps");
    QTest::addColumn<bool>("shrinks");
    QTest::newRow("money that fits") << "87.500,00" << 18.6 << 5.6 << false << false;
    QTest::newRow("receipt total") << "1.254.580,25" << 18.6 << 5.6 << false << true;
    QTest::newRow("e-mail") << "muhasebe@karadenizfindikticaret.com.tr" << 38.6 << 4.4 << false << true;
    QTest::newRow("wrapping cell too low for two lines") << "www.karadenizfindikticaret.com.tr" << 38.6 << 4.4 << true << true;
    QTest::newRow("wrapping cell with room for the lines") << "Çınarlık Mah. Atatürk Bulvarı No:128 Bulancak / GİRESUN" << 56.4 << 13.3 << true << false;
    QTest::newRow("too many lines") << "Çınarlık Mah. Atatürk Bulvarı No:128 Fındıkçılar Sitesi B Blok Kat 3 Daire 12 Bulancak / GİRESUN" << 56.4 << 9.0 << true << true;
    QTest::newRow("line breaks") << "Tahsilat\n(Alınan Borç)\nTutar" << 25.0 << 9.0 << false << true;
    QTest::newRow("a paragraph fitted far below its size") << QString("Fındık alım fişi açıklaması, ").repeated(30) << 80.0 << 30.0 << true << true;
}

void TestReportEngine::textsShrinkToFitTheirCells() {
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, wraps);
    QFETCH(bool, shrinks);
    ReportLayout l;
    ReportBand t;
    t.type = BandType::Title;
    t.height = 20;
    // Each cell starts at 10 pt bold. yan sits right after it at x = width, so shrinking one cell
    // must leave its neighbour alone.
    ReportItem cell = textCell("hucre", 0, 0, width, height, text, 10, true);
    cell.wordWrap = wraps;
    cell.frame = ReportFrame::box();
    t.items << cell << textCell("yan", width, 0, 20, height, "sabit", 10, true);
    l.bands << t;
    // No datasets are bound, so the text prints literally.
    const PreparedReport r = ReportEngine::prepare(l, {}, kNow);
    const PreparedItem it = r.textsOf("hucre").first();
    QCOMPARE(it.text, text);
    QCOMPARE(it.rect, QRectF(10, 10, width, height));   // the cell keeps its place and size
    // Shrinking is carried in the prepared style's point size, which must not go below
    // kSmallestPointSize.
    const double size = r.styleOf(it).font.pointSizeF();
    QCOMPARE(size < 10, shrinks);
    QVERIFY(size >= ReportText::kSmallestPointSize);
    // inkBox measures where the letters actually land. The 0.05 mm allowance on each side absorbs
    // rounding.
    const QRectF ink = ReportText::inkBox(r.styleOf(it), it.rect, it.text);
    QVERIFY2(it.rect.adjusted(-0.05, -0.05, 0.05, 0.05).contains(ink),
             qPrintable(QString("ink %1 x %2 in %3 x %4 at %5 pt").arg(ink.width()).arg(ink.height()).arg(width).arg(height).arg(size)));
    if (shrinks) {
        // no smaller than needed: half a point more would not fit
        PreparedStyle bigger = r.styleOf(it);
        bigger.font.setPointSizeF(size + 0.5);
        QVERIFY(ReportText::fittingPointSize(bigger, it.rect.size(), text) > 0);
    }
    // the neighbour is not touched
    QCOMPARE(r.styleOf(r.textsOf("yan").first()).font.pointSizeF(), 10.0);
}

// The name the operator sees for a document (print job, PDF file): the layout's document name
// with its placeholders filled in from the rows printed.
void TestReportEngine::theDocumentNameIsFilledIn() {
    MemoryRows rows({"No", "Ad"});
    rows.add({QString("7000004"), QString("ALİ VELİ")});
    ReportLayout l = listLayout();
    // Band 2 is the master band, given listLayout's list order of footer, summary, data, header
    // and title.
    l.bands[2].items << textCell("Fis", 0, 0, 10, 6, "{T.No}");
    l.documentName = "Fiş {T.No} {T.Ad} {date}";
    const PreparedReport r = ReportEngine::prepare(l, bind({{"T", &rows}}), kNow);
    QCOMPARE(r.documentName, QString("Fiş 7000004 ALİ VELİ 12.12.2026"));
    QCOMPARE(documentFileName(r, ".pdf"), QString("Fiş 7000004 ALİ VELİ 12.12.2026.pdf"));
    PreparedReport slashes = r;
    slashes.documentName = "Ekstre A/B: \"C\"";
    // Characters such as /, : and " each become - in the file name.
    QCOMPARE(documentFileName(slashes, ".pdf"), QString("Ekstre A-B- -C-.pdf"));
    slashes.documentName.clear();
    // An empty document name falls back to "Rapor".
    QCOMPARE(documentName(slashes), QString("Rapor"));
    // a template written before document names keeps the built-in one
    QTemporaryDir dir;
    ReportLayout old = l;
    old.documentName.clear();
    QFile f(dir.filePath("eski.fr3"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(old.toFileBytes());
    f.close();
    Report report("frxUretimHizmetFormu");
    report.setLayout(l);
    // Loading a template saved without a document name keeps the name already on the Report's
    // layout instead of clearing it.
    QVERIFY(report.LoadFromFile(dir.filePath("eski.fr3")));
    QCOMPARE(report.layout().documentName, l.documentName);
    QCOMPARE(ReportLayout::fromFileBytes(l.toFileBytes()).documentName, l.documentName);
}

// A shrink-to-fit cell holding far more text than it can show (a template from another desk, a
// damaged file): fitted in well under a second, at the smallest size, never laid out for seconds.
void TestReportEngine::aLongTextCostsWhatItsCellShows() {
    ReportLayout l;
    ReportBand t;
    t.type = BandType::Title;
    t.height = 100;
    QString text;
    while (text.size() < 50000) text += "Çiğdem Işık fındık randıman İŞÇİ ";
    ReportItem cell = textCell("uzun", 0, 0, 120, 80, text, 48);
    t.items << cell;
    l.bands << t;
    const std::clock_t start = std::clock();
    const PreparedReport r = ReportEngine::prepare(l, {}, kNow);
    (void)ReportPainter::renderPage(r, 0, 150);
    const qint64 ms = qint64(std::clock() - start) * 1000 / CLOCKS_PER_SEC;
    QVERIFY2(ms < 1000, qPrintable(QString("%1 ms of processor time").arg(ms)));
    QCOMPARE(r.styleOf(r.textsOf("uzun").first()).font.pointSizeF(), ReportText::kSmallestPointSize);
    // a text as long as a template may hold is read back
    l.bands[0].items[0].text = QString(100000, QChar('a'));
    QCOMPARE(ReportLayout::fromFileBytes(l.toFileBytes()).bands[0].items[0].text.size(), 100000);
}

// What no cell can show is refused when the template is read, with the item's name.
void TestReportEngine::templatesWithContentsNoCellCanShowAreRefused_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    // Builds a template file with one Title band whose single item is given as raw JSON. The item
    // is written as given, without passing through ReportItem.
    const auto withItem = [](const QJsonObject& item) {
        ReportLayout l;
        ReportBand b;
        b.type = BandType::Title;
        l.bands << b;
        QJsonObject json = l.toJson();
        QJsonArray bands = json["bands"].toArray();
        QJsonObject band = bands[0].toObject();
        band["items"] = QJsonArray{item};
        bands[0] = band;
        json["bands"] = bands;
        return QJsonDocument(json).toJson();
    };
    QImage big(6000, 5000, QImage::Format_Mono);   // 30 million pixels, a few kilobytes as PNG
    big.fill(0);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    QVERIFY(big.save(&buf, "PNG"));
    // 6000 × 5000 is 30 million pixels, over the 25 million limit named in the message.
    QTest::newRow("picture") << withItem(QJsonObject{{"kind", "picture"}, {"name", "Logo"},
                                                     {"picture", QString::fromLatin1(png.toBase64())}})
                             << "Rapor şablonu kullanılamaz: 'Logo' resmi çok büyük (6000 × 5000 piksel; bir resim en çok 25 milyon piksel olabilir).";
    // 100,001 characters, one over the 100,000 a template may hold.
    QTest::newRow("text") << withItem(QJsonObject{{"kind", "text"}, {"name", "Aciklama"}, {"text", QString(100001, QChar('a'))}})
                          << "Rapor şablonu kullanılamaz: 'Aciklama' öğesinin metni çok uzun (100001 karakter; bir öğede en çok 100.000 karakter olabilir).";
}

void TestReportEngine::templatesWithContentsNoCellCanShowAreRefused() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    // Reading must throw AppError, and returning at all fails the test. The error text must name
    // the item and its size.
    try {
        (void)ReportLayout::fromFileBytes(file);
        QFAIL("the template was read");
    } catch (const AppError& e) {
        QCOMPARE(e.text(), message);
    }
}

QTEST_MAIN(TestReportEngine)
#include "test_reportengine.moc"
