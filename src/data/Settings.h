#pragma once
#include <QString>

// The workstation settings key (ZEMRA/VELDORAN). Every access opens the store afresh, so a value
// written by one window is read by the next reader at once.
namespace Settings {
QString read(const QString& name);                   // empty when absent
void write(const QString& name, const QString& value);
bool contains(const QString& name);
void remove(const QString& name);
QString currentKeyPath();                            // "Software\ZEMRA\VELDORAN"
QString legacyKeyPath();                             // "Software\BELTUK\FINDIK"
}

// Moves the legacy key's values into the current key and deletes the legacy key; raises AppError
// with one of three texts when it stops early.
void AnahtarTasi();
