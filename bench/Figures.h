#pragma once
// Printing and timing of the benchmark figures: one line per figure, "name value unit".
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Put before every figure's name while set ("pg_" for the figures measured on the server).
inline const char*& figurePrefix()
{
    static const char* prefix = "";
    return prefix;
}

inline void print(const char* name, double value, const char* unit)
{
    std::printf("%s%s %.3f %s\n", figurePrefix(), name, value, unit);
    std::fflush(stdout);
}

inline double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Median of `runs` timings of `f`; `between` runs untimed before each one.
inline double timeMedian(int runs, const std::function<void()>& f, const std::function<void()>& between = {})
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        if (between) between();
        QElapsedTimer t;
        t.start();
        f();
        v.push_back(ms(t));
    }
    return median(v);
}
