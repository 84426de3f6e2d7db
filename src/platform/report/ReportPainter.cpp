/*
 * Draws prepared report pages onto any QPainter device, and wraps that drawing for three outputs:
 * an in-memory image, a PDF file and a printer. Report geometry is in millimetres. paintPage
 * converts it with a dots-per-millimetre factor read from the painter's device, so the same page
 * data renders at any resolution. renderPage, writePdf and print each open a painter on their
 * device and call paintPage once per page. writePdf and print first apply the margin-free layout
 * from pageLayout, and a failure to begin or end painting becomes an AppError.
 */
#include "platform/report/ReportPainter.h"
#include "platform/Errors.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportText.h"
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace ReportPainter {

namespace {

// Scales the origin as well as the size by k, turning a millimetre rect into device pixels.
QRectF scaled(const QRectF& r, double k) {
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

void paintFrame(QPainter& p, const QRectF& r, const ReportFrame& fr, double k) {
    // A frame with no side set draws nothing.
    if (!fr.any()) return;
    QPen pen(fr.color);
    // The width is scaled from mm but kept at one device pixel or more. For example, 0.1 mm at 96
    // dpi is about 0.38 px and is drawn as 1 px, so hairlines stay visible.
    pen.setWidthF(std::max(fr.width * k, 1.0));
    // Square caps extend each line by half the pen width, so separately drawn sides meet at the
    // corners without notches.
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    // A full frame is one rectangle. The brush is cleared so the rectangle does not paint over the
    // cell's content.
    if (fr.all()) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        return;
    }
    if (fr.top) p.drawLine(r.topLeft(), r.topRight());
    if (fr.bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
    if (fr.left) p.drawLine(r.topLeft(), r.bottomLeft());
    if (fr.right) p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

void paintPage(QPainter& p, const PreparedReport& report, int page) {
    // A page index out of range draws nothing and reports nothing.
    if (page < 0 || page >= report.pages.size()) return;
    // At 600 dpi this is 600 / 25.4, about 23.6 px per mm. The X resolution serves both axes.
    const double k = p.device()->logicalDpiX() / 25.4;   // device dots per mm
    // The render hints are set between save and restore, so the caller's painter gets its state
    // back.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PreparedItem& it : report.pages[page].items) {
        // it.style indexes report.styles directly.
        const PreparedStyle& s = report.styles[it.style];
        // A line uses its rect as a start point and an extent: it runs from the top-left corner to
        // left + width, top + height. It gets no fill and no frame.
        if (it.kind == ItemKind::Line) {
            QPen pen(s.textColor);
            pen.setWidthF(std::max(s.lineWidth * k, 1.0));
            p.setPen(pen);
            p.drawLine(QPointF(it.rect.left() * k, it.rect.top() * k),
                       QPointF((it.rect.left() + it.rect.width()) * k, (it.rect.top() + it.rect.height()) * k));
            continue;
        }
        const QRectF r = scaled(it.rect, k);
        // The fill goes first, the content next and the frame last, so borders are never covered.
        if (s.fill.isValid()) p.fillRect(r, s.fill);
        if (it.kind == ItemKind::Picture) {
            if (!s.picture.isNull()) {
                // The picture is inset half a millimetre per side, scaled to fit with its aspect
                // ratio kept, and centred. A 200x100 image in a 40x40 mm inner box becomes 40x20
                // mm, centred vertically.
                const QRectF inner = r.adjusted(k * 0.5, k * 0.5, -k * 0.5, -k * 0.5);
                QSizeF size = QSizeF(s.picture.size()).scaled(inner.size(), Qt::KeepAspectRatio);
                QRectF target(QPointF(0, 0), size);
                target.moveCenter(inner.center());
                p.drawImage(target, s.picture);
            }
        } else if (!it.text.isEmpty()) {
            // The clip is pushed per item, so text that overflows is cut at its own cell and later
            // items are not clipped.
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
            p.setPen(s.textColor);
            const QRectF inner = r.adjusted(ReportEngine::kPadX * k, ReportEngine::kPadY * k,
                                            -ReportEngine::kPadX * k, -ReportEngine::kPadY * k);
            ReportText::draw(p, s, it.text, inner);
            p.restore();
        }
        paintFrame(p, r, s.frame, k);
    }
    p.restore();
}

QImage renderPage(const PreparedReport& report, int page, double dpi) {
    // A 210 mm page at 96 dpi is round(210 x 3.78) = 794 px wide. Each side is at least 1 px.
    const double k = dpi / 25.4;
    QImage img(qMax(1, qRound(report.pageWidth * k)), qMax(1, qRound(report.pageHeight * k)),
               QImage::Format_ARGB32_Premultiplied);
    // Stores the resolution in the image so its logicalDpiX matches dpi. paintPage reads that
    // value back to compute k.
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // The image's pixels are uninitialised until filled. White stands for the paper.
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, report, page);
    p.end();
    return img;
}

QPageLayout pageLayout(const PreparedReport& report) {
    // Orientation comes from the page's proportions. The size is always passed as portrait plus a
    // flag, so a 297x210 page becomes 210x297 paper in landscape. FuzzyMatch lets a size close to
    // a standard one take that standard size.
    const bool landscape = report.pageWidth > report.pageHeight;
    const QSizeF portrait = landscape ? QSizeF(report.pageHeight, report.pageWidth)
                                      : QSizeF(report.pageWidth, report.pageHeight);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void writePdf(const PreparedReport& report, const QString& path, int copies) {
    QPdfWriter writer(path);
    // This resolution is what paintPage reads back, giving about 23.6 px per mm in the PDF.
    writer.setResolution(600);
    writer.setTitle(report.documentName.isEmpty() ? report.name : report.documentName);
    writer.setCreator(QStringLiteral("VELDORAN"));
    writer.setPageLayout(pageLayout(report));
    QPainter p;
    if (!p.begin(&writer)) throw AppError(QStringLiteral("PDF dosyası yazılamadı: ") + path);
    bool first = true;
    // A copies value below 1 still writes one copy. newPage comes before every page except the
    // very first, so the file does not start with a blank page.
    for (int c = 0; c < std::max(1, copies); ++c) {
        for (int i = 0; i < report.pageCount(); ++i) {
            if (!first) writer.newPage();
            first = false;
            paintPage(p, report, i);
        }
    }
    // end() finishes writing the file, and a false result means it was not written completely.
    if (!p.end()) throw AppError(QStringLiteral("PDF dosyası yazılamadı: ") + path);
}

void print(const PreparedReport& report, QPrinter& printer) {
    // Full-page mode puts the painter's origin at the paper edge instead of the printable area,
    // matching the zero margins of pageLayout.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(report));
    // A document name the caller already set is kept.
    if (printer.docName().isEmpty()) printer.setDocName(report.name);
    QPainter p;
    if (!p.begin(&printer)) throw AppError(QStringLiteral("Yazıcıya yazdırılamadı: ") + printer.printerName());
    for (int i = 0; i < report.pageCount(); ++i) {
        if (i > 0) printer.newPage();
        paintPage(p, report, i);
    }
    // the job is handed to the print system at the end; a refusal there is a failed print
    if (!p.end() || printer.printerState() == QPrinter::Error)
        throw AppError(QStringLiteral("Yazıcıya yazdırılamadı: ") + printer.printerName());
}

} // namespace ReportPainter
