/*
 * Measures the worst report template in two ways: built in memory with a 50,000-character wrapped
 * text and a 10,000 x 10,000 picture, then prepared and its first page painted, and the same
 * layout written to JSON with the picture as base64 PNG and read back from those bytes. The
 * in-memory path times prepare and paint together and apart; the file path times how long
 * `ReportLayout::fromFileBytes` takes to throw `AppError`, and records whether it did.
 */
#include "bench/bench_report.h"
#include "bench/Figures.h"
#include "platform/Errors.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPainter.h"
#include <QBuffer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

namespace {

// Cycles through the word list, adding a space after each word, until the text is at least
// `characters` long, then cuts it to exactly that length; for 5 it gives "fındı".
QString longText(int characters)
{
    static const QStringList words = QStringLiteral("fındık randıman kantar müstahsil İŞÇİ ığdır şeker çalı "
                                                    "Giresun Ordu tüccar alım 1.250,50 kg").split(QLatin1Char(' '));
    QString t;
    for (int i = 0; t.size() < characters; ++i) t += words[i % words.size()] + QLatin1Char(' ');
    t.truncate(characters);
    return t;
}

QImage hugePicture()
{
    // 10,000 x 10,000 pixels at 4 bytes each is about 400 MB in memory.
    QImage img(10000, 10000, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(1000, 1000, 8000, 8000, QColor(160, 110, 40));
    p.end();
    return img;
}

// A single title band holding the long wrapped text cell and, beside it, the huge picture in a 60
// x 40 box.
ReportLayout worstLayout(const QImage& picture)
{
    ReportLayout l;
    l.name = QStringLiteral("en-kotu");
    ReportBand& title = l.ensureBand(BandType::Title);
    title.height = 120;
    ReportItem text = textCell(QStringLiteral("UzunMetin"), 0, 0, 120, 80, longText(50000), 48);
    text.wordWrap = true;
    title.items.append(text);
    ReportItem pic;
    pic.kind = ItemKind::Picture;
    pic.name = QStringLiteral("Logo");
    pic.rect = QRectF(130, 0, 60, 40);
    pic.picture = picture;
    title.items.append(pic);
    return l;
}

} // namespace

void benchReportWorstTemplate()
{
    const QImage picture = hugePicture();
    const ReportLayout layout = worstLayout(picture);
    // A fixed clock gives every timed prepare the same input.
    const QDateTime now(QDate(2026, 12, 12), QTime(10, 0));
    int pages = 0;
    print("report_worst_template_ms", timeMedian(3, [&] {
              const PreparedReport r = ReportEngine::prepare(layout, {}, now);
              pages = int(r.pages.size());
              (void)ReportPainter::renderPage(r, 0, 150);
          }), "ms");
    print("report_worst_template_pages", pages, "pages");
    PreparedReport prepared;
    // The report is kept outside the lambda so the paint figure times painting alone.
    print("report_worst_template_prepare_ms", timeMedian(3, [&] { prepared = ReportEngine::prepare(layout, {}, now); }), "ms");
    print("report_worst_template_paint_ms", timeMedian(3, [&] { (void)ReportPainter::renderPage(prepared, 0, 150); }), "ms");

    // the same template as a file: the picture's header is read, the picture never decoded
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        picture.save(&buf, "PNG");
    }
    // Qt's JSON types are values, so each nested level is edited on a copy and written back
    // outward: item, items, band, bands, document.
    QJsonObject json = layout.toJson();
    QJsonArray bands = json[QStringLiteral("bands")].toArray();
    QJsonObject band = bands[0].toObject();
    QJsonArray items = band[QStringLiteral("items")].toArray();
    for (int i = 0; i < items.size(); ++i) {
        QJsonObject it = items[i].toObject();
        if (it[QStringLiteral("kind")].toString() == QLatin1String("picture")) {
            it[QStringLiteral("picture")] = QString::fromLatin1(png.toBase64());
            items[i] = it;
        }
    }
    band[QStringLiteral("items")] = items;
    bands[0] = band;
    json[QStringLiteral("bands")] = bands;
    const QByteArray file = QJsonDocument(json).toJson();
    bool refused = false;
    // `refused` stays false if the file is accepted, and the figure is then printed as 0.
    print("report_huge_picture_refused_ms", timeMedian(3, [&] {
              try {
                  (void)ReportLayout::fromFileBytes(file);
              } catch (const AppError&) {
                  refused = true;
              }
          }), "ms");
    print("report_huge_picture_refused", refused ? 1 : 0, "");
}
