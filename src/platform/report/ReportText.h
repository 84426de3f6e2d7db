#pragma once
#include "platform/report/PreparedReport.h"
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
// Where the letters of the text land in a cell (mm), from the glyphs' own outlines.
QRectF inkBox(const PreparedStyle& style, const QRectF& cellMm, const QString& text);

}
