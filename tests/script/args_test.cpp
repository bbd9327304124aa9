/*
 * Pins down how script numbers, which are doubles, become 32-bit integers, floats and packed
 * colours, mostly at the edges of each target type's range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "script/args.h"

namespace {

TEST(ScriptArgs, IntegersTruncateTowardZero) {
    struct Case {
        double in;
        std::int32_t out;
    };
    // INT32_MIN is both a real result, for -2147483648.0, and the answer for whatever doesn't fit:
    // 2147483648.0 is one past the largest integer and gives the same value as NaN or infinity. A
    // caller can't tell these apart from the result.
    const Case cases[] = {
        {1.9, 1}, {-0.5, 0}, {-1.9, -1}, {0.99, 0}, {2147483647.0, 2147483647},
        {-2147483648.0, INT32_MIN}, {2147483648.0, INT32_MIN}, {1e300, INT32_MIN},
        {-1e300, INT32_MIN}, {NAN, INT32_MIN}, {INFINITY, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(truncateToInt(c.in), c.out) << c.in;
}

TEST(ScriptArgs, NumbersNarrowToTheNearestFloat) {
    EXPECT_EQ(narrowToFloat(0.1), 0.1f);
    // Too large a magnitude becomes an infinity of the same sign; it isn't clamped to FLT_MAX.
    EXPECT_EQ(narrowToFloat(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrowToFloat(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrowToFloat(3.4028235e38), 3.4028235e38f);
    EXPECT_EQ(narrowToFloat(3.40282356e38), 3.4028235e38f);  // rounds down to FLT_MAX
    EXPECT_TRUE(std::isnan(narrowToFloat(NAN)));
}

TEST(ScriptArgs, ColoursCombineWithoutMasking) {
    EXPECT_EQ(packColour(255, 0, 0, 255), 0xFFFF0000u);
    EXPECT_EQ(packColour(255, 128, 0, 255), 0xFFFF8000u);
    // Green is shifted by 8 bits unmasked, so 256 carries into red as 0x00010000. In the next
    // check the alpha's single set bit is shifted out of the 32-bit result, leaving 0.
    EXPECT_EQ(packColour(0, 256, 0, 0), 0x00010000u);
    EXPECT_EQ(packColour(0, 0, 0, INT32_MIN), 0u);
}

}  // namespace
