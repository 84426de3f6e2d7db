// The Windows build's stand-in: the scale figures need a pseudo-terminal as the indicator.
#include "bench/bench_scale.h"

void benchScale(const BenchConfig&, int) {}
