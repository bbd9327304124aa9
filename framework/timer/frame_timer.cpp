/*
 * Turns readings of a replaceable clock source into application, frame and absolute times. Each
 * command picks one instant, either a fresh reading or the frozen stop time, and measures it
 * against the stored base or last-frame instant. Starting after a stop moves the base forward, so
 * the other commands need no knowledge of pauses.
 */
#include "framework/timer/frame_timer.h"

#include <chrono>

namespace {

class SteadyClock final : public ClockSource {
public:
    bool counterFrequency(std::int64_t* ticksPerSecond) override {
        *ticksPerSecond = 1000000000;
        return true;
    }
    std::int64_t counter() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::uint32_t milliseconds() override {
        // Wraps to 0 after 2^32 milliseconds, about 49.7 days.
        return static_cast<std::uint32_t>(counter() / 1000000);
    }
};

// Counter differences in modular arithmetic: a clock source may start anywhere in the
// counter's range (a replaced one, or a counter near its end), and no reading may make the
// arithmetic overflow.
std::int64_t ticksBetween(std::int64_t from, std::int64_t to) {
    // From the largest value to the smallest plus one gives 2, where signed subtraction would
    // overflow.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from));
}

std::int64_t ticksPlus(std::int64_t base, std::int64_t delta) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(delta));
}

}  // namespace

ClockSource& systemClock() {
    static SteadyClock clock;
    return clock;
}

// Assigning a new timer also clears modeChosen_, so the next command asks the new source for its
// frequency. Only a pointer is kept: the source must outlive the timer.
void FrameTimer::setClockSource(ClockSource& clock) { *this = FrameTimer(clock); }

void FrameTimer::chooseMode() {
    std::int64_t frequency = 0;
    // A source that reports success with a frequency of 0 or less also falls back to milliseconds,
    // so secondsBetween cannot divide by zero.
    highResolution_ = clock_->counterFrequency(&frequency) && frequency > 0;
    ticksPerSecond_ = highResolution_ ? frequency : 1;
    modeChosen_ = true;
}

FrameTimer::Instant FrameTimer::read() {
    Instant now;
    if (highResolution_)
        now.ticks = clock_->counter();
    else
        now.seconds = clock_->milliseconds() * 0.001;
    return now;
}

double FrameTimer::secondsBetween(const Instant& from, const Instant& to) const {
    // Subtracting as integers first keeps small differences exact even when the counter values
    // exceed a double's precision.
    if (highResolution_)
        return static_cast<double>(ticksBetween(from.ticks, to.ticks)) /
               static_cast<double>(ticksPerSecond_);
    return to.seconds - from.seconds;
}

float FrameTimer::command(int command) {
    if (!modeChosen_) chooseMode();
    if (command < TIMER_RESET || command > TIMER_ELAPSEDTIME) return -1.0f;

    const bool readsCounter = command == TIMER_START || command == TIMER_ABSOLUTETIME;
    // While stopped, a reset puts the base at the stop time, and a second stop keeps the first
    // stop time.
    const Instant now = (stopped_ && !readsCounter) ? stopTime_ : read();

    switch (command) {
    case TIMER_RESET:
        base_ = now;
        lastElapsed_ = now;
        everStarted_ = true;
        return 0.0f;
    case TIMER_START:
        if (!stopped_ && everStarted_) return 0.0f;  // already running
        // Adds the stopped interval to the base; a fresh clock's stop time is 0, so its
        // first start puts the base at now.
        base_.ticks = ticksPlus(base_.ticks, ticksBetween(stopTime_.ticks, now.ticks));
        // With base 1.0, stop at 2.5 and start at 4.0, the base becomes 2.5 and application time
        // resumes at 1.5.
        base_.seconds += now.seconds - stopTime_.seconds;
        stopTime_ = Instant{};
        stopped_ = false;
        everStarted_ = true;
        // Without this, the next frame's elapsed time would include the pause.
        lastElapsed_ = now;
        return 0.0f;
    case TIMER_STOP:
        stopTime_ = now;
        stopped_ = true;
        lastElapsed_ = now;
        return 0.0f;
    case TIMER_ABSOLUTETIME:
        return static_cast<float>(secondsBetween(Instant{}, now));
    case TIMER_APPTIME:
        return static_cast<float>(secondsBetween(base_, now));
    default: {  // TIMER_ELAPSEDTIME
        const double elapsed = secondsBetween(lastElapsed_, now);
        // Each query starts the next interval, so two callers in one frame would split its time
        // between them.
        lastElapsed_ = now;
        return static_cast<float>(elapsed);
    }
    }
}
