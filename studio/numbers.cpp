#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "studio/write_back.h"

namespace studio {

std::string shortestNumber(float value) {
    if (!std::isfinite(value)) return "";
    char text[32];
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    std::string out = text;
    return out;
}

}  // namespace studio
