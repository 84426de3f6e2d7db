#pragma once
#include <QString>
#include <QStringList>

// The workstation settings key (ZEMRA/VELDORAN). Every access opens the store afresh, so a value
// written by one window is read by the next reader at once.
namespace Settings {
QString read(const QString& name);                   // empty when absent
// Several values with one opening of the store, in the order of `names`.
QStringList read(const QStringList& names);
void write(const QString& name, const QString& value);
bool contains(const QString& name);
void remove(const QString& name);
// Stores a value in the background: readers in this program see it at once, the file gets it
// shortly after without the caller waiting for the disk. Used for the receipt counter, which the
// database backs (a lost write can only make the next number skip ahead, never repeat).
void writeSoon(const QString& name, const QString& value);
// Waits until every background write has reached the file (exit, tests).
void flush();
// Moves on with every value this program writes or removes here or through AnahtarTasi (the
// receipt counter's background writes aside): a reader may keep a value read while this stays
// the same. Only the one running program (one a user) writes the store.
quint64 changes();
// Removes what a killed program may have left beside the settings file (a lock file that would
// make the next write wait, temporary files). Safe at any time: it runs under the store's own
// lock, which the system drops when its holder dies.
void clearLeftovers();
QString filePath();                                  // where the store lives (empty where none)
QString currentKeyPath();                            // "Software\ZEMRA\VELDORAN"
QString legacyKeyPath();                             // "Software\BELTUK\FINDIK"
}

// Moves the legacy key's values into the current key and deletes the legacy key; raises AppError
// with one of three texts when it stops early.
void AnahtarTasi();
