#pragma once
#include "platform/report/PreparedReport.h"
#include <QFontMetricsF>
#include <array>
#include <QRectF>

class QPainter;
class QPaintDevice;

// How the text of a cell is laid out, for measuring and for painting alike. Lines are a fixed
// 1.15 of the font size apart whatever the font's own line gap, so that a layout looks the same
// with any of the faces a machine substitutes for the one it names.
namespace ReportText {

constexpr double kLineFactor = 1.15;   // line pitch, in font sizes
constexpr double kBaseline = 0.92;     // baseline below the top of its line, in font sizes

double lineHeightMm(const PreparedStyle& style);
// Number of lines the text takes in a cell of that width (mm, padding included).
int lineCount(const PreparedStyle& style, double cellWidthMm, const QString& text);
// Paints the text inside `inner` (device pixels of the painter's device).
void draw(QPainter& painter, const PreparedStyle& style, const QString& text, const QRectF& inner);
// The font size (points) at which the text fits a cell of that size (mm): in one line no wider
// than the cell, or in wrapped lines no taller than it; the largest such size in steps of a
// quarter point, down to a smallest readable size. 0 when the style's own size fits. (The
// engine sizes one-line texts by proportion instead, up to half a point smaller.)
double fittingPointSize(const PreparedStyle& style, const QSizeF& cellMm, const QString& text);
constexpr double kSmallestPointSize = 4.0;
constexpr double kLargestPointSize = 2000.0;   // sizes above are measured as this one
// Measures one-line texts of a style quickly (the measuring device's metrics, made once).
class LineMeasure {
public:
    explicit LineMeasure(const PreparedStyle& style);
    // For a text that stays one line in the cell (no line break, and a style that does not wrap
    // or a cell too low for two lines): 0 when it fits at the style's own size, otherwise the
    // size it fits at (widths grow in proportion to the size). -1 for any other text.
    double oneLineSize(const QSizeF& cellMm, const QString& text) const;
private:
    // advances of the Latin characters, summed per text: shaping every cell's text is too slow
    // for long lists, and a sum of advances is never narrower than the shaped line by more
    // than its kerning
    mutable std::array<float, 0x180> m_advance;
    QFontMetricsF m_metrics;
    double m_pxPerMm;
    double m_emMm;
    double m_pitchMm;
    double m_pointSize;
    bool m_wraps;
};

// Where the letters of the text land in a cell (mm), from the glyphs' own outlines.
QRectF inkBox(const PreparedStyle& style, const QRectF& cellMm, const QString& text);

}
