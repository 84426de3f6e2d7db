#pragma once
#include "platform/Workbook.h"
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

// The program's .xls reader as a test wraps it: a script beside the test's files that logs each
// start ("PID ARGUMENTS", one line), waits `delaySeconds`, then starts the real reader
// (veldoran-db beside the test program) on `readInstead` when given, else on the file asked for.
// Installed as the program's reader until resetXlsReader().
inline bool useXlsReaderStandIn(const QString& folder, const QString& log, const QString& readInstead = QString(),
                                double delaySeconds = 0)
{
    const QString script = folder + QStringLiteral("/okuyucu.sh");
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/veldoran-db");
    QString body = QStringLiteral("#!/bin/sh\necho \"$$ $*\" >> '%1'\n").arg(log);
    if (delaySeconds > 0) body += QStringLiteral("sleep %1\n").arg(delaySeconds);
    body += readInstead.isEmpty() ? QStringLiteral("exec '%1' \"$@\"\n").arg(tool)
                                  : QStringLiteral("exec '%1' xls '%2'\n").arg(tool, readInstead);
    f.write(body.toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
    Workbook::setXlsReader(script, {QStringLiteral("xls")});
    return true;
}

inline void resetXlsReader() { Workbook::setXlsReader(QString(), {QStringLiteral("xls")}); }

// The lines of a text file (the stand-in's log), empty ones left out.
inline QStringList linesOf(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
