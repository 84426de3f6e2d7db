#pragma once
#include <QString>

// The on-screen keyboard is an outside program in the working directory ("klavye.exe" on
// Windows, "klavye" elsewhere). Starting it is fire-and-forget: a missing or failing program is
// silently ignored.
QString keyboardProgramPath();
void launchKeyboard();
