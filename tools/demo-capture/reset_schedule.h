// The --reset-at times in order; each one is used once, before the first frame at or after it.
#pragma once
#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/demo-capture/capture_session.h"

class ResetSchedule {
public:
    explicit ResetSchedule(std::vector<double> times) : times_(std::move(times)) {
        std::sort(times_.begin(), times_.end());
    }
    // Resets the device for every time up to `showTime` not yet used; false when one fails.
    bool before(CaptureSession& session, double showTime) {
        for (; next_ < times_.size() && times_[next_] <= showTime; ++next_) {
            if (!session.resetDevice()) return false;
            std::fprintf(stderr, "demo-capture: device reset before show time %.3f\n", showTime);
        }
        return true;
    }
    // Says so when times after the last frame were never used.
    void reportUnused() const {
        if (next_ < times_.size())
            std::fprintf(stderr, "demo-capture: %zu reset time(s) after the last frame: no reset\n",
                         times_.size() - next_);
    }

private:
    std::vector<double> times_;
    std::size_t next_ = 0;
};
