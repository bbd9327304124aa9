// The beat grid's arithmetic against the beats it was made from, and the beats file reader
// on the text demo-beats writes and on text it never writes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/beats/beat_grid.h"
#include "app/beats/beats_file.h"

namespace {

struct PositionCase {
    double showTime;
    std::int64_t bar;
    int beat;
    double fraction;
};

// 120 bpm from music time 0.5, four beats a bar, the music starting at 2 s: show time t is
// music time 2 + t, so the first downbeat is at show time -1.5 and bar 2 starts at 0.5.
TEST(BeatGrid, SteadyTempoGivesBarBeatAndFraction) {
    BeatGrid g = BeatGrid::steady(120, 0.5, 4);
    g.setMusicStart(2);
    ASSERT_TRUE(g.known());
    EXPECT_DOUBLE_EQ(g.bpm(), 120);
    const PositionCase cases[] = {
        {-1.5, 1, 1, 0},  {-1.25, 1, 1, 0.5}, {0, 1, 4, 0},     {0.5, 2, 1, 0},
        {0.9, 2, 1, 0.8}, {-2, 0, 4, 0},      {-3.75, -1, 4, 0.5}, {1000.5, 502, 1, 0},
    };
    for (const PositionCase& c : cases) {
        const BeatPosition p = g.at(c.showTime);
        EXPECT_EQ(p.bar, c.bar) << c.showTime;
        EXPECT_EQ(p.beatInBar, c.beat) << c.showTime;
        EXPECT_NEAR(p.fraction, c.fraction, 1e-9) << c.showTime;
    }
    EXPECT_DOUBLE_EQ(g.barTime(1), -1.5);
    EXPECT_DOUBLE_EQ(g.barTime(3), 2.5);
    EXPECT_DOUBLE_EQ(g.beatTime(-1), -2.0);
}

// Listed beats that are not evenly spaced, the first bar on the third of them: beat numbers
// follow the list inside it and the tempo beyond both of its ends.
TEST(BeatGrid, ListedBeatsNumberFromTheFirstBarAndGoOnAtTheTempo) {
    const BeatGrid g = BeatGrid::listed({1.0, 1.6, 2.0, 2.5, 3.1, 3.5}, 2.0, 120, 3);
    ASSERT_TRUE(g.known());
    EXPECT_DOUBLE_EQ(g.beatTime(0), 2.0);
    EXPECT_DOUBLE_EQ(g.beatTime(-2), 1.0);
    EXPECT_DOUBLE_EQ(g.beatTime(-3), 0.5);  // before the list: 0.5 s a beat
    EXPECT_DOUBLE_EQ(g.beatTime(4), 4.0);   // after it
    const PositionCase cases[] = {
        {1.3, 0, 2, 0.5}, {2.0, 1, 1, 0}, {2.8, 1, 2, 0.5}, {3.2, 1, 3, 0.25}, {3.6, 2, 1, 0.2}, {0.25, -1, 3, 0.5},
    };
    for (const PositionCase& c : cases) {
        const BeatPosition p = g.at(c.showTime);
        EXPECT_EQ(p.bar, c.bar) << c.showTime;
        EXPECT_EQ(p.beatInBar, c.beat) << c.showTime;
        EXPECT_NEAR(p.fraction, c.fraction, 1e-9) << c.showTime;
    }
    // Without a usable tempo the mean distance of the beats serves: 2.5 s over 5.
    const BeatGrid mean = BeatGrid::listed({1.0, 1.6, 2.0, 2.5, 3.1, 3.5}, 1.0, 0, 4);
    EXPECT_DOUBLE_EQ(mean.bpm(), 120);
}

// Next, previous and nearest beat and bar against a plain search of the beats around the
// time, at random times and on the beats themselves.
TEST(BeatGrid, MovesAndSnapsAgreeWithAPlainSearch) {
    BeatGrid g = BeatGrid::listed({0.3, 0.8, 1.25, 1.8, 2.3, 2.75, 3.3, 3.8, 4.2}, 0.8, 128, 4);
    g.setMusicStart(0.7);
    ASSERT_TRUE(g.known());
    std::vector<double> beats, bars;
    for (std::int64_t k = -40; k <= 40; ++k) beats.push_back(g.beatTime(k));
    for (std::int64_t b = -10; b <= 10; ++b) bars.push_back(g.barTime(b));
    const auto after = [](const std::vector<double>& v, double t) {
        for (double x : v)
            if (x > t + BeatGrid::kSameTime) return x;
        return double(NAN);
    };
    const auto before = [](const std::vector<double>& v, double t) {
        double last = double(NAN);
        for (double x : v)
            if (x < t - BeatGrid::kSameTime) last = x;
        return last;
    };
    const auto nearest = [](const std::vector<double>& v, double t) {
        double best = v.front();
        for (double x : v)
            if (std::abs(x - t) < std::abs(best - t)) best = x;
        return best;
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> inside(-8, 8);
    std::vector<double> times;
    for (int i = 0; i < 400; ++i) times.push_back(inside(random));
    for (std::int64_t k = -10; k <= 10; ++k) times.push_back(g.beatTime(k)), times.push_back(g.beatTime(k) - 0.0004);
    for (double t : times) {
        EXPECT_DOUBLE_EQ(g.nextBeat(t), after(beats, t)) << t;
        EXPECT_DOUBLE_EQ(g.previousBeat(t), before(beats, t)) << t;
        EXPECT_DOUBLE_EQ(g.nextBar(t), after(bars, t)) << t;
        EXPECT_DOUBLE_EQ(g.previousBar(t), before(bars, t)) << t;
        EXPECT_NEAR(g.nearestBeat(t), nearest(beats, t), 1e-12) << t;
        EXPECT_NEAR(g.nearestBar(t), nearest(bars, t), 1e-12) << t;
        const BeatPosition p = g.at(t);
        EXPECT_LE(g.beatTime(p.beat), t);
        EXPECT_GT(g.beatTime(p.beat + 1), t);
        EXPECT_EQ(g.barTime(p.bar), g.beatTime(p.beat - (p.beatInBar - 1))) << t;
    }
}

TEST(BeatGrid, NoGridWithoutAUsableTempoOrOrderedBeats) {
    EXPECT_FALSE(BeatGrid().known());
    EXPECT_FALSE(BeatGrid::steady(0, 0).known());
    EXPECT_FALSE(BeatGrid::steady(2000, 0).known());
    EXPECT_FALSE(BeatGrid::steady(NAN, 0).known());
    EXPECT_FALSE(BeatGrid::steady(120, INFINITY).known());
    EXPECT_FALSE(BeatGrid::steady(120, 0, 0).known());
    EXPECT_FALSE(BeatGrid::listed({1, 2, 2, 3}, 1, 120, 4).known());
    EXPECT_FALSE(BeatGrid::listed({1}, 1, 0, 4).known());
    EXPECT_FALSE(BeatGrid::listed({}, 1, 120, 4).known());
    EXPECT_FALSE(BeatGrid::listed({0, 2e6}, 0, 120, 4).known());  // beat numbers would lose their times
    // Far from the beats the numbers stay bounded and the times ordered.
    const BeatGrid g = BeatGrid::steady(999, 0);
    EXPECT_LT(g.at(-1e30).beat, g.at(1e30).beat);
    EXPECT_EQ(g.at(NAN).beat, 0);
}

// As demo-beats writes it (tools/demo-beats/beats_lua.cpp).
const char* const kWritten =
    "-- Made by demo-beats from data/music.ogg. Times are seconds of the music.\n"
    "-- The beats are a steady grid fitted to the music's onsets.\n"
    "bpm = 120\nmeter = 3\n"
    "beats = {0.25, 0.75, 1.25, 1.75,\n  2.25, 2.75}\n"
    "bars = {0.75, 2.25}\n"
    "onsets = {0.25, 0.751}\n"
    "-- Loudness: one value per 1/50 s, rms[1] from 0 s.\n"
    "rms = {0, 0.5, 0.125}\n";

TEST(BeatsFile, ReadsWhatDemoBeatsWrites) {
    const BeatsFile f = readBeatsFile(kWritten);
    ASSERT_TRUE(f.grid.known()) << f.problem;
    EXPECT_DOUBLE_EQ(f.grid.bpm(), 120);
    EXPECT_EQ(f.grid.meter(), 3);
    EXPECT_DOUBLE_EQ(f.grid.barTime(1), 0.75);
    EXPECT_DOUBLE_EQ(f.grid.barTime(2), 2.25);
    EXPECT_EQ(f.grid.at(0.3).bar, 0);
}

TEST(BeatsFile, RefusesWhatItCannotTrust) {
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"", "it lists no beats"},
        {"bpm = 120 beats = {}", "it lists no beats"},
        {"print(1)", "not a beats file (only assignments are read)"},
        {"beats = {1, 2", "a table is not closed"},
        {"beats = {1, \"x\"}", "a table holds something other than numbers"},
        {"beats = 1", "a table was expected"},
        {"bpm = x beats = {1}", "bpm is not a number"},
        {"bpm = 1e999 beats = {1}", "bpm is not a number"},
        {"beats = {3, 2, 1}", "its beats are not in ascending order or give no tempo"},
        {"beats = {1, 2} meter = 2.5", "its meter is not a whole number of beats from 1 to 64"},
        {"bpm = 9 beats = {8522e9}", "a beat lies more than 1000000 seconds from the start of the music"},
    };
    for (const auto& c : cases) {
        const BeatsFile f = readBeatsFile(c.text);
        EXPECT_FALSE(f.grid.known()) << c.text;
        EXPECT_EQ(f.problem, c.problem) << c.text;
    }
    std::string huge = "beats = {";
    for (std::size_t i = 0; i <= kMaxBeatsFileNumbers; ++i) huge += "1,";
    EXPECT_EQ(readBeatsFile(huge).problem, "a table holds too many numbers");
}

}  // namespace
