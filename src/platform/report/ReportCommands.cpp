/*
 * Helpers that windows call to build a Report, bind its datasets and show or print it.
 * printWithoutDialog sets the printer, the dialog flag and the copy count on PrintOptions and then
 * prints.
 */
#include "platform/report/ReportCommands.h"
#include "platform/report/Report.h"

Report* makeReport(const ReportLayout& layout, QObject* owner,
                   std::initializer_list<std::pair<QString, RowSource*>> datasets) {
    auto* report = new Report(layout.name, owner);
    report->setLayout(layout);
    for (const auto& [name, rows] : datasets) report->bindDataset(name, rows);
    return report;
}

void showListReport(Report* report) {
    report->ShowReport();
}

void printWithoutDialog(Report* report, const QString& printer, int copies) {
    if (!printer.isEmpty()) report->PrintOptions.Printer = printer;
    // Prepared here so that Print sends pages built from the datasets as they are at this call,
    // not an earlier preparation.
    report->PrepareReport();
    report->PrintOptions.ShowDialog = false;
    report->PrintOptions.Copies = copies;
    report->Print();
}
