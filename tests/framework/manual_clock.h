// A clock source the tests move by hand: 1000 ticks per second, advancing by `step` ticks
// at every reading so that consecutive frames see time pass.
#pragma once
#include "framework/app/app_framework.h"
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

// A manual clock for the frame timers of the applications given to `use` (which must not
// outlive it).
class ManualTimer {
public:
    void use(AppFramework& app) { app.timer().setClockSource(clock); }
    ManualClock clock;
};
