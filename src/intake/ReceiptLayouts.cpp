/*
 * Builds the program's printed layouts as plain data: each public function returns a ReportLayout
 * whose bands hold items placed in millimetres from the band's top-left corner. Items show text
 * with placeholders such as {dataset.field}, {date}, {time} and {page}, which the report engine
 * fills at print time. The Cell builder, band, field and a4 helpers give every layout the same way
 * of writing items. listHead, heading and pageNumberFooter give the A4 lists a common look.
 * ledgerReport is shared by the account statement and the finance report, and cashReceipt by the
 * collection and payment receipts. The intake receipt carries a logo that workplaceLogo paints
 * when the layout is built.
 */
#include "intake/ReceiptLayouts.h"
#include <QPainter>
#include <algorithm>
#include <QPainterPath>

namespace ReceiptLayouts {

namespace {

// Fill and text colours shared by the layouts: grey and light back the A4 list heads, light grey
// the column headings, silver the intake receipt's title bar, and maroon and red the labels and
// values picked out in colour.
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kLight(0xEE, 0xEE, 0xEE);
const QColor kLightGrey(0xD3, 0xD3, 0xD3);
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

// A text cell written in one line: Cell("name", x, y, w, h, "text").pt(10).bold().center()...
struct Cell {
    // The item being built. Each setter changes it and returns the Cell so that calls chain, and
    // the conversion below hands a copy of it to a band.
    ReportItem it;
    // Starts from textCell's item, so a Cell given no setters is a plain text cell with textCell's
    // defaults.
    Cell(const QString& name, double x, double y, double w, double h, const QString& text) {
        it = textCell(name, x, y, w, h, text);
    }
    Cell& pt(double size) { it.fontSize = size; return *this; }
    Cell& bold() { it.bold = true; return *this; }
    Cell& center() { it.hAlign = HAlign::Center; return *this; }
    Cell& right() { it.hAlign = HAlign::Right; return *this; }
    Cell& top() { it.vAlign = VAlign::Top; return *this; }
    Cell& framed() { it.frame = ReportFrame::box(); return *this; }
    Cell& fill(const QColor& c) { it.fill = c; return *this; }
    Cell& color(const QColor& c) { it.textColor = c; return *this; }
    Cell& money() { it.format = ValueFormat::Money; return *this; }
    Cell& format(ValueFormat f) { it.format = f; return *this; }
    // Clears wordWrap. producerStatement turns it back on for its headings after chaining this.
    Cell& oneLine() { it.wordWrap = false; return *this; }
    Cell& stretch() { it.stretch = true; return *this; }
    Cell& fillBand() { it.fillBand = true; return *this; }
    // The implicit conversion lets a chained Cell go straight into a band's items with <<.
    operator ReportItem() const { return it; }
};

// The dataset is left empty for bands bound to no data, such as titles, headers and footers.
ReportBand band(BandType type, double height, const QString& dataset = QString()) {
    ReportBand b;
    b.type = type;
    b.height = height;
    b.dataset = dataset;
    return b;
}

// Builds the placeholder the engine replaces with a row's value: field("X", "Alan1") gives
// "{X.Alan1}".
QString field(const QString& dataset, const QString& name) {
    return QStringLiteral("{") + dataset + QStringLiteral(".") + name + QStringLiteral("}");
}

// Placeholder for a field of the workplace profile dataset, such as its name or phone number.
QString profile(const QString& name) { return field(dsProfile, name); }

// Portrait A4 in millimetres with 10 mm margins, which leaves 190 mm of printable width. That is
// why the A4 lists spread their cells over 0 to 190. producerStatement swaps the page sides
// afterwards to get landscape.
ReportLayout a4(const QString& name) {
    ReportLayout l;
    l.name = name;
    l.pageWidth = 210;
    l.pageHeight = 297;
    l.marginLeft = l.marginTop = l.marginRight = l.marginBottom = 10;
    return l;
}

// The head of the A4 lists: workplace name on grey with the print date and time in white at
// its left, then the report's title on a light fill.
void listHead(ReportBand& title, const QString& heading, double headingHeight, double headingSize) {
    // The date and time cells lie inside the 13 mm grey bar at its left (from y 1 to 12), in white
    // so they read on the grey. The title begins at y 13, where the bar ends, so the caller's band
    // must be at least 13 + headingHeight tall.
    title.items << Cell("UreticiAdi", 0, 0, 190, 13, profile("UreticiAdi")).pt(22).bold().center().fill(kGrey)
                << Cell("BaskiTarihi", 1, 1, 34, 5.5, "{date}").pt(9).color(Qt::white).oneLine()
                << Cell("BaskiSaati", 1, 6.5, 34, 5.5, "{time}").pt(9).color(Qt::white).oneLine()
                << Cell("Baslik", 0, 13, 190, headingHeight, heading).pt(headingSize).center().fill(kLight);
}

ReportItem heading(const QString& name, double x, double w, double h, const QString& text) {
    // Column title of the A4 lists: always at the top of its band, framed, bold and centred on
    // light grey, on one line.
    return Cell(name, x, 0, w, h, text).pt(10).bold().center().framed().fill(kLightGrey).oneLine();
}

ReportBand pageNumberFooter() {
    // An 8 mm footer with the page number centred across the 190 mm printable width.
    ReportBand f = band(BandType::PageFooter, 8);
    f.items << Cell("SayfaNo", 0, 2, 190, 6, "{page}").pt(9).center();
    return f;
}

// Statement and finance report: name head, customer line, money columns, sums.
struct Column {
    // Where a column sits (x and width in mm), its heading text and the dataset field its data
    // cell reads. pt, align and format have defaults, so most columns list only the first five
    // values.
    QString name;
    double x, w;
    QString heading;
    QString field;
    double pt = 8;
    HAlign align = HAlign::Left;
    ValueFormat format = ValueFormat::General;
};

ReportLayout ledgerReport(const QString& name, const QString& title, double titleHeight, double titleSize,
                          const QString& customerText, const QString& dataset, double rowHeight,
                          const QVector<Column>& textColumns, const QVector<Column>& moneyColumns,
                          const QStringList& sums) {
    // The title band holds the 13 mm name bar, the title and 9 mm more for the customer line. With
    // titleHeight 14 the band is 36 mm tall and the customer line sits at y 28.5, just under the
    // title.
    ReportLayout l = a4(name);
    ReportBand t = band(BandType::Title, 13 + titleHeight + 9);
    listHead(t, title, titleHeight, titleSize);
    const double y = 13 + titleHeight + 1.5;
    t.items << Cell("MusteriAdiEtiket", 0, y, 30, 7, QStringLiteral("Müşteri Adı :")).pt(11).bold().color(kMaroon).oneLine()
            << Cell("MusteriAdi", 30, y, 160, 7, customerText).pt(11).bold().color(kRed).oneLine();

    // Header and data cells take the same x and w from each column, so every heading lines up over
    // its values.
    ReportBand h = band(BandType::PageHeader, 13);
    ReportBand d = band(BandType::MasterData, rowHeight, dataset);
    for (const auto& c : textColumns) {
        h.items << heading("Baslik" + c.name, c.x, c.w, 13, c.heading);
        Cell cell(c.name, c.x, 0, c.w, rowHeight, field(dataset, c.field));
        cell.pt(c.pt).framed().oneLine().format(c.format);
        // Alignment is set on the item directly because Cell only has setters for centre and
        // right.
        cell.it.hAlign = c.align;
        d.items << cell;
    }
    for (const auto& c : moneyColumns) {
        h.items << heading("Baslik" + c.name, c.x, c.w, 13, c.heading);
        // Money columns ignore the Column's pt, align and format: they are always 8 pt,
        // right-aligned and money-formatted.
        d.items << Cell(c.name, c.x, 0, c.w, rowHeight, field(dataset, c.field)).pt(8).right().framed().money().oneLine();
    }

    ReportBand s = band(BandType::Summary, 9);
    // moneyColumns must not be empty. The "TOPLAM" label spans from 0 to the first money column's
    // x, for example 0 to 113 mm on the account statement, so it ends where the totals begin.
    const double firstMoney = moneyColumns.first().x;
    s.items << Cell("ToplamEtiket", 0, 1.5, firstMoney, 6, QStringLiteral("TOPLAM :")).pt(10).bold().right().oneLine();
    for (int i = 0; i < moneyColumns.size(); ++i) {
        const auto& c = moneyColumns[i];
        // sums pairs with moneyColumns by index. value(i) yields an empty string when sums is
        // shorter, which leaves that total cell blank.
        s.items << Cell("Toplam" + c.name, c.x, 1.5, c.w, 6, sums.value(i)).pt(9).bold().right().framed().money().oneLine();
    }
    // Band order: title, page header, rows, summary, then the page-number footer.
    l.bands << t << h << d << s << pageNumberFooter();
    return l;
}

// An 80 mm wide page. w is 80 minus the 1.5 mm and 5 mm side margins, which gives 73.5 mm for
// full-width cells.
ReportLayout cashReceipt(const QString& name, const QString& heading) {
    ReportLayout l;
    l.name = name;
    l.pageWidth = 80;
    l.pageHeight = 297;
    l.marginLeft = 1.5;
    l.marginRight = 5;
    l.marginTop = 5;
    l.marginBottom = 5;
    const double w = 73.5;

    ReportBand t = band(BandType::Title, 26);
    t.items << Cell("UreticiAdi", 0, 0, w, 15, profile("UreticiAdi")).pt(21).center().stretch()
            << Cell("Baslik", 0, 15, w, 5, heading).pt(10).bold().center()
            << Cell("Tarih", 0, 20.5, w, 4.5, QStringLiteral("Tarih : {date}  Saat : {time}")).pt(8).center();

    // Both cash receipts read one dataset and its generic Alan fields, each printed beside its
    // label: 1 document code, 2 name, 3 account number, 5 amount, 6 collection type, 8 balance and
    // 9 the right-hand value on the collection type line.
    const QString ds = dsYedek1;
    ReportBand d = band(BandType::MasterData, 28, ds);
    d.items << Cell("BelgeKodu", 0, 2, 44, 5, QStringLiteral("Belge Kodu : ") + field(ds, "Alan1")).pt(9).oneLine()
            << Cell("CariNo", 44, 2, 29.5, 5, QStringLiteral("Cari No : ") + field(ds, "Alan3")).pt(9).oneLine()
            << Cell("SayinEtiket", 0, 8, 13, 5, QStringLiteral("Sayın :")).pt(9).oneLine()
            << Cell("Sayin", 13, 8, 60.5, 5, field(ds, "Alan2")).pt(9).bold().oneLine()
            << Cell("TahsilatTipi", 0, 13, 71, 5, QStringLiteral("Tahsilat Tipi : ") + field(ds, "Alan6")).pt(9).oneLine()
            << Cell("Indirim", 31, 13, 40, 5, field(ds, "Alan9")).pt(9).bold().right().money().oneLine()
            << Cell("Tutar", 0, 18, 71, 5, QStringLiteral("TAHSİLAT TUTAR : ") + field(ds, "Alan5")).pt(10).bold().right().money().oneLine()
            << Cell("Bakiye", 0, 23, 71, 5, QStringLiteral("GÜNCEL BAKİYE : ") + field(ds, "Alan8")).pt(10).bold().right().money().oneLine();

    // A 20 mm footer holding the thank-you lines, the workplace phone, a rule at 11.8 mm and three
    // 2.4 mm lines in 5 pt type below it.
    ReportBand f = band(BandType::PageFooter, 20);
    f.items << Cell("Tesekkur", 0, 0, w, 3.5, QStringLiteral("BİZİ TERCİH ETTİĞİNZ İÇİN TEŞEKKÜRLER")).pt(8).center().oneLine()
            << Cell("MaliDeger", 0, 3.5, w, 3.5, QStringLiteral("*** MALİ DEĞERİ YOKTUR ***")).pt(8).center().oneLine()
            << Cell("Telefon", 0, 7, w, 4, profile("TelefonNumarasi")).pt(9).center().oneLine()
            << lineItem("Cizgi", 0, 11.8, w, 11.8)
            << Cell("Urun", 0, 12.5, w, 2.4, QStringLiteral("ZEMRA")).pt(5).bold().center().oneLine()
            << Cell("Slogan", 0, 14.9, w, 2.4, QStringLiteral("Fındık alımınız kayıt altında")).pt(5).center().oneLine()
            << Cell("Web", 0, 17.3, w, 2.4, QStringLiteral("www.zemra.com.tr")).pt(5).center().oneLine();
    // The document name carries placeholders too, so each printed receipt is named by its heading,
    // document code and name.
    l.documentName = heading + QStringLiteral(" ") + field(ds, "Alan1") + QStringLiteral(" ") + field(ds, "Alan2");
    l.bands << t << d << f;
    return l;
}

} // namespace

QImage workplaceLogo() {
    // a hazelnut in its husk; drawn rather than shipped so that the program needs no image files
    // drawn at half size: 260 x 147 dots give 254 dpi in the 26 mm cell, and the start of the
    // program (which builds the receipt layout) pays a quarter of the painting
    QImage img(260, 147, QImage::Format_ARGB32_Premultiplied);
    // The image is filled with white first, so everything outside the drawn shapes comes out white
    // instead of transparent.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are in a 520 x 294 space that the scale halves onto the 260 x 147
    // image. c is the nut's centre in that space.
    p.scale(0.5, 0.5);
    const QPointF c(260, 168);
    // nut
    QPainterPath nut;
    // The nut's outline is two cubic curves mirrored about c.x. They run from the top at c.y - 95
    // down to the point at c.y + 110 and back up.
    nut.moveTo(c.x(), c.y() - 95);
    nut.cubicTo(c.x() + 95, c.y() - 80, c.x() + 105, c.y() + 40, c.x(), c.y() + 110);
    nut.cubicTo(c.x() - 105, c.y() + 40, c.x() - 95, c.y() - 80, c.x(), c.y() - 95);
    // The gradient is lightest 30 left of and 10 above the centre and darkens over a radius of
    // 140, which gives the nut a highlight at its upper left.
    QRadialGradient g(c + QPointF(-30, -10), 140);
    g.setColorAt(0, QColor(196, 128, 66));
    g.setColorAt(1, QColor(110, 62, 24));
    p.setPen(QPen(QColor(80, 45, 15), 4));
    p.setBrush(g);
    p.drawPath(nut);
    // stripes
    p.setPen(QPen(QColor(90, 50, 20, 140), 3));
    // Five stripes, for i from -2 to 2. Each starts at 18·i from the centre line, bends through
    // 30·i and ends at 12·i, so the outer stripes bulge the way the nut's sides do.
    for (int i = -2; i <= 2; ++i) {
        QPainterPath s;
        s.moveTo(c.x() + i * 18, c.y() - 60);
        s.quadTo(c.x() + i * 30, c.y() + 20, c.x() + i * 12, c.y() + 95);
        p.drawPath(s);
    }
    // husk and leaves
    p.setPen(QPen(QColor(40, 90, 30), 4));
    p.setBrush(QColor(96, 160, 60));
    QPainterPath husk;
    husk.moveTo(c.x() - 80, c.y() - 70);
    // Nine zigzag teeth 20 apart. Each rises to a tip at c.y - 118, or 8 lower on odd i, and drops
    // back to c.y - 78. The teeth span from c.x - 80 to c.x + 100, and the quadTo then curves back
    // to the start.
    for (int i = 0; i <= 8; ++i) {
        const double x = c.x() - 80 + i * 20;
        husk.lineTo(x + 10, c.y() - 118 + (i % 2) * 8);
        husk.lineTo(x + 20, c.y() - 78);
    }
    husk.quadTo(c.x(), c.y() - 55, c.x() - 80, c.y() - 70);
    p.drawPath(husk);
    // The two leaves are mirror images about c.x, each a pair of quadratic curves between c.x ± 60
    // and c.x ± 230.
    QPainterPath leaf;
    leaf.moveTo(c.x() + 60, c.y() - 100);
    leaf.quadTo(c.x() + 170, c.y() - 170, c.x() + 230, c.y() - 120);
    leaf.quadTo(c.x() + 150, c.y() - 60, c.x() + 60, c.y() - 100);
    p.drawPath(leaf);
    QPainterPath leaf2;
    leaf2.moveTo(c.x() - 60, c.y() - 100);
    leaf2.quadTo(c.x() - 170, c.y() - 170, c.x() - 230, c.y() - 120);
    leaf2.quadTo(c.x() - 150, c.y() - 60, c.x() - 60, c.y() - 100);
    p.drawPath(leaf2);
    // The painter is ended before the image is converted and returned.
    p.end();
    // Converts from the premultiplied format used for painting to plain ARGB32.
    return img.convertToFormat(QImage::Format_ARGB32);
}

// A 210 x 148 mm landscape page with 5 mm margins, which leaves 200 mm of printable width.
ReportLayout intakeReceipt() {
    ReportLayout l;
    l.name = QStringLiteral("frxUretimHizmetFormu");
    l.pageWidth = 210;
    l.pageHeight = 148;
    l.marginLeft = l.marginTop = l.marginRight = l.marginBottom = 5;
    // The second copy is drawn 105 mm to the right. Every item below stays within 95 mm, so the
    // two copies fill the 200 mm without overlapping.
    l.copyOffsets = {0.0, 105.0};   // two identical copies side by side
    l.documentName = QStringLiteral("Fiş ") + field(dsTablo3, "Alan5") + QStringLiteral(" ") + field(dsTablo3, "Alan1") +
                     QStringLiteral(" {date}");

    const QString ds = dsTablo3;
    ReportBand head = band(BandType::MasterData, 47.6, ds);
    head.pagePerRow = true;
    // A 26 x 14.7 mm picture item. The logo's 260 x 147 dots give it 10 dots per millimetre.
    ReportItem logo;
    logo.kind = ItemKind::Picture;
    logo.name = QStringLiteral("Logo");
    logo.rect = QRectF(0, 0, 26.0, 14.7);
    logo.frame = ReportFrame::box();
    logo.picture = workplaceLogo();
    head.items << logo
               << Cell("IsYeri", 26.0, 0, 69.0, 14.7, profile("UreticiAdi")).pt(16).bold().center().framed()
               << Cell("BaslikCubugu", 0, 14.7, 95.0, 10.0, QStringLiteral("SİPARİŞ FORMU")).pt(16).bold().center()
                      .color(Qt::white).fill(kSilver).framed()
               << Cell("Tarih", 0, 14.5, 29.0, 5.0, "{date}").pt(8).color(Qt::white).oneLine()
               << Cell("Saat", 0, 19.5, 29.0, 5.0, "{time}").pt(8).color(Qt::white).oneLine()
               << Cell("FisNo", 72.0, 16.0, 22.6, 6.0, field(ds, "Alan5")).pt(16).bold().right().color(Qt::white).oneLine()
               << Cell("AdiSoyadiEtiket", 0, 24.7, 30.0, 6.1, QStringLiteral(" ADI SOYADI")).pt(10).bold().center().framed()
               << Cell("AdiSoyadi", 30.0, 24.7, 65.0, 6.1, QStringLiteral(" ") + field(ds, "Alan1")).pt(11).framed().oneLine()
               << Cell("TelefonEtiket", 0, 30.8, 30.0, 4.7, QStringLiteral("TELEFON")).pt(10).bold().center().framed()
               << Cell("MiktarEtiket", 30.0, 30.8, 31.8, 4.7, QStringLiteral("FINDIK MİKTARI")).pt(10).bold().center().framed()
               << Cell("RandimanEtiket", 61.8, 30.8, 33.2, 4.7, QStringLiteral("RANDIMAN")).pt(10).bold().center().framed()
               << Cell("Telefon", 0, 35.6, 30.0, 7.1, field(ds, "Alan2")).pt(11).center().framed().oneLine()
               << Cell("Miktar", 30.0, 35.6, 31.8, 7.1, field(ds, "Alan3")).pt(12).center().framed().money().oneLine()
               << Cell("Randiman", 61.8, 35.6, 33.2, 7.1, field(ds, "Alan8")).pt(12).center().framed().oneLine()
               // gross, sacks and tare of a weighed receipt; empty otherwise
               << Cell("Agirliklar", 0, 42.9, 95.0, 4.5, field(ds, "Alan4")).pt(8).center().oneLine()
               // unit price, gross, each deduction and the net: empty, and so taking no room, for a
               // receipt entered without a day's price
               << Cell("FiyatDokumu", 0, 47.6, 95.0, 4.0, field(ds, "FiyatDokumu")).pt(9).stretch();

    // The footer holds the total row, the stretching note, and an address block 13.3 mm tall
    // beside phone, e-mail and web cells 4.4 mm each. That column of three ends at 34.2 mm, next
    // to the address block's 34.3 mm.
    ReportBand foot = band(BandType::PageFooter, 41.3);
    foot.items << Cell("ToplamEtiket", 0, 1.0, 76.6, 5.6, QStringLiteral("TOPLAM TUTAR  :")).pt(9).bold().right().framed()
               << Cell("Toplam", 76.6, 1.0, 18.6, 5.6, field(ds, "Alan9")).pt(9).bold().right().framed().money().oneLine()
               << Cell("Not", 0, 9.0, 95.0, 5.0, field(ds, "Alan7")).pt(12).bold().center().stretch()
               << Cell("Adres", 0, 21.0, 56.4, 13.3, profile("Adres")).pt(10).bold().center().framed()
               << Cell("IsYeriTelefon", 56.4, 21.0, 38.6, 4.4, profile("TelefonNumarasi")).pt(10).bold().center().framed().oneLine()
               << Cell("Eposta", 56.4, 25.4, 38.6, 4.4, profile("EpostaAdresi")).pt(10).bold().center().framed().oneLine()
               << Cell("Web", 56.4, 29.8, 38.6, 4.4, profile("InternetAdresi")).pt(10).bold().center().framed().oneLine();
    l.bands << head << foot;
    return l;
}

// A landscape A4 list with one row per purchase. Its columns are the fixed ones, one per deduction
// name, and the net.
ReportLayout producerStatement(const QStringList& deductionNames) {
    ReportLayout l = a4(QStringLiteral("frxMustahsilDokumu"));
    l.pageWidth = 297;
    l.pageHeight = 210;
    l.documentName = QStringLiteral("Müstahsil Dökümü {date}");
    const QString ds = dsProducerStatement;
    // A4 turned to landscape keeps the 10 mm margins, so 297 - 20 leaves 277 mm.
    const double width = l.printableWidth();   // 277
    ReportBand t = band(BandType::Title, 13 + 10 + 8);
    t.items << Cell("UreticiAdi", 0, 0, width, 13, profile("UreticiAdi")).pt(20).bold().center().fill(kGrey)
            << Cell("BaskiTarihi", 1, 1, 34, 5.5, "{date}").pt(9).color(Qt::white).oneLine()
            << Cell("BaskiSaati", 1, 6.5, 34, 5.5, "{time}").pt(9).color(Qt::white).oneLine()
            << Cell("Baslik", 0, 13, width, 10, QStringLiteral("MÜSTAHSİL DÖKÜMÜ")).pt(16).bold().center().fill(kLight)
            << Cell("Donem", 0, 24, width, 6, field(ds, "Donem")).pt(10).bold().center().oneLine();

    // A width of 0 marks the one column that takes whatever width the others leave.
    struct Col { QString name; double w; QString heading; bool money; HAlign align; };
    QVector<Col> cols = {{"Tarih", 18, QStringLiteral("Tarih"), false, HAlign::Center},
                         {"FisNo", 16, QStringLiteral("Fiş No"), false, HAlign::Center},
                         {"Uretici", 0, QStringLiteral("Üretici"), false, HAlign::Left},
                         {"TCKimlikNo", 22, QStringLiteral("T.C. Kimlik No"), false, HAlign::Center},
                         {"Miktar", 19, QStringLiteral("Miktar (kg)"), false, HAlign::Right},
                         {"Randiman", 12, QStringLiteral("Rnd."), false, HAlign::Center},
                         {"BirimFiyat", 17, QStringLiteral("Birim Fiyat"), false, HAlign::Right},
                         {"Brut", 23, QStringLiteral("Brüt Tutar"), true, HAlign::Right}};
    // Each deduction gets a 21 mm money column named Kesinti1, Kesinti2 and so on, in the order of
    // deductionNames. Its data cell reads the field of that same name.
    for (int i = 0; i < deductionNames.size(); ++i)
        cols.push_back({QStringLiteral("Kesinti%1").arg(i + 1), 21, deductionNames[i], true, HAlign::Right});
    cols.push_back({"Net", 24, QStringLiteral("Net Ödenen"), true, HAlign::Right});
    // The fixed columns and the net take 151 mm plus 21 mm per deduction. With two deductions that
    // is 193 mm, which leaves 277 - 193 = 84 mm for the producer's name. The width never falls
    // below 24 mm.
    double fixed = 0;
    for (const Col& c : cols) fixed += c.w;
    for (Col& c : cols)
        if (c.w == 0) c.w = std::max(24.0, width - fixed);

    ReportBand h = band(BandType::PageHeader, 10);
    ReportBand d = band(BandType::MasterData, 5, ds);
    // x adds up the widths, so the columns sit edge to edge in list order.
    double x = 0;
    for (const Col& c : cols) {
        h.items << Cell("Baslik" + c.name, x, 0, c.w, 10, c.heading).pt(7.5).bold().center().framed().fill(kLightGrey);
        // The data cell reads the dataset field named after its column.
        Cell cell(c.name, x, 0, c.w, 5, field(ds, c.name));
        cell.pt(7.5).framed().oneLine();
        cell.it.hAlign = c.align;
        if (c.money) cell.money();
        d.items << cell;
        x += c.w;
    }
    h.items.last().wordWrap = true;
    // Wrapping is switched back on for every heading, undoing oneLine() from the chained call, so
    // long headings such as deduction names can take more than one line in the 10 mm header.
    for (ReportItem& it : h.items) it.wordWrap = true;

    ReportBand f = band(BandType::PageFooter, 8);
    // The page number is centred across the full 277 mm of the landscape page.
    f.items << Cell("SayfaNo", 0, 2, width, 6, "{page}").pt(9).center();
    l.bands << t << h << d << f;
    return l;
}

ReportLayout collectionReceipt() {
    // The collection and payment receipts differ only in the layout's name and the printed
    // heading.
    return cashReceipt(QStringLiteral("frxTAHSILAT"), QStringLiteral("TAHSİLAT DEKONTU"));
}

ReportLayout paymentReceipt() {
    return cashReceipt(QStringLiteral("frxODEME"), QStringLiteral("ÖDEME DEKONTU"));
}

// The five columns are 15 + 67 + 31 + 47 + 30 mm, which fills the 190 mm width.
ReportLayout customersList() {
    ReportLayout l = a4(QStringLiteral("frxReportMusteriler"));
    ReportBand t = band(BandType::Title, 13 + 12.3 + 2);
    listHead(t, QStringLiteral("GENEL CARİ/MÜŞTERİ BAKİYE"), 12.3, 22);
    l.documentName = QStringLiteral("Müşteri Bakiye Listesi {date}");

    ReportBand h = band(BandType::PageHeader, 7);
    h.items << heading("BaslikSN", 0, 15, 7, QStringLiteral("S.N"))
            << heading("BaslikAdi", 15, 67, 7, QStringLiteral("Cari / Müşteri Adı"))
            << heading("BaslikTelefon", 82, 31, 7, QStringLiteral("Telefon Numarası"))
            << heading("BaslikAdres", 113, 47, 7, QStringLiteral("Adres"))
            << heading("BaslikBakiye", 160, 30, 7, QStringLiteral("Güncel Bakiye"));

    const QString ds = dsCustomers;
    ReportBand d = band(BandType::MasterData, 6, ds);
    // {row} numbers the rows in print order and fills the serial-number column.
    d.items << Cell("SN", 0, 0, 15, 6, "{row}").pt(9).center().framed().oneLine()
            << Cell("AdiSoyadi", 15, 0, 67, 6, field(ds, "AdiSoyadi")).pt(9).framed().oneLine()
            << Cell("TelefonNumarasi", 82, 0, 31, 6, field(ds, "TelefonNumarasi")).pt(9).center().framed().oneLine()
            << Cell("FaturaAdresi", 113, 0, 47, 6, field(ds, "FaturaAdresi")).pt(9).center().framed().oneLine()
            << Cell("ToplamBorc", 160, 0, 30, 6, field(ds, "ToplamBorc")).pt(9).right().framed().money().oneLine();

    ReportBand s = band(BandType::Summary, 10);
    // The label ends at 148 mm and a 12 mm colon cell follows, so the red total lines up under the
    // balance column at 160 mm.
    s.items << Cell("ToplamEtiket", 0, 2, 148, 6, QStringLiteral("TOPLAM CARİ/MÜŞTERİ GÜNCEL BAKİYE")).pt(10).bold().right().oneLine()
            << Cell("ToplamIki", 148, 2, 12, 6, QStringLiteral(":")).pt(10).bold().center().oneLine()
            << Cell("Toplam", 160, 2, 30, 6, QStringLiteral("{sum(") + ds + ".ToplamBorc)}").pt(10).bold().right()
                   .color(kRed).money().oneLine();
    l.bands << t << h << d << s << pageNumberFooter();
    return l;
}

ReportLayout accountStatement() {
    const QString ds = dsLedger;
    // The text columns cover 0 to 113 mm and the three money columns 113 to 190. The date column
    // uses a 7 pt date-and-time format. The type and movement columns keep the Column defaults.
    ReportLayout l = ledgerReport(QStringLiteral("frxCariHesapEkstresi"), QStringLiteral("CARİ/MÜŞTERİ HESAP EKSTRESİ"), 14, 17,
                        field(ds, "MusteriAdi"), ds, 6.7,
                        {{"Tarih", 0, 27, QStringLiteral("Tarih"), "DetayliTarih", 7, HAlign::Center, ValueFormat::DateTime},
                         {"IslemTipi", 27, 21, QStringLiteral("İşlem Tipi"), "islemTipi"},
                         {"HareketTipi", 48, 23, QStringLiteral("Hareket Tipi"), "HareketTipi"},
                         {"Aciklama", 71, 42, QStringLiteral("Açıklama"), "Aciklama", 7}},
                        {{"Alacak", 113, 25, QStringLiteral("Tahsilat\n(Alınan Borç) \nTutar"), "Alacak"},
                         {"Borc", 138, 27, QStringLiteral("Ödeme \n(Verilen Alacak)\nTutar"), "Borc"},
                         {"Bakiye", 165, 25, QStringLiteral("Güncel Bakiye"), "Bakiye"}},
                        // the balance is the customer's, as the statement window shows it: a purchase's
                        // Alacak is stored negated, so no sum of the columns gives it
                        {QStringLiteral("{sum(%1.Alacak)}").arg(ds), QStringLiteral("{sum(%1.Borc)}").arg(ds),
                         field(dsCustomers, "ToplamBorc")});
    l.documentName = QStringLiteral("Hesap Ekstresi ") + field(dsCustomers, "AdiSoyadi") + QStringLiteral(" {date}");
    return l;
}

ReportLayout financeReport() {
    const QString ds = dsFinance;
    // The same frame as the statement with 5 mm rows. The text columns cover 0 to 110 mm and the
    // money columns 110 to 190. The table's rows have no customer name, so the customer line shows
    // the customer dataset's name.
    ReportLayout l = ledgerReport(QStringLiteral("frxCariFinans"), QStringLiteral("CARİ/MÜŞTERİ TAHSİLAT-ÖDEME RAPORU"), 14, 17,
                        field(dsCustomers, "AdiSoyadi"), ds, 5,
                        {{"Tarih", 0, 27, QStringLiteral("Tarih"), "Tarih", 8, HAlign::Center, ValueFormat::Date},
                         {"IslemTipi", 27, 18, QStringLiteral("İşlem Tipi"), "IslemDurumu"},
                         {"Aciklama", 45, 65, QStringLiteral("Açıklama"), "Aciklama", 7}},
                        {{"TahsilatMiktari", 110, 25, QStringLiteral("Tahsilat\n(Alınan Borç) \nTutar"), "TahsilatMiktari"},
                         {"OdemeMiktari", 135, 27, QStringLiteral("Ödeme \n(Verilen Alacak)\nTutar"), "OdemeMiktari"},
                         {"bakiye", 162, 28, QStringLiteral("Güncel Bakiye"), "bakiye"}},
                        // cancelled rows are printed, marked, and left out of the totals; the balance is
                        // the customer's, as on the statement: purchases never reach this table
                        {QStringLiteral("{sum(%1.SayilanTahsilat)}").arg(ds), QStringLiteral("{sum(%1.SayilanOdeme)}").arg(ds),
                         field(dsCustomers, "ToplamBorc")});
    l.documentName = QStringLiteral("Tahsilat-Ödeme Raporu ") + field(dsCustomers, "AdiSoyadi") + QStringLiteral(" {date}");
    return l;
}

// An A4 list of expenses under a grey title strip. Its four columns are 21 + 60 + 89 + 17 = 187 mm
// wide.
ReportLayout expensesList() {
    ReportLayout l = a4(QStringLiteral("frxReportMASRAFGIDERLER"));
    l.documentName = QStringLiteral("Giderler Listesi {date}");
    ReportBand t = band(BandType::Title, 10);
    t.items << Cell("Baslik", 0, 0, 190, 8, QStringLiteral("GİDERLER LİSTESİ")).pt(12).bold().center()
                   .color(Qt::white).fill(kGrey);

    auto head = [](const QString& name, double x, double w, const QString& text) {
        return Cell(name, x, 0, w, 10, text).pt(10).bold().center().color(kMaroon).framed().oneLine();
    };
    ReportBand h = band(BandType::PageHeader, 10);
    h.items << head("BaslikTarih", 0, 21, QStringLiteral("GİDER\nTARİH"))
            << head("BaslikGiderAdi", 21, 60, QStringLiteral("GİDERİN NE OLDUĞU"))
            << head("BaslikNot", 81, 89, QStringLiteral("GİDER NOTU"))
            << head("BaslikTutar", 170, 17, QStringLiteral("TUTAR"));

    const QString ds = dsExpenses;
    ReportBand d = band(BandType::MasterData, 4.5, ds);
    // Every data cell is set to stretch and to fill the band, so a row's cells are meant to keep
    // one height when one description runs long.
    d.items << Cell("Tarih", 0, 0, 21, 4.5, field(ds, "Tarih")).pt(7).center().framed().format(ValueFormat::Date).stretch().fillBand()
            << Cell("GiderAdi", 21, 0, 60, 4.5, field(ds, "GiderAdi")).pt(7).framed().stretch().fillBand()
            << Cell("GiderAciklamasi", 81, 0, 89, 4.5, field(ds, "GiderAciklamasi")).pt(7).framed().stretch().fillBand()
            << Cell("Miktar", 170, 0, 17, 4.5, field(ds, "Miktar")).pt(7).right().framed().money().stretch().fillBand();

    ReportBand s = band(BandType::Summary, 8);
    // The total sums the Miktar field over the expenses dataset and sits under the amount column
    // at 170 mm.
    s.items << Cell("ToplamEtiket", 0, 1.5, 170, 5.5, QStringLiteral("TOPLAM TUTAR:")).pt(9).bold().right().oneLine()
            << Cell("Toplam", 170, 1.5, 17, 5.5, QStringLiteral("{sum(") + ds + ".Miktar)}").pt(8).bold().right()
                   .framed().money().oneLine();

    ReportBand f = band(BandType::PageFooter, 7);
    // The footer has a rule across the full 190 mm, the print moment on the left and the page
    // number on the right.
    f.items << lineItem("Cizgi", 0, 0.5, 190, 0.5)
            << Cell("BaskiZamani", 0, 1.5, 90, 5, "{now}").pt(8).oneLine()
            << Cell("SayfaNo", 100, 1.5, 90, 5, "* {page}").pt(8).right().oneLine();
    l.bands << t << h << d << s << f;
    return l;
}

} // namespace ReceiptLayouts
