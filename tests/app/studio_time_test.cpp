// The studio's time axis: zoom keeps the time under the pointer, the ruler's step keeps its
// labels apart, its marks stay on whole steps far into a show, drags snap to frames.
#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
