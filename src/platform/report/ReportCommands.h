#pragma once
#include "platform/report/ReportLayout.h"
#include <QString>
#include <initializer_list>
#include <utility>

class QObject;
class Report;
class RowSource;

// How a window gets a report object and hands it out, whatever the report prints.

// A report object over `layout`, owned by `owner`, with each dataset name bound to its rows.
Report* makeReport(const ReportLayout& layout, QObject* owner,
                   std::initializer_list<std::pair<QString, RowSource*>> datasets);
// A list over its views as the caller has narrowed them, in a modal preview.
void showListReport(Report* report);
// Prepared and sent to the printer at once: no dialog, `copies` copies. An empty `printer`
// keeps the one the report already has (its template's, or the default).
void printWithoutDialog(Report* report, const QString& printer, int copies);
