#pragma once

// The width of the screen the windows scale themselves by; tests set an override.
namespace Screen {
extern int widthOverride;   // 0: the primary screen's width
int width();
extern int heightOverride;  // 0: the primary screen's available height
int availableHeight();      // what windows may take, without the desktop's panels
}
