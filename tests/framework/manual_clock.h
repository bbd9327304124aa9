// A clock source the tests move by hand: 1000 ticks per second, advancing by `step` ticks
// at every reading so that consecutive frames see time pass.
#pragma once
#include "framework/timer/frame_timer.h"

class ManualClock : public ClockSource {
public:
    bool counterFrequency(std::int64_t* ticksPerSecond) override {
        *ticksPerSecond = 1000;
        return true;
    }
    std::int64_t counter() override { return now += step; }
    std::uint32_t milliseconds() override { return static_cast<std::uint32_t>(now); }

    std::int64_t now = 1;
    std::int64_t step = 1;
};

// Installs a manual clock in the process-wide frame timer for the scope.
class ManualTimerScope {
public:
    ManualTimerScope() { frameTimer().setClockSource(clock); }
    ~ManualTimerScope() { frameTimer().setClockSource(systemClock()); }
    ManualClock clock;
};
