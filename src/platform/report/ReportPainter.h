#pragma once
#include "platform/report/PreparedReport.h"
#include <QImage>
#include <QPageLayout>

class QPainter;
class QPrinter;

// Paints prepared pages on any device: printer, PDF file, screen image. Coordinates come from
// the device's own resolution, so one page looks the same everywhere.
namespace ReportPainter {

// Paints one page with the page's top-left corner at the painter's origin.
void paintPage(QPainter& painter, const PreparedReport& report, int page);
// One page as an image at the given resolution (dots per inch), white paper.
QImage renderPage(const PreparedReport& report, int page, double dpi);
// Paper size and orientation of the report, without margins (the layout keeps its own).
QPageLayout pageLayout(const PreparedReport& report);
// Writes the pages `copies` times, one copy after the other; throws AppError when it can't.
void writePdf(const PreparedReport& report, const QString& path, int copies = 1);
// Sends the pages to a printer that is set up (name, copies); throws AppError when it can't.
void print(const PreparedReport& report, QPrinter& printer);

}
