// Writing an editor's track as linear keys: steps as pairs of keys a frame apart, linear
// keys as they are, smooth and ramp keys by the fewest keys that stay within the tolerance
// (one a row when it takes that many), checked against the editor's own curve.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "app/sync/sync_bake.h"

namespace {

constexpr double kRows = 16;  // rows a second

TEST(SyncBake, StepsBecomePairsAndLinearKeysStay) {
    SyncTrack t;
    t.setKey({0, 1, SYNC_STEP});
    t.setKey({16, 3, SYNC_LINEAR});
    t.setKey({32, 0, SYNC_STEP});
    t.setKey({33, 0, SYNC_STEP});  // same value: no pair
    t.setKey({34, 5, SYNC_STEP});
    BakeRules rules;
    rules.rowsPerSecond = kRows;
    const std::vector<BakedKey> got = bakeSyncTrack(t, rules);
    const std::vector<BakedKey> want = {
        {0, 1}, {1 - 1.0 / 60, 1}, {1, 3}, {2, 0}, {2 + 1 / kRows, 0}, {2 + 2 / kRows - 1.0 / 60, 0}, {2 + 2 / kRows, 5},
    };
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].time, want[i].time) << i;
        EXPECT_DOUBLE_EQ(got[i].value, want[i].value) << i;
    }
}

// Random tracks of every interpolation: the baked keys give the editor's value at every
// row within the tolerance, except in the frame before a step's jump; a smooth
// or ramp segment takes fewer keys than rows when the tolerance allows it, one a row when not.
TEST(SyncBake, CurvesStayWithinTheToleranceWithFewKeys) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        SyncTrack t;
        std::uint32_t row = random() % 20;
        for (int k = 0; k < 6; ++k) {
            t.setKey({row, float(int(random() % 2001) - 1000) / 10, std::uint8_t(random() % 4)});
            row += 1 + random() % 200;
        }
        BakeRules rules;
        rules.rowsPerSecond = kRows;
        const std::vector<BakedKey> baked = bakeSyncTrack(t, rules);
        const auto& keys = t.keys();
        for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
            const SyncKey &a = keys[i], &b = keys[i + 1];
            const double tolerance = std::abs(double(b.value) - a.value) * rules.tolerance + 1e-6;
            std::size_t inside = 0;
            for (const BakedKey& k : baked) inside += k.time > a.row / kRows && k.time < b.row / kRows;
            for (double r = a.row; r <= b.row; r += 1) {
                if (a.interpolation == SYNC_STEP && r / kRows > b.row / kRows - rules.frameSeconds) continue;
                EXPECT_NEAR(linearValueAt(baked, r / kRows), t.valueAt(r), tolerance)
                    << "round " << round << " key " << i << " interpolation " << int(a.interpolation) << " row " << r;
            }
            if (a.interpolation == SYNC_LINEAR) {
                EXPECT_EQ(inside, 0u);
            } else if (a.interpolation == SYNC_STEP) {
                EXPECT_LE(inside, 1u);
            } else if (b.row - a.row > 40) {
                EXPECT_LT(inside, (b.row - a.row) / 2) << round;
            }
        }
    }
    // With no tolerance to spare a ramp is one key a row.
    SyncTrack t;
    t.setKey({0, 0, SYNC_RAMP});
    t.setKey({20, 100, SYNC_LINEAR});
    BakeRules exact;
    exact.rowsPerSecond = kRows;
    exact.tolerance = 1e-12;
    EXPECT_EQ(bakeSyncTrack(t, exact).size(), 21u);
}

// A smooth key four billion rows before the next is baked by looking at a bounded number of
// points, into a bounded number of keys.
TEST(SyncBake, HugeSegmentsStayBounded) {
    SyncTrack t;
    t.setKey({0, 0, SYNC_RAMP});
    t.setKey({4000000000u, 1, SYNC_LINEAR});
    BakeRules rules;
    rules.rowsPerSecond = kRows;
    const std::vector<BakedKey> baked = bakeSyncTrack(t, rules);
    EXPECT_LT(baked.size(), 200u);
    EXPECT_NEAR(linearValueAt(baked, 2e9 / kRows), 0.25, 0.01);
}

}  // namespace
