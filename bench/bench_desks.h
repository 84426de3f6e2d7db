#pragma once
#include <QString>
#include <QStringList>

// Desks posting into one file at once, each a process of its own.
struct DesksResult {
    int postings = 0, conflicts = 0, refused = 0, findings = 0;
    qint64 lostUpdates = 0, duplicates = 0, emptyCancelled = 0;
    bool crashed = false;
    double ms = 0;
    // nothing lost, doubled or half-stored, and nothing refused that a lone desk would store
    bool sound() const { return !crashed && refused == 0 && lostUpdates == 0 && duplicates == 0 && emptyCancelled == 0 && findings == 0; }
};

class QProcess;
// Starts this program once per argument list and waits until each has printed READY (its file is
// open); their output so far is in the list returned beside them, in the same order.
QList<QProcess*> startDesks(const QList<QStringList>& arguments, QList<QByteArray>& out);

// One desk: `count` postings of the comma-separated kinds in turn.
int deskChild(const QString& path, const QString& settingsDir, int count, const QString& tag, const QString& kinds);
// One process per entry of `deskKinds`, all released at once on a fresh file.
DesksResult runDesks(const QStringList& deskKinds, int count, const QString& server = QString());
// `procs` desks posting a mixed stream; prints the desks_* figures; 1 when unsound.
int benchDesks(int procs, int count, const QString& server = QString());
// Every pair of posting kinds against each other; 1 when any pair is unsound.
int benchDeskPairs(int count);
