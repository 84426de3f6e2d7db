#pragma once
#include "bench/Generator.h"

// The live weight display against the desk's work: intake saves and the day box with a scale
// indicator sending a line every 50 ms, against the same with no scale, `seconds` each
// (scale_off_* / scale_on_* figures, the lines read, the GUI thread's processor time).
void benchScale(const BenchConfig& cfg, int seconds);
