/*
 * Converts report layouts to and from JSON objects and file bytes. Enum values travel as names
 * through small lookup tables, items are written with only the keys their kind uses, and reading
 * fills any missing key with the same default the structs use. Reading refuses with AppError a
 * document whose tag is wrong, a version newer than this one, a picture over the pixel limit, or
 * an item text over the length limit.
 */
#include "platform/report/ReportLayout.h"
#include "platform/Errors.h"
#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const char* const kFormatTag = "veldoran-report";
constexpr qint64 kMaxPicturePixels = 25'000'000;
constexpr qsizetype kMaxItemText = 100'000;
// fromJson refuses only versions above this; a missing version reads as 0 and is accepted.
constexpr int kFormatVersion = 1;

// One row of a name table; each enum type has a table that lists every one of its values.
template <typename E>
struct Names { E value; const char* name; };

const Names<BandType> kBandNames[] = {
    {BandType::Title, "title"},         {BandType::PageHeader, "pageHeader"},
    {BandType::MasterData, "masterData"}, {BandType::Summary, "summary"},
    {BandType::PageFooter, "pageFooter"},
};
const Names<ValueFormat> kFormatNames[] = {
    {ValueFormat::General, "general"}, {ValueFormat::Money, "money"}, {ValueFormat::Date, "date"},
    {ValueFormat::Time, "time"},       {ValueFormat::DateTime, "datetime"},
};
const Names<ItemKind> kKindNames[] = {
    {ItemKind::Text, "text"}, {ItemKind::Line, "line"}, {ItemKind::Picture, "picture"},
};
const Names<HAlign> kHAlignNames[] = {
    {HAlign::Left, "left"}, {HAlign::Center, "center"}, {HAlign::Right, "right"},
};
const Names<VAlign> kVAlignNames[] = {
    {VAlign::Top, "top"}, {VAlign::Center, "center"}, {VAlign::Bottom, "bottom"},
};

// A value missing from the table writes the first row's name, so a stray enum value is saved as,
// for example, "title" for bands.
template <typename E, size_t N>
QString nameOf(const Names<E> (&table)[N], E value) {
    for (const auto& n : table)
        if (n.value == value) return QString::fromLatin1(n.name);
    return QString::fromLatin1(table[0].name);
}

// Matching is exact and case-sensitive; a non-string or unknown name gives the caller's fallback,
// so unknown names in a file never throw.
template <typename E, size_t N>
E valueOf(const Names<E> (&table)[N], const QJsonValue& v, E fallback) {
    const QString s = v.toString();
    for (const auto& n : table)
        if (s == QLatin1String(n.name)) return n.value;
    return fallback;
}

// An invalid color is written as an empty string, an opaque one as #RRGGBB and a translucent one
// as #AARRGGBB, so alpha survives a round trip.
QString colorText(const QColor& c) {
    if (!c.isValid()) return QString();
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// An empty string reads back as an invalid color (no fill, no color), while a missing or
// unparseable value gives the fallback; a frame saved with an invalid color therefore reads back
// invalid, not black.
QColor colorFrom(const QJsonValue& v, const QColor& fallback) {
    if (!v.isString()) return fallback;
    const QString s = v.toString();
    if (s.isEmpty()) return QColor();
    QColor c(s);
    return c.isValid() ? c : fallback;
}

QJsonArray rectJson(const QRectF& r) {
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

// Anything but a four-number array gives a null rectangle instead of throwing.
QRectF rectFrom(const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    if (a.size() != 4) return QRectF();
    return QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble());
}

// Line items stop after geometry, width and color; pictures skip the text and font keys, but both
// pictures and text items get fill and frame.
QJsonObject itemJson(const ReportItem& it) {
    QJsonObject o;
    o["kind"] = nameOf(kKindNames, it.kind);
    o["name"] = it.name;
    o["rect"] = rectJson(it.rect);
    if (it.kind == ItemKind::Line) {
        o["lineWidth"] = it.lineWidth;
        o["color"] = colorText(it.textColor);
        return o;
    }
    if (it.kind == ItemKind::Picture) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        it.picture.save(&buf, "PNG");
        o["picture"] = QString::fromLatin1(png.toBase64());
    } else {
        o["text"] = it.text;
        o["font"] = QJsonObject{{"family", it.fontFamily}, {"size", it.fontSize},
                                {"bold", it.bold}, {"italic", it.italic}, {"underline", it.underline}};
        o["color"] = colorText(it.textColor);
        o["hAlign"] = nameOf(kHAlignNames, it.hAlign);
        o["vAlign"] = nameOf(kVAlignNames, it.vAlign);
        o["wordWrap"] = it.wordWrap;
        o["stretch"] = it.stretch;
        o["fillBand"] = it.fillBand;
        o["format"] = formatName(it.format);
    }
    o["fill"] = colorText(it.fill);
    // Frame sides are kept as letters, for example left and bottom give "lb".
    QString sides;
    if (it.frame.left) sides += 'l';
    if (it.frame.top) sides += 't';
    if (it.frame.right) sides += 'r';
    if (it.frame.bottom) sides += 'b';
    o["frame"] = QJsonObject{{"sides", sides}, {"width", it.frame.width}, {"color", colorText(it.frame.color)}};
    return o;
}

// Mirrors itemJson; for keys that are absent the defaults used here (size 10, vertical center,
// word wrap on) are the ReportItem defaults.
ReportItem itemFrom(const QJsonObject& o) {
    ReportItem it;
    it.kind = valueOf(kKindNames, o["kind"], ItemKind::Text);
    it.name = o["name"].toString();
    it.rect = rectFrom(o["rect"]);
    if (it.kind == ItemKind::Line) {
        it.lineWidth = o["lineWidth"].toDouble(ReportDefaults::frameWidth);
        it.textColor = colorFrom(o["color"], Qt::black);
        return it;
    }
    if (it.kind == ItemKind::Picture) {
        const QByteArray png = QByteArray::fromBase64(o["picture"].toString().toLatin1());
        // the size is in the picture's header: a huge one is refused before it is decoded
        QBuffer buf;
        buf.setData(png);
        const QSize size = QImageReader(&buf, "PNG").size();
        // The product is taken in 64 bits so large sides cannot overflow int: 5000 × 5000 is
        // exactly the limit and passes, 5001 × 5000 is refused.
        if (qint64(size.width()) * size.height() > kMaxPicturePixels)
            throw AppError(QStringLiteral("Rapor şablonu kullanılamaz: '%1' resmi çok büyük (%2 × %3 piksel; "
                                          "bir resim en çok 25 milyon piksel olabilir).")
                               .arg(it.name).arg(size.width()).arg(size.height()));
        it.picture.loadFromData(png, "PNG");
        // one pixel format for pictures, so that a layout read back equals the one written
        if (!it.picture.isNull()) it.picture = it.picture.convertToFormat(QImage::Format_ARGB32);
    } else {
        // The limit below counts UTF-16 code units, as QString::size does.
        it.text = o["text"].toString();
        // measured at every print: a text no cell could show is refused, not laid out for seconds
        if (it.text.size() > kMaxItemText)
            throw AppError(QStringLiteral("Rapor şablonu kullanılamaz: '%1' öğesinin metni çok uzun (%2 karakter; "
                                          "bir öğede en çok 100.000 karakter olabilir).")
                               .arg(it.name).arg(it.text.size()));
        const QJsonObject f = o["font"].toObject();
        it.fontFamily = f["family"].toString(ReportDefaults::fontFamily);
        it.fontSize = f["size"].toDouble(10);
        it.bold = f["bold"].toBool();
        it.italic = f["italic"].toBool();
        it.underline = f["underline"].toBool();
        it.textColor = colorFrom(o["color"], Qt::black);
        it.hAlign = valueOf(kHAlignNames, o["hAlign"], HAlign::Left);
        it.vAlign = valueOf(kVAlignNames, o["vAlign"], VAlign::Center);
        it.wordWrap = o["wordWrap"].toBool(true);
        it.stretch = o["stretch"].toBool();
        it.fillBand = o["fillBand"].toBool();
        it.format = valueOf(kFormatNames, o["format"], ValueFormat::General);
    }
    it.fill = colorFrom(o["fill"], QColor());
    const QJsonObject fr = o["frame"].toObject();
    // Only the presence of each letter counts, so their order and any other characters do not
    // matter.
    const QString sides = fr["sides"].toString();
    it.frame.left = sides.contains('l');
    it.frame.top = sides.contains('t');
    it.frame.right = sides.contains('r');
    it.frame.bottom = sides.contains('b');
    it.frame.width = fr["width"].toDouble(ReportDefaults::frameWidth);
    it.frame.color = colorFrom(fr["color"], Qt::black);
    return it;
}

} // namespace

QString bandTypeName(BandType type) { return nameOf(kBandNames, type); }
QString formatName(ValueFormat format) { return nameOf(kFormatNames, format); }

// Returns the first band of the type; bands are not checked for duplicates on reading, so a later
// band of the same type is never found.
ReportBand* ReportLayout::band(BandType type) {
    for (auto& b : bands)
        if (b.type == type) return &b;
    return nullptr;
}

const ReportBand* ReportLayout::band(BandType type) const {
    for (const auto& b : bands)
        if (b.type == type) return &b;
    return nullptr;
}

// The reference points into bands, so a later append to bands may leave it dangling.
ReportBand& ReportLayout::ensureBand(BandType type) {
    if (ReportBand* b = band(type)) return *b;
    ReportBand b;
    b.type = type;
    bands.push_back(b);
    return bands.last();
}

// dataset and pagePerRow are written only when set; reading restores the same empty and false
// values when they are absent.
QJsonObject ReportLayout::toJson() const {
    QJsonObject o;
    o["format"] = QString::fromLatin1(kFormatTag);
    o["version"] = kFormatVersion;
    o["name"] = name;
    o["page"] = QJsonObject{{"width", pageWidth}, {"height", pageHeight},
                            {"margins", QJsonArray{marginLeft, marginTop, marginRight, marginBottom}}};
    QJsonArray offsets;
    for (double d : copyOffsets) offsets.append(d);
    o["copyOffsets"] = offsets;
    o["printer"] = printer;
    o["documentName"] = documentName;
    QJsonArray bandArray;
    for (const auto& b : bands) {
        QJsonObject bo;
        bo["type"] = bandTypeName(b.type);
        bo["height"] = b.height;
        if (!b.dataset.isEmpty()) bo["dataset"] = b.dataset;
        if (b.pagePerRow) bo["pagePerRow"] = true;
        QJsonArray items;
        for (const auto& it : b.items) items.append(itemJson(it));
        bo["items"] = items;
        bandArray.append(bo);
    }
    o["bands"] = bandArray;
    return o;
}

// A missing format tag counts as foreign, so a plain JSON object is refused here.
ReportLayout ReportLayout::fromJson(const QJsonObject& o) {
    if (o["format"].toString() != QLatin1String(kFormatTag))
        throw AppError(QStringLiteral("Dosya bir rapor şablonu değil."));
    if (o["version"].toInt() > kFormatVersion)
        throw AppError(QStringLiteral("Rapor şablonu bu programdan yeni bir sürümle kaydedilmiş."));
    ReportLayout l;
    l.name = o["name"].toString();
    const QJsonObject page = o["page"].toObject();
    l.pageWidth = page["width"].toDouble(210);
    l.pageHeight = page["height"].toDouble(297);
    const QJsonArray m = page["margins"].toArray();
    // Margins are taken only from an array of exactly four; otherwise all four keep the struct
    // default of 10.
    if (m.size() == 4) {
        l.marginLeft = m[0].toDouble();
        l.marginTop = m[1].toDouble();
        l.marginRight = m[2].toDouble();
        l.marginBottom = m[3].toDouble();
    }
    l.documentName = o["documentName"].toString();
    // The struct starts with one zero offset, so it is cleared before reading; an empty or missing
    // list is turned back into one zero offset so every band still prints once.
    l.copyOffsets.clear();
    for (const auto& v : o["copyOffsets"].toArray()) l.copyOffsets.append(v.toDouble());
    if (l.copyOffsets.isEmpty()) l.copyOffsets.append(0.0);
    l.printer = o["printer"].toString();
    for (const auto& bv : o["bands"].toArray()) {
        const QJsonObject bo = bv.toObject();
        ReportBand b;
        // An unknown band type reads as master data, and a missing height as 10 mm.
        b.type = valueOf(kBandNames, bo["type"], BandType::MasterData);
        b.height = bo["height"].toDouble(10);
        b.dataset = bo["dataset"].toString();
        b.pagePerRow = bo["pagePerRow"].toBool();
        for (const auto& iv : bo["items"].toArray()) b.items.append(itemFrom(iv.toObject()));
        l.bands.append(b);
    }
    return l;
}

QByteArray ReportLayout::toFileBytes() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

// A parse error, or a top-level value that is not an object, ends in AppError with the parser's
// message appended.
ReportLayout ReportLayout::fromFileBytes(const QByteArray& bytes) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw AppError(QStringLiteral("Rapor şablonu okunamadı: ") + err.errorString());
    return fromJson(doc.object());
}

// Every field not given here keeps its ReportItem default; framed turns on all four sides at the
// default width and color.
ReportItem textCell(const QString& name, double x, double y, double w, double h, const QString& text,
                    double fontSize, bool bold, HAlign align, bool framed) {
    ReportItem it;
    it.kind = ItemKind::Text;
    it.name = name;
    it.rect = QRectF(x, y, w, h);
    it.text = text;
    it.fontSize = fontSize;
    it.bold = bold;
    it.hAlign = align;
    if (framed) it.frame = ReportFrame::box();
    return it;
}

// The rectangle is built from the two end points without normalizing, so width or height may be
// negative and the line keeps its direction from the first point to the second.
ReportItem lineItem(const QString& name, double x1, double y1, double x2, double y2, double width) {
    ReportItem it;
    it.kind = ItemKind::Line;
    it.name = name;
    it.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    it.lineWidth = width;
    return it;
}
