#pragma once
#include "platform/report/ReportLayout.h"

// The built-in layouts of the receipts and lists, and the names of the report datasets they
// read. Every layout is plain data; a template file may replace the intake receipt's.
namespace ReceiptLayouts {

// report dataset names
inline const QString dsTablo3 = QStringLiteral("TABLO3");
inline const QString dsProfile = QStringLiteral("frxDBDatasetureticiler");
inline const QString dsYedek1 = QStringLiteral("YEDEK_1");
inline const QString dsCustomers = QStringLiteral("frxDBDatasetMusteriler");
inline const QString dsLedger = QStringLiteral("frxDBDatasetcarihareketleri");
inline const QString dsFinance = QStringLiteral("frxDBDatasetFinans");
inline const QString dsExpenses = QStringLiteral("frxDBMASRAFGIDERLERI");
inline const QString dsProducerStatement = QStringLiteral("MUSTAHSIL");

ReportLayout intakeReceipt();          // frxUretimHizmetFormu
ReportLayout collectionReceipt();      // frxTAHSILAT
ReportLayout paymentReceipt();         // frxODEME
ReportLayout customersList();          // frxReportMusteriler
ReportLayout accountStatement();       // frxCariHesapEkstresi
ReportLayout financeReport();          // frxCariFinans
ReportLayout expensesList();           // frxReportMASRAFGIDERLER
// "Müstahsil Dökümü", A4 across: one money column per deduction name (fields Kesinti1, Kesinti2,
// ...), the period in the title (field Donem of the rows).
ReportLayout producerStatement(const QStringList& deductionNames);

// The picture in the intake receipt's logo cell.
QImage workplaceLogo();

}
