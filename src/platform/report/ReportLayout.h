#pragma once
#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QRectF>
#include <QString>
#include <QVector>

// A report layout as plain data. Sizes and positions are millimetres; item positions are
// relative to the top-left corner of their band inside the printable area.
//
// Texts of text items are templates: literal text with placeholders in braces, for example
// "Cari No : {YEDEK_1.Alan3}". A placeholder holds a small expression:
//   Dataset.Field     the field of the dataset's row being printed (see ReportEngine)
//   sum(Dataset.Field) the exact sum of the field over the rows printed so far (in the summary
//                      band, and for a dataset no band walks: over all its rows)
//   count(Dataset.Field) as sum, the number of non-empty values
//   date, time, now   the moment the report is prepared (dd.MM.yyyy, hh:mm, both)
//   page, row         page number, number of the data row (1-based)
//   numbers, and + / - between terms ("{sum(F.OdemeMiktari) - sum(F.TahsilatMiktari)}")
// "{{" and "}}" print a brace. A placeholder that does not parse prints as written.

namespace ReportDefaults {
inline const QString fontFamily = QStringLiteral("Arial");
constexpr double frameWidth = 0.2;       // a thin line, mm
}

struct ReportFrame {
    bool left = false, top = false, right = false, bottom = false;
    double width = ReportDefaults::frameWidth;   // mm
    QColor color = Qt::black;

    bool any() const { return left || top || right || bottom; }
    bool all() const { return left && top && right && bottom; }
    static ReportFrame box() { ReportFrame f; f.left = f.top = f.right = f.bottom = true; return f; }
    bool operator==(const ReportFrame&) const = default;
};

enum class ItemKind { Text, Line, Picture };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
// How values of placeholders are written.
enum class ValueFormat {
    General,   // texts as they are, numbers in their shortest form, date-times in full
    Money,     // numbers and number texts grouped with two decimals (1.250,50); other texts as they are
    Date,      // dd.MM.yyyy
    Time,      // hh:mm
    DateTime   // dd.MM.yyyy hh:mm:ss
};

struct ReportItem {
    ItemKind kind = ItemKind::Text;
    QString name;
    QRectF rect;                    // mm, relative to the band; a line runs from topLeft to bottomRight
    QString text;                   // template (text items)
    QString fontFamily = ReportDefaults::fontFamily;
    double fontSize = 10;           // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor textColor = Qt::black;
    QColor fill;                    // invalid: no fill
    ReportFrame frame;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Center;
    bool wordWrap = true;
    bool stretch = false;           // grows downwards with its text (and grows its band)
    bool fillBand = false;          // takes the full height of its band when the band grows
    ValueFormat format = ValueFormat::General;
    double lineWidth = ReportDefaults::frameWidth;   // lines, mm
    QImage picture;                 // pictures, Format_ARGB32

    bool operator==(const ReportItem&) const = default;
};

enum class BandType { Title, PageHeader, MasterData, Summary, PageFooter };

struct ReportBand {
    BandType type = BandType::MasterData;
    double height = 10;             // mm; bands with stretching items may print taller
    QString dataset;                // master data: the dataset whose rows it prints
    bool pagePerRow = false;        // master data: every row on a page of its own
    QVector<ReportItem> items;

    bool operator==(const ReportBand&) const = default;
};

struct ReportLayout {
    QString name;
    double pageWidth = 210;         // mm
    double pageHeight = 297;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    // Every band is printed once at each of these horizontal offsets (mm): a receipt that
    // carries two identical copies side by side is one set of items printed twice.
    QVector<double> copyOffsets{0.0};
    QString printer;                // printer stored with the layout; empty: the default printer
    // What the operator sees the printed document called (print job, suggested PDF file name);
    // placeholders as in texts, read after the last row ("Fiş {TABLO3.Alan5} {date}").
    QString documentName;
    QVector<ReportBand> bands;      // in any order; one band of each type at most

    double printableWidth() const { return pageWidth - marginLeft - marginRight; }
    double printableHeight() const { return pageHeight - marginTop - marginBottom; }
    ReportBand* band(BandType type);
    const ReportBand* band(BandType type) const;
    ReportBand& ensureBand(BandType type);   // adds an empty band when there is none

    QJsonObject toJson() const;
    static ReportLayout fromJson(const QJsonObject& json);   // throws AppError on a foreign document
    QByteArray toFileBytes() const;
    static ReportLayout fromFileBytes(const QByteArray& bytes);   // throws AppError

    bool operator==(const ReportLayout&) const = default;
};

QString bandTypeName(BandType type);          // "title", "pageHeader", ...
QString formatName(ValueFormat format);       // "general", "money", ...

// A framed text cell; the built-in layouts are lists of these.
ReportItem textCell(const QString& name, double x, double y, double w, double h, const QString& text,
                    double fontSize = 10, bool bold = false, HAlign align = HAlign::Left,
                    bool framed = false);
ReportItem lineItem(const QString& name, double x1, double y1, double x2, double y2,
                    double width = ReportDefaults::frameWidth);
