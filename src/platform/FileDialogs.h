#pragma once
#include <QString>

class QWidget;

// The program's file dialogs. They tell a file's kind by its name alone: a dialog that looked
// inside the files it lists would open and close the database's -wal and -shm files in this
// process, and closing any handle on a file releases every lock the process holds on it, the
// database engine's included. An empty answer means the operator cancelled.
namespace FileDialogs {
QString saveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter = QString());
QString openFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter = QString());
} // namespace FileDialogs
