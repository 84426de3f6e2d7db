#pragma once
#include <QString>

// The keyboard command of the windows ("KLAVYE"). On Windows it starts the outside program
// "klavye.exe" of the working directory when it is there; otherwise, and elsewhere, it shows the
// program's own on-screen keyboard (OnScreenKeyboard), or hides it when it is showing.
void launchKeyboard();

// The outside keyboard program in the working directory ("klavye.exe" on Windows, "klavye"
// elsewhere). Starting it is fire-and-forget: false when it is missing, not runnable or did not
// start, and nothing else is said.
QString keyboardProgramPath();
bool launchKeyboardProgram();
