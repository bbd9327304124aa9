/*
 * Converts a whole string to a 32-bit unsigned value in the given base: blanks, sign and prefix
 * are skipped, digits are gathered in 64 bits, and other trailing text makes it fail without
 * touching out.
 */
#include "platform/lua4/numparse.h"

#include <cctype>
#include <cstdint>

namespace lua4::host {

namespace {

int digitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

}  // namespace

bool parseUnsigned(const char* s, int base, double& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (std::isspace(*p)) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // The prefix counts only with a hex digit after it; plain "0x" reads as 0 and then fails at
    // the x.
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16) p += 2;
    const unsigned char* digits = p;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; digitValue(*p) < base; ++p) {
        value = value * base + digitValue(*p);
        if (value > UINT32_MAX) {
            overflow = true;
            value = UINT32_MAX;
        }
    }
    if (p == digits) return false;
    while (std::isspace(*p)) ++p;
    if (*p != '\0') return false;
    std::uint32_t n = static_cast<std::uint32_t>(value);
    // "-1" gives 4294967295; a saturated value is not negated.
    if (!overflow && negative) n = static_cast<std::uint32_t>(0u - n);
    out = n;
    return true;
}

}  // namespace lua4::host
