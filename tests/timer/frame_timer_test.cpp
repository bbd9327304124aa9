#include <gtest/gtest.h>

#include "framework/timer/frame_timer.h"

#include <limits>

namespace {

// A clock the test moves by hand: 1000 ticks per second, or milliseconds only.
class ManualClock final : public ClockSource {
public:
    explicit ManualClock(bool highResolution) : highResolution_(highResolution) {}
    bool counterFrequency(std::int64_t* ticksPerSecond) override {
        *ticksPerSecond = 1000;
        return highResolution_;
    }
    std::int64_t counter() override {
        ++reads;
        return now;
    }
    std::uint32_t milliseconds() override {
        ++reads;
        return static_cast<std::uint32_t>(now);
    }
    // Wraps at the end of the counter's range, as a hardware counter does.
    void advance(double seconds) {
        now = static_cast<std::int64_t>(static_cast<std::uint64_t>(now) +
                                        static_cast<std::uint64_t>(seconds * 1000));
    }

    std::int64_t now = 5000;  // the machine has been up for a while
    int reads = 0;

private:
    bool highResolution_;
};

class FrameTimerTest : public ::testing::TestWithParam<bool> {
protected:
    ManualClock clock{GetParam()};
    FrameTimer timer{clock};
    float run(TimerCommand c) { return timer.command(c); }
};

TEST_P(FrameTimerTest, FirstStartMakesApplicationTimeZero) {
    EXPECT_EQ(run(TIMER_START), 0.0f);
    EXPECT_FLOAT_EQ(run(TIMER_APPTIME), 0.0f);
    clock.advance(1.5);
    EXPECT_FLOAT_EQ(run(TIMER_APPTIME), 1.5f);
}

TEST_P(FrameTimerTest, StoppedTimeDoesNotCount) {
    run(TIMER_START);
    run(TIMER_RESET);
    clock.advance(1);
    run(TIMER_STOP);
    clock.advance(2);
    EXPECT_FLOAT_EQ(run(TIMER_APPTIME), 1.0f);  // frozen while stopped
    run(TIMER_START);
    clock.advance(0.5);
    EXPECT_FLOAT_EQ(run(TIMER_APPTIME), 1.5f);  // 3.5 s of wall time minus 2 s stopped
}

TEST_P(FrameTimerTest, StopResetStartRestartsFromZero) {
    run(TIMER_START);
    clock.advance(7);
    run(TIMER_STOP);
    clock.advance(1);
    run(TIMER_RESET);
    EXPECT_EQ(run(TIMER_APPTIME), 0.0f);
    clock.advance(3);
    EXPECT_EQ(run(TIMER_APPTIME), 0.0f);  // reset on a stopped clock stays at 0
    run(TIMER_START);
    clock.advance(0.5);
    EXPECT_FLOAT_EQ(run(TIMER_APPTIME), 0.5f);
}

TEST_P(FrameTimerTest, ElapsedTimeBetweenCallsAndZeroWhileStopped) {
    run(TIMER_START);
    clock.advance(0.25);
    EXPECT_FLOAT_EQ(run(TIMER_ELAPSEDTIME), 0.25f);
    clock.advance(0.1);
    EXPECT_FLOAT_EQ(run(TIMER_ELAPSEDTIME), 0.1f);
    run(TIMER_STOP);
    clock.advance(1);
    EXPECT_EQ(run(TIMER_ELAPSEDTIME), 0.0f);
    EXPECT_EQ(run(TIMER_ELAPSEDTIME), 0.0f);
}

TEST_P(FrameTimerTest, AbsoluteTimeAdvancesWhileStopped) {
    run(TIMER_START);
    run(TIMER_STOP);
    const float before = run(TIMER_ABSOLUTETIME);
    clock.advance(2);
    EXPECT_FLOAT_EQ(run(TIMER_ABSOLUTETIME) - before, 2.0f);
    EXPECT_FLOAT_EQ(before, 5.0f);
}

TEST_P(FrameTimerTest, SecondStopChangesNothing) {
    run(TIMER_START);
    clock.advance(1);
    run(TIMER_STOP);
    clock.advance(1);
    run(TIMER_STOP);
    run(TIMER_START);
    EXPECT_FLOAT_EQ(run(TIMER_APPTIME), 1.0f);
}

TEST_P(FrameTimerTest, StartOnARunningClockDoesNothing) {
    run(TIMER_START);
    clock.advance(4);
    run(TIMER_START);  // e.g. the end of a window drag while paused, then the resume
    EXPECT_FLOAT_EQ(run(TIMER_APPTIME), 4.0f);
    clock.advance(0.5);
    EXPECT_FLOAT_EQ(run(TIMER_ELAPSEDTIME), 4.5f);  // still counts from the first start
    clock.advance(0.25);
    run(TIMER_START);
    clock.advance(0.25);
    EXPECT_FLOAT_EQ(run(TIMER_ELAPSEDTIME), 0.5f);  // from the previous elapsed time
    run(TIMER_RESET);
    clock.advance(1);
    run(TIMER_START);
    EXPECT_FLOAT_EQ(run(TIMER_APPTIME), 1.0f);
    EXPECT_FLOAT_EQ(run(TIMER_ELAPSEDTIME), 1.0f);  // the reset's, not the start's
}

TEST_P(FrameTimerTest, UnknownCommandsReturnMinusOneAndChangeNothing) {
    run(TIMER_START);
    clock.advance(1);
    for (int command : {-1, 6, 1000}) EXPECT_EQ(timer.command(command), -1.0f) << command;
    EXPECT_FLOAT_EQ(run(TIMER_APPTIME), 1.0f);
    EXPECT_FLOAT_EQ(run(TIMER_ELAPSEDTIME), 1.0f);
}

TEST_P(FrameTimerTest, AStopAtCounterZeroStillCountsAsStopped) {
    clock.now = 0;
    run(TIMER_START);
    run(TIMER_STOP);
    clock.advance(3);
    EXPECT_TRUE(timer.stopped());
    EXPECT_EQ(run(TIMER_APPTIME), 0.0f);
}

// A counter that starts near the end of its range and runs past it (a replaced clock source
// may start anywhere): differences stay right, with no overflow on the way.
TEST(FrameTimer, CountsAcrossTheEndOfTheCounterRange) {
    ManualClock clock(true);
    FrameTimer timer(clock);
    auto run = [&](TimerCommand c) { return timer.command(c); };
    clock.now = std::numeric_limits<std::int64_t>::max() - 500;
    run(TIMER_START);
    clock.advance(1);
    EXPECT_FLOAT_EQ(run(TIMER_APPTIME), 1.0f);
    run(TIMER_STOP);
    clock.now = std::numeric_limits<std::int64_t>::min() + 1000;  // wrapped
    run(TIMER_START);
    clock.advance(0.25);
    EXPECT_FLOAT_EQ(run(TIMER_APPTIME), 1.25f);
    EXPECT_FLOAT_EQ(run(TIMER_ELAPSEDTIME), 0.25f);
}

TEST_P(FrameTimerTest, ReadsTheCounterAtMostOncePerCommand) {
    run(TIMER_START);
    for (TimerCommand c : {TIMER_APPTIME, TIMER_ELAPSEDTIME, TIMER_STOP, TIMER_APPTIME,
                           TIMER_ABSOLUTETIME, TIMER_START, TIMER_RESET}) {
        const int before = clock.reads;
        run(c);
        EXPECT_LE(clock.reads - before, 1) << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FrameTimerTest, ::testing::Values(true, false),
                         [](const auto& info) {
                             return info.param ? "HighResolution" : "Milliseconds";
                         });

TEST(FrameTimer, SystemClockRuns) {
    FrameTimer timer;
    timer.command(TIMER_START);
    EXPECT_GE(timer.command(TIMER_APPTIME), 0.0f);
    EXPECT_GT(timer.command(TIMER_ABSOLUTETIME), 0.0f);
}

}  // namespace
