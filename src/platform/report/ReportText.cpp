#include "platform/report/ReportText.h"
#include "platform/report/ReportEngine.h"
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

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

// Lays the text out in lines of `width` device pixels; returns the block's height.
double layOut(QTextLayout& tl, const PreparedStyle& s, const QString& text, double width, const QPaintDevice* dev) {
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
    for (;;) {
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
// Whether the letters fit: every line within the width (wrapped when the style wraps) and the
// lines, from the first one's top to the last one's letters, within the height.
bool fitsAt(const PreparedStyle& s, const QSizeF& cell, const QString& text) {
    const QPaintDevice* dev = referenceDevice();
    const double k = dev->logicalDpiX() / 25.4;
    const double innerWidth = (cell.width() - ReportEngine::kPadX) * k;   // as LineMeasure
    const QFontMetricsF fm(s.font, const_cast<QPaintDevice*>(dev));
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool wide = false;
    for (const QString& line : lines)
        if (fm.horizontalAdvance(line) > innerWidth + 0.05 * k) { wide = true; break; }
    int n = int(lines.size());
    if (wide) {
        if (!s.wordWrap) return false;
        n = lineCount(s, cell.width(), text);
    }
    const double em = s.font.pointSizeF() * 25.4 / 72.0;
    return (n - 1) * lineHeightMm(s) + em <= cell.height() + 0.05;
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
            width = m_metrics.horizontalAdvance(text);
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
    PreparedStyle s = style;
    const double own = style.font.pointSizeF();
    double size = std::floor(own * 4 - 1) / 4;
    for (; size > kSmallestPointSize; size -= 0.25) {
        s.font.setPointSizeF(size);
        if (fitsAt(s, cellMm, text)) return size;
    }
    return kSmallestPointSize;
}

void draw(QPainter& p, const PreparedStyle& style, const QString& text, const QRectF& inner) {
    QTextLayout tl(QString(), style.font, p.device());
    const double h = layOut(tl, style, text, inner.width(), p.device());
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
