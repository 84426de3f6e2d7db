#include "platform/Keyboard.h"
#include "platform/OnScreenKeyboard.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

QString keyboardProgramPath()
{
#ifdef Q_OS_WIN
    // the working folder's first, as on the desks' old machines; else the one installed beside
    // the program
    const QString here = QDir::currentPath() + QStringLiteral("/klavye.exe");
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/klavye.exe");
    return QFileInfo::exists(here) || !QFileInfo::exists(beside) ? here : beside;
#else
    return QDir::currentPath() + QStringLiteral("/klavye");
#endif
}

bool launchKeyboardProgram()
{
    const QString program = keyboardProgramPath();
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(program, {}, QDir::currentPath());
}

void launchKeyboard()
{
#ifdef Q_OS_WIN
    // the desk's own keyboard program where it has one, else ours
    if (launchKeyboardProgram()) return;
#endif
    OnScreenKeyboard::toggle();
}
