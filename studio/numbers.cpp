#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>

#include "studio/write_back.h"

namespace studio {

std::string shortestNumber(float value) {
    if (!std::isfinite(value)) return "";
    // The fewest significant digits that read back as the same float...
    char text[48];
    int digits = 1;
    for (; digits < 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(value));
    const int exponent = std::atoi(std::strchr(text, 'e') + 1);
    // ...written plainly as an author would ("90", "0.001", "16777216"), in exponent form
    // only for very large or small numbers ("1e+20", "1e-07").
    if (exponent >= -4 && exponent < 16) {
        const int decimals = std::max(0, digits - 1 - exponent);
        std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    } else {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    }
    return text;
}

}  // namespace studio
