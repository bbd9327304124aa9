// The key rule as a plain scan from i = 1: the reference the binary search in valueAt is
// checked against, and the baseline the core benchmark measures it against.
#pragma once
#include <cstddef>
#include <vector>

#include "anim/keys.h"

inline float linearScanValue(const std::vector<FloatKey>& k, float t) {
    const std::size_t n = k.size();
    if (n == 0) return 0;
    if (n == 1 || t <= k[0].time) return k[0].value;
    if (t >= k[n - 1].time) return k[n - 1].value;
    std::size_t i = 1;
    while (!(t < k[i].time)) ++i;
    const float u = (t - k[i - 1].time) / (k[i].time - k[i - 1].time);
    return (1 - u) * k[i - 1].value + u * k[i].value;
}
