// The shortest of several timed runs, for the archive benchmarks.
#pragma once
#include <algorithm>
#include <chrono>

template <typename F>
double bestSeconds(int runs, F&& f) {
    using Clock = std::chrono::steady_clock;
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}
