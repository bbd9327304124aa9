// The studio's time axis: zoom keeps the time under the pointer, the ruler's step keeps its
// labels apart, its marks stay on whole steps far into a show, drags snap to frames.
#include <gtest/gtest.h>

#include <cmath>

#include "app/beats/beat_grid.h"
#include "app/studio/beat_ruler.h"
#include "app/studio/studio_time.h"

namespace {

TEST(StudioTime, ZoomKeepsTheTimeUnderThePointerWithinItsLimits) {
    TimeAxis axis;
    axis.left = 250.0f;
    axis.fit(10.0, 70.0, 600.0f);  // 0.1 s a pixel
    const double under = axis.time(400.0f);
    axis.zoom(400.0f, 4.0);
    EXPECT_NEAR(axis.time(400.0f), under, 1e-9);
    EXPECT_NEAR(axis.secondsPerPixel, 0.025, 1e-12);
    for (int i = 0; i < 100; ++i) axis.zoom(300.0f, 10.0);
    EXPECT_EQ(axis.secondsPerPixel, TimeAxis::kMinSecondsPerPixel);
    for (int i = 0; i < 100; ++i) axis.zoom(300.0f, 0.1);
    EXPECT_EQ(axis.secondsPerPixel, TimeAxis::kMaxSecondsPerPixel);
    axis.fit(5.0, 5.0, 600.0f);  // an empty span leaves the view as it was
    EXPECT_EQ(axis.secondsPerPixel, TimeAxis::kMaxSecondsPerPixel);
}

TEST(StudioTime, RulerStepIsTheSmallestRoundStepThatKeepsLabelsApart) {
    struct Case {
        double secondsPerPixel;
        double step;
    } const cases[] = {{0.0001, 0.01}, {0.001, 0.1}, {0.01, 1.0}, {0.02, 2.0}, {0.05, 5.0}, {0.06, 5.0}, {0.08, 10.0},
                       {1.0, 100.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(rulerStep(c.secondsPerPixel, 70.0f), c.step) << c.secondsPerPixel;
}

TEST(StudioTime, MarksLieOnWholeStepsAndEveryFifthIsLabelled) {
    TimeGrid grid;
    TimeAxis axis;
    axis.fit(86390.0, 86410.0, 1000.0f);  // a day into a show: 0.02 s a pixel, labels every 2 s
    RulerMark marks[64];
    const std::size_t n = grid.marks(axis, 86390.0, 86410.0, 70.0f, marks, 64);
    ASSERT_GT(n, 40u);
    int labelled = 0;
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(std::remainder(marks[i].time, 0.4), 0.0, 1e-6) << marks[i].time;
        EXPECT_EQ(marks[i].labelled, std::fabs(std::remainder(marks[i].time, 2.0)) < 1e-6) << marks[i].time;
        labelled += marks[i].labelled;
    }
    EXPECT_EQ(labelled, 11);
    EXPECT_EQ(grid.marks(axis, 0.0, 1e6, 70.0f, marks, 64), 64u);  // never past the capacity
}

TEST(StudioTime, DragsSnapToTheNearestFrame) {
    const TimeGrid grid;
    EXPECT_DOUBLE_EQ(grid.snap(1.0 + 0.4 / 30.0), 1.0);
    EXPECT_DOUBLE_EQ(grid.snap(1.0 + 0.6 / 30.0), 1.0 + 1.0 / 30.0);
    EXPECT_DOUBLE_EQ(grid.snap(-0.02), -1.0 / 30.0);
}

// At 120 beats a minute in 4/4 from music time 0.25 with the music starting at 0.5 s: bars
// of 2 s whose downbeats lie at show times -0.25, 1.75, ...; labelled with the bar's number,
// beats between; drags land on beats; zoomed far out the seconds come back.
TEST(StudioTime, WithATempoTheRulerCountsBarsAndDragsSnapToBeats) {
    BeatGrid grid = BeatGrid::steady(120.0, 0.25, 4);
    grid.setMusicStart(0.5);
    BeatRuler ruler;
    ruler.use(grid);
    TimeAxis axis;
    axis.fit(0.0, 10.0, 1000.0f);  // 100 pixels a second: bars 200 apart, beats 50
    RulerMark marks[64];
    const std::size_t n = ruler.marks(axis, 0.0, 10.0, 70.0f, marks, 64);
    ASSERT_EQ(n, 21u);  // beats 0.25 .. 10.25, from the one at or before 0
    EXPECT_DOUBLE_EQ(marks[0].time, -0.25);
    int labelled = 0;
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_DOUBLE_EQ(marks[i].time, -0.25 + 0.5 * double(i));
        EXPECT_EQ(marks[i].labelled, i % 4 == 0) << marks[i].time;
        labelled += marks[i].labelled;
    }
    EXPECT_EQ(labelled, 6);
    char text[16];
    ruler.label(1.75, 0.0, text, sizeof text);
    EXPECT_STREQ(text, "2");
    EXPECT_DOUBLE_EQ(ruler.snap(1.1), 1.25);
    EXPECT_DOUBLE_EQ(ruler.snap(0.9), 0.75);

    axis.fit(0.0, 1000.0, 1000.0f);  // a bar is 2 pixels: seconds again
    ruler.marks(axis, 0.0, 1000.0, 70.0f, marks, 64);
    ruler.label(100.0, 100.0, text, sizeof text);
    EXPECT_STREQ(text, "100");
}

}  // namespace
