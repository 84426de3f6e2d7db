#include "platform/report/ReportText.h"
#include "platform/report/ReportEngine.h"
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <limits>

namespace ReportText {

namespace {

const QPaintDevice* referenceDevice() {
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(600 / 0.0254);
        img.setDotsPerMeterX(dotsPerMeter);
        img.setDotsPerMeterY(dotsPerMeter);
        return img;
    }();
    return &device;
}

double fontPx(const PreparedStyle& s, const QPaintDevice* dev) {
    return s.font.pointSizeF() * dev->logicalDpiY() / 72.0;
}

// Lays the text out in lines of `width` device pixels, at most `maxLines` of them (a text longer
// than its box shows is not laid out past it); returns the block's height.
double layOut(QTextLayout& tl, const PreparedStyle& s, const QString& text, double width, const QPaintDevice* dev,
              int maxLines = std::numeric_limits<int>::max()) {
    QString t = text;
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    tl.setText(t);
    tl.setFont(QFont(s.font, dev));   // metrics of the device, not of the screen
    QTextOption opt;
    opt.setWrapMode(s.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    opt.setAlignment(s.hAlign == HAlign::Left ? Qt::AlignLeft : s.hAlign == HAlign::Right ? Qt::AlignRight : Qt::AlignHCenter);
    tl.setTextOption(opt);
    const double em = fontPx(s, dev);
    const double pitch = em * kLineFactor;
    int n = 0;
    tl.beginLayout();
    while (n < maxLines) {
        QTextLine line = tl.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, n * pitch + em * kBaseline - line.ascent()));
        ++n;
    }
    tl.endLayout();
    return std::max(1, n) * pitch;
}

double verticalOffset(const PreparedStyle& s, double boxHeight, double blockHeight) {
    switch (s.vAlign) {
    case VAlign::Top: return 0;
    case VAlign::Center: return (boxHeight - blockHeight) / 2;
    case VAlign::Bottom: return boxHeight - blockHeight;
    }
    return 0;
}

} // namespace

double lineHeightMm(const PreparedStyle& style) {
    return style.font.pointSizeF() * 25.4 / 72.0 * kLineFactor;
}

int lineCount(const PreparedStyle& style, double cellWidthMm, const QString& text) {
    if (text.isEmpty()) return 1;
    const QPaintDevice* dev = referenceDevice();
    const double k = dev->logicalDpiX() / 25.4;
    QTextLayout tl(QString(), style.font, const_cast<QPaintDevice*>(dev));
    layOut(tl, style, text, std::max(1.0, (cellWidthMm - 2 * ReportEngine::kPadX) * k), dev);
    return std::max(1, tl.lineCount());
}

namespace {
// The number of lines a cell of that height shows at the style's size: from the first line's top
// to the last one's letters.
int linesShown(const PreparedStyle& s, double cellHeightMm) {
    const double em = s.font.pointSizeF() * 25.4 / 72.0;
    if (em > cellHeightMm + 0.05) return 0;
    return 1 + int(std::min(1e6, std::floor((cellHeightMm + 0.05 - em) / lineHeightMm(s))));
}

// Whether one line of text is wider than `room` device pixels. A long line is measured by growing
// prefixes, so that a text far wider than its cell costs about what the cell holds.
bool wider(const QFontMetricsF& fm, const QString& line, double room) {
    for (qsizetype n = 256; n < line.size(); n *= 4)
        if (fm.horizontalAdvance(line.left(n)) > room) return true;
    return fm.horizontalAdvance(line) > room;
}

// Whether the letters fit: every line within the width (wrapped when the style wraps) and the
// lines, from the first one's top to the last one's letters, within the height. Costs what the
// cell can show, not what the text holds.
bool fitsAt(const PreparedStyle& s, const QSizeF& cell, const QString& text) {
    const int shown = linesShown(s, cell.height());
    if (shown == 0) return false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > shown) return false;
    const QPaintDevice* dev = referenceDevice();
    const double k = dev->logicalDpiX() / 25.4;
    const double innerWidth = (cell.width() - ReportEngine::kPadX) * k;   // as LineMeasure
    const QFontMetricsF fm(s.font, const_cast<QPaintDevice*>(dev));
    bool wide = false;
    for (const QString& line : lines)
        if (wider(fm, line, innerWidth + 0.05 * k)) { wide = true; break; }
    if (!wide) return true;
    if (!s.wordWrap) return false;
    // wrapped: laid out no further than one line past what the cell shows
    QTextLayout tl(QString(), s.font, const_cast<QPaintDevice*>(dev));
    layOut(tl, s, text, std::max(1.0, (cell.width() - 2 * ReportEngine::kPadX) * k), dev, shown + 1);
    return tl.lineCount() <= shown;
}
} // namespace

LineMeasure::LineMeasure(const PreparedStyle& style)
    : m_metrics(style.font, const_cast<QPaintDevice*>(referenceDevice())),
      m_pxPerMm(referenceDevice()->logicalDpiX() / 25.4),
      m_emMm(style.font.pointSizeF() * 25.4 / 72.0), m_pitchMm(lineHeightMm(style)),
      m_pointSize(style.font.pointSizeF()), m_wraps(style.wordWrap) {
    m_advance.fill(-1);
}

double LineMeasure::oneLineSize(const QSizeF& cell, const QString& text) const {
    if (m_emMm > cell.height() + 0.05 || text.contains(QLatin1Char('\n'))) return -1;
    if (m_wraps && m_pitchMm + m_emMm <= cell.height() + 0.05) return -1;   // it may wrap instead
    // a line may take one side's padding: aligned to either side or centred, it still ends
    // inside the cell
    const double room = (cell.width() - ReportEngine::kPadX + 0.05) * m_pxPerMm;
    double width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= m_advance.size()) {
            // shaped as a whole; a long text by growing prefixes, no further than decides the size
            const double smallestWidth = room * m_pointSize / kSmallestPointSize / 0.98;
            width = 0;
            for (qsizetype n = 256; n < text.size() && width <= smallestWidth; n *= 4)
                width = m_metrics.horizontalAdvance(text.left(n));
            if (width <= smallestWidth) width = m_metrics.horizontalAdvance(text);
            break;
        }
        if (m_advance[u] < 0) m_advance[u] = float(m_metrics.horizontalAdvance(c));
        width += m_advance[u];
    }
    if (width <= room) return 0;
    // a little below the proportional size, for kerning and rounding
    return std::max(kSmallestPointSize, std::floor(m_pointSize * room / width * 0.98 * 4) / 4);
}

double fittingPointSize(const PreparedStyle& style, const QSizeF& cellMm, const QString& text) {
    if (text.isEmpty() || fitsAt(style, cellMm, text)) return 0;
    // sizes in quarter points below the style's own; a smaller size never fits worse, so the
    // largest that fits is found by halving the range (a handful of measurements at any size)
    PreparedStyle s = style;
    const auto fits = [&](int quarters) {
        s.font.setPointSizeF(quarters / 4.0);
        return fitsAt(s, cellMm, text);
    };
    const int smallest = int(kSmallestPointSize * 4);
    const int largest = int(std::floor(std::min(style.font.pointSizeF(), kLargestPointSize) * 4 - 1));
    if (largest <= smallest) return kSmallestPointSize;
    if (fits(largest)) return largest / 4.0;   // most often it just misses
    int good = smallest, bad = largest;        // the smallest size is taken whether it fits or not
    while (bad - good > 1) {
        const int mid = good + (bad - good) / 2;
        (fits(mid) ? good : bad) = mid;
    }
    return good / 4.0;
}

void draw(QPainter& p, const PreparedStyle& style, const QString& text, const QRectF& inner) {
    QTextLayout tl(QString(), style.font, p.device());
    // the cell clips its text: from the top down, lines below it are not laid out at all
    int maxLines = std::numeric_limits<int>::max();
    if (style.vAlign == VAlign::Top) {
        const double pitch = fontPx(style, p.device()) * kLineFactor;
        if (pitch > 0) maxLines = int(std::min(1e6, std::ceil(inner.height() / pitch))) + 1;
    }
    const double h = layOut(tl, style, text, inner.width(), p.device(), maxLines);
    tl.draw(&p, QPointF(inner.left(), inner.top() + verticalOffset(style, inner.height(), h)));
}

QRectF inkBox(const PreparedStyle& style, const QRectF& cell, const QString& text) {
    const QPaintDevice* dev = referenceDevice();
    const double k = dev->logicalDpiX() / 25.4;
    const QRectF inner(cell.x() * k + ReportEngine::kPadX * k, cell.y() * k + ReportEngine::kPadY * k,
                       (cell.width() - 2 * ReportEngine::kPadX) * k, (cell.height() - 2 * ReportEngine::kPadY) * k);
    QTextLayout tl(QString(), style.font, const_cast<QPaintDevice*>(dev));
    const double h = layOut(tl, style, text, std::max(1.0, inner.width()), dev);
    const QPointF origin(inner.left(), inner.top() + verticalOffset(style, inner.height(), h));
    QFontMetricsF fm(style.font, const_cast<QPaintDevice*>(dev));
    QRectF box;
    const QString t = tl.text();
    for (int i = 0; i < tl.lineCount(); ++i) {
        const QTextLine line = tl.lineAt(i);
        QString part = t.mid(line.textStart(), line.textLength());
        part.remove(QChar::LineSeparator);
        if (part.trimmed().isEmpty()) continue;
        const QRectF glyphs = fm.tightBoundingRect(part);   // relative to the baseline's start
        const QPointF baseline = origin + QPointF(line.naturalTextRect().left(), line.y() + line.ascent());
        box |= glyphs.translated(baseline);
    }
    return QRectF(box.x() / k, box.y() / k, box.width() / k, box.height() / k);
}

}
