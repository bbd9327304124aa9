#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "anim/tracks.h"
#include "tests/anim/linear_scan.h"

namespace {

FloatTrack floatTrack(std::initializer_list<FloatKey> keys) {
    FloatTrack track;
    for (const FloatKey& k : keys) track.addKey(k);
    return track;
}

TEST(FloatTrack, EvaluatesByTheSegmentRule) {
    struct Case {
        const char* name;
        std::initializer_list<FloatKey> keys;
        float t;
        float expected;
    };
    const Case cases[] = {
        {"before first key", {{0, 10}, {2, 20}}, -1, 10},
        {"inside segment", {{0, 10}, {2, 20}}, 1, 15},
        {"at last key", {{0, 10}, {2, 20}}, 2, 20},
        {"after last key", {{0, 10}, {2, 20}}, 5, 20},
        {"single key before", {{5, 3}}, -100, 3},
        {"single key after", {{5, 3}}, 100, 3},
        {"exactly at inner key", {{0, 0}, {5, 1}, {10, 0}}, 5, 1},
        {"step: just before equal times", {{0, 0}, {5, 1}, {5, 7}, {10, 7}}, 4.999f, 0.9998f},
        {"step: at equal times takes the last", {{0, 0}, {5, 1}, {5, 7}, {10, 9}}, 5, 7},
        {"step: after equal times continues from last", {{0, 0}, {5, 1}, {5, 7}, {10, 9}}, 7.5f, 8},
        {"equal times at the start give the first", {{0, 3}, {0, 4}, {10, 4}}, 0, 3},
        {"equal times at the end give the last", {{0, 0}, {10, 4}, {10, 6}}, 10, 6},
    };
    for (const Case& c : cases) {
        FloatTrack track = floatTrack(c.keys);
        EXPECT_NEAR(track.valueAt(c.t), c.expected, 1e-4f) << c.name;
    }
}

TEST(FloatTrack, SortsKeysAddedInAnyOrder) {
    FloatTrack track = floatTrack({{10, 1}, {0, 0}, {5, 0.5f}});
    track.sortKeys();
    EXPECT_FLOAT_EQ(track.valueAt(2.5f), 0.25f);
    EXPECT_FLOAT_EQ(track.valueAt(7.5f), 0.75f);
}

TEST(KeyTracks, SortingIsStableForEqualTimes) {
    FloatTrack track = floatTrack({{3, 1}, {1, 2}, {3, 3}, {1, 4}, {3, 5}});
    track.sortKeys();
    const float expected[] = {2, 4, 1, 3, 5};
    ASSERT_EQ(track.keyCount(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(track.keys()[i].value, expected[i]) << i;
}

TEST(KeyTracks, NoKeyValuesAndKindNumbers) {
    const VectorTrack v;
    const ColourTrack c;
    const QuaternionTrack q;
    const FloatTrack f;
    EXPECT_EQ(f.valueAt(1), 0.0f);
    const TrackVector vv = v.valueAt(1);
    EXPECT_EQ(vv.x, 0.0f);
    EXPECT_EQ(vv.y, 0.0f);
    EXPECT_EQ(vv.z, 0.0f);
    const TrackColour cv = c.valueAt(1);
    EXPECT_EQ(cv.red, 0.0f);
    EXPECT_EQ(cv.green, 0.0f);
    EXPECT_EQ(cv.blue, 0.0f);
    EXPECT_EQ(cv.alpha, 1.0f);
    const TrackQuaternion qv = q.valueAt(1);
    EXPECT_EQ(qv.x, 0.0f);
    EXPECT_EQ(qv.w, 1.0f);
    EXPECT_EQ(f.kind(), 0);
    EXPECT_EQ(v.kind(), 1);
    EXPECT_EQ(q.kind(), 2);
    EXPECT_EQ(c.kind(), 6);
}

TEST(KeyTracks, VectorAndColourInterpolatePerComponent) {
    VectorTrack v;
    v.addKey({0, 0, 10, -4});
    v.addKey({4, 4, 30, 4});
    const TrackVector a = v.valueAt(1);
    EXPECT_FLOAT_EQ(a.x, 1);
    EXPECT_FLOAT_EQ(a.y, 15);
    EXPECT_FLOAT_EQ(a.z, -2);
    ColourTrack c;
    c.addKey({0, 255, 0, 100, 0});
    c.addKey({2, 0, 255, 100, 255});
    const TrackColour m = c.valueAt(1);
    EXPECT_FLOAT_EQ(m.red, 127.5f);
    EXPECT_FLOAT_EQ(m.green, 127.5f);
    EXPECT_FLOAT_EQ(m.blue, 100);
    EXPECT_FLOAT_EQ(m.alpha, 127.5f);
}


TEST(KeyTracks, BinarySearchMatchesTheLinearScanOnRandomTracks) {
    std::mt19937 rng(20261220);
    std::uniform_int_distribution<int> count(0, 40);
    // Few distinct times, so that equal key times and queries at key times are common.
    std::uniform_int_distribution<int> slot(0, 12);
    std::uniform_real_distribution<float> value(-100, 100);
    for (int round = 0; round < 2000; ++round) {
        FloatTrack track;
        const int n = count(rng);
        for (int i = 0; i < n; ++i) track.addKey({slot(rng) * 0.5f, value(rng)});
        // Unsorted keys give unspecified values, but never a read outside the keys.
        for (float t : {-1.0f, 0.25f, 3.0f, 7.0f}) track.valueAt(t);
        track.sortKeys();
        for (int q = 0; q < 20; ++q) {
            const float t = (q % 2 == 0) ? slot(rng) * 0.5f : slot(rng) * 0.5f + 0.13f;
            const float got = track.valueAt(t);
            const float want = linearScanValue(track.keys(), t);
            ASSERT_EQ(got, want) << "round " << round << " t " << t;
        }
    }
}

TEST(KeyTracks, NanTimesNeitherCrashNorEscapeTheKeys) {
    FloatTrack track = floatTrack({{NAN, 9}, {1, 1}, {NAN, 8}, {0, 0}});
    track.sortKeys();
    EXPECT_EQ(track.keys()[0].time, 0.0f);
    EXPECT_EQ(track.keys()[1].time, 1.0f);
    EXPECT_TRUE(std::isnan(track.keys()[2].time));
    EXPECT_EQ(track.valueAt(NAN), 0.0f);
    for (float t : {-1.0f, 0.5f, 1.0f, 1e30f}) track.valueAt(t);  // in bounds (sanitizers)
}

TrackQuaternion axisAngle(float x, float y, float z, float degrees) {
    const float h = degrees * 3.14159265358979f / 360.0f;
    return {x * std::sin(h), y * std::sin(h), z * std::sin(h), std::cos(h)};
}

// Rotates v by q (q v q*).
TrackVector rotate(const TrackQuaternion& q, TrackVector v) {
    const TrackQuaternion p{v.x, v.y, v.z, 0};
    const TrackQuaternion conj{-q.x, -q.y, -q.z, q.w};
    // multiply(a, b) = b * a, so q * p * conj = multiply(multiply(conj, p), q).
    const TrackQuaternion r = multiply(multiply(conj, p), q);
    return {r.x, r.y, r.z};
}

void expectQuaternion(const TrackQuaternion& q, const TrackQuaternion& e) {
    EXPECT_NEAR(q.x, e.x, 1e-5f);
    EXPECT_NEAR(q.y, e.y, 1e-5f);
    EXPECT_NEAR(q.z, e.z, 1e-5f);
    EXPECT_NEAR(q.w, e.w, 1e-5f);
}

TEST(QuaternionTrack, SlerpsOnTheShorterArc) {
    QuaternionTrack track;
    track.addKey({0, 0, 0, 0, 1});
    track.addKey({2, 0, 0, 1, 0});  // 180 degrees about z
    expectQuaternion(track.valueAt(1), axisAngle(0, 0, 1, 90));

    const TrackQuaternion q = axisAngle(0.6f, 0, 0.8f, 70);
    expectQuaternion(slerp(q, {-q.x, -q.y, -q.z, -q.w}, 0.5f), q);
    // Nearly equal rotations take the linear weights and stay finite.
    const TrackQuaternion r = slerp(q, q, 0.3f);
    expectQuaternion(r, q);
}

// Sorting makes each segment's arc once; evaluation from it must be slerp's result to the
// bit, on both arcs, for nearly equal keys, and for keys added after the sort.
TEST(QuaternionTrack, EvaluatesLikeSlerpToTheBit) {
    std::mt19937 rng(20261221);
    std::uniform_real_distribution<float> c(-1, 1), u(0, 1);
    auto unit = [&] {
        TrackQuaternion q{c(rng), c(rng), c(rng), c(rng)};
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        return TrackQuaternion{q.x / n, q.y / n, q.z / n, q.w / n};
    };
    auto same = [](const TrackQuaternion& a, const TrackQuaternion& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    for (int round = 0; round < 300; ++round) {
        QuaternionTrack track;
        std::vector<TrackQuaternion> q;
        for (int k = 0; k < 6; ++k) {
            TrackQuaternion r = unit();
            if (k == 2) r = {-q[1].x, -q[1].y, -q[1].z, -q[1].w};  // the other arc of the same
            if (k == 4) r = {q[3].x + 1e-8f, q[3].y, q[3].z, q[3].w};  // nearly equal
            q.push_back(r);
            track.addKey({float(k) * 10, r.x, r.y, r.z, r.w});
        }
        // Keys were added in time order: 0 sorts them, 1 accumulates them (the accumulated
        // keys are the reference then), 2 evaluates them without arcs.
        if (round % 3 == 0) track.sortKeys();
        if (round % 3 == 1) {
            track.accumulateRotations();
            q.clear();
            for (const QuaternionKey& k : track.keys()) q.push_back({k.x, k.y, k.z, k.w});
        }
        for (int s = 0; s < 40; ++s) {
            // Forward in time, then a jump back, so the remembered segment is both used and missed.
            const float t = s < 30 ? float(s) * 1.6f + u(rng) : u(rng) * 49.9f;
            const std::size_t i = std::min<std::size_t>(std::size_t(t / 10) + 1, 5);
            const float ui = (t - float(i - 1) * 10) / 10.0f;
            ASSERT_TRUE(same(track.valueAt(t), slerp(q[i - 1], q[i], ui)))
                << "round " << round << " t " << t;
        }
    }
    // A key added after sorting: no stale arc for the new segment.
    QuaternionTrack track;
    const TrackQuaternion a = axisAngle(0, 0, 1, 0), b = axisAngle(0, 0, 1, 90),
                          d = axisAngle(1, 0, 0, 120);
    track.addKey({0, a.x, a.y, a.z, a.w});
    track.addKey({10, b.x, b.y, b.z, b.w});
    track.sortKeys();
    track.valueAt(5);
    track.addKey({20, d.x, d.y, d.z, d.w});
    EXPECT_TRUE(same(track.valueAt(15), slerp(b, d, 0.5f)));
}

TEST(QuaternionTrack, AccumulatesRelativeRotations) {
    QuaternionTrack track;
    const TrackQuaternion turnY = axisAngle(0, 1, 0, 90);
    const TrackQuaternion first = axisAngle(1, 0, 0, 90);
    track.addKey({5, turnY.x, turnY.y, turnY.z, turnY.w});  // added out of order on purpose
    track.addKey({0, first.x, first.y, first.z, first.w});
    track.accumulateRotations();
    expectQuaternion(track.valueAt(0), first);
    // First the turn about x (y goes to z), then the turn about y (z goes to x).
    const TrackVector v = rotate(track.valueAt(5), {0, 1, 0});
    EXPECT_NEAR(v.x, 1, 1e-5f);
    EXPECT_NEAR(v.y, 0, 1e-5f);
    EXPECT_NEAR(v.z, 0, 1e-5f);
}

}  // namespace
