#pragma once
#include <QString>

// The keyboard command of the windows ("KLAVYE"). On Windows it starts the outside program
// "klavye.exe" of the working directory; elsewhere it shows the program's own on-screen
// keyboard (OnScreenKeyboard), or hides it when it is showing.
void launchKeyboard();

// The outside keyboard program in the working directory ("klavye.exe" on Windows, "klavye"
// elsewhere). Starting it is fire-and-forget: a missing or failing program is silently ignored.
QString keyboardProgramPath();
void launchKeyboardProgram();
