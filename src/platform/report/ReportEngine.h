#pragma once
#include "platform/report/PreparedReport.h"
#include <QDateTime>
#include <QHash>
#include <QPointer>

class RowSource;

// Builds pages from a layout and its datasets.
//
// Band order: the title once at the top of the first page, the page header at the top of every
// page (below the title on the first), one master data band per row of its dataset, the summary
// after the last row, the page footer at the bottom of every page. A band that does not fit in
// what is left of a page starts a new page.
//
// Which row a placeholder reads: the master band's dataset gives the row being printed (its
// first row before the rows start, its last row after them); any other dataset gives the
// current row of its source (its first row when it has no current row).
namespace ReportEngine {

// Inner padding of text cells, mm.
constexpr double kPadX = 0.5;
constexpr double kPadY = 0.3;

using Datasets = QHash<QString, QPointer<RowSource>>;   // keys are lower-case dataset names

PreparedReport prepare(const ReportLayout& layout, const Datasets& datasets, const QDateTime& now);

PreparedStyle styleFor(const ReportItem& item);
QFont fontFor(const ReportItem& item);
// Height in mm that the text needs inside a cell of the given width (padding included).
double textHeight(const PreparedStyle& style, double widthMm, const QString& text);
// Height of a cell that grows with its text: its own height holds the first line, and it grows
// by one line for every further line the text needs.
double grownHeight(const PreparedStyle& style, const QSizeF& cellMm, const QString& text);

}
