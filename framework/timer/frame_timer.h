// An application's clock: application time (since the last reset, minus the stopped
// periods), the time since the previous frame, and the counter's absolute time, in seconds.
//
// It runs on a high-resolution counter when the clock source has one (the choice is made on
// the first command and kept), otherwise on the millisecond clock. The clock source can be
// replaced, so tests and the frame capture tool drive time themselves.
#pragma once
#include <cstdint>

enum TimerCommand : int {
    TIMER_RESET = 0,
    TIMER_START = 1,
    TIMER_STOP = 2,
    TIMER_ABSOLUTETIME = 3,
    TIMER_APPTIME = 4,
    TIMER_ELAPSEDTIME = 5,
};

class ClockSource {
public:
    virtual ~ClockSource() = default;
    // Ticks per second of the high-resolution counter; false when there is none.
    virtual bool counterFrequency(std::int64_t* ticksPerSecond) = 0;
    virtual std::int64_t counter() = 0;
    // The millisecond clock of the fallback.
    virtual std::uint32_t milliseconds() = 0;
};

// The system's steady clock, in nanosecond ticks.
ClockSource& systemClock();

class FrameTimer {
public:
    explicit FrameTimer(ClockSource& clock = systemClock()) : clock_(&clock) {}

    // Runs one command and returns its result; an unknown command returns -1 and changes
    // nothing.
    float command(int command);

    // A stopped clock answers every command except start and absoluteTime with its stop time.
    bool stopped() const { return stopped_; }

    // Swaps the clock source and forgets all state, as at program start.
    void setClockSource(ClockSource& clock);

private:
    struct Instant {
        std::int64_t ticks = 0;  // high-resolution mode
        double seconds = 0.0;    // millisecond mode
    };
    Instant read();
    double secondsBetween(const Instant& from, const Instant& to) const;
    void chooseMode();

    ClockSource* clock_;
    bool modeChosen_ = false;
    bool highResolution_ = false;
    std::int64_t ticksPerSecond_ = 1;
    Instant base_, stopTime_, lastElapsed_;
    // Kept apart from the stop time, so a stop at counter value 0 still counts as stopped.
    bool stopped_ = false;
    // Once the clock has been started or reset, `start` on the running clock does nothing.
    bool everStarted_ = false;
};
