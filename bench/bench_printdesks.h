#pragma once
#include <QString>

// Two desks saving intake receipts into one database at once, each printing every receipt
// directly as it is stored.
// One desk: `count` saves through its intake panel, each printed; prints "DONE n wrong" and a
// "YANLIS" line for each receipt that did not carry its own number, customer and amount.
int printDeskChild(const QString& location, const QString& settingsDir, int count, const QString& tag);
// Both desks on a fresh file, or on `server` (an empty database); prints the print_desks_*
// figures; 1 when a receipt came out wrong or a desk failed.
int benchPrintDesks(int count, const QString& server = QString());
