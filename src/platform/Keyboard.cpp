#include "platform/Keyboard.h"
#include "platform/OnScreenKeyboard.h"
#include <QDir>
#include <QFileInfo>
#include <QProcess>

QString keyboardProgramPath()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("klavye.exe");
#else
    const QString name = QStringLiteral("klavye");
#endif
    return QDir::currentPath() + QLatin1Char('/') + name;
}

void launchKeyboardProgram()
{
    const QString program = keyboardProgramPath();
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return;
    QProcess::startDetached(program, {}, QDir::currentPath());
}

void launchKeyboard()
{
#ifdef Q_OS_WIN
    launchKeyboardProgram();
#else
    OnScreenKeyboard::toggle();
#endif
}
