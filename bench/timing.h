// Small timing helpers the benchmarks share.
#pragma once
#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

inline double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The middle of the samples (the upper one of an even count), 0 for none.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace bench
