// The capture's progress on standard error: on a terminal one line redrawn in place with a
// bar, frames done, frames per second and the time left; elsewhere a line now and then.
#pragma once
#include <chrono>

class ProgressBar {
public:
    explicit ProgressBar(unsigned total);
    void update(unsigned done, double showTime);
    // Ends the line on a terminal (after an early end too).
    void end();

private:
    unsigned total_;
    bool terminal_;
    bool open_ = false;
    unsigned lastPrinted_ = 0;
    std::chrono::steady_clock::time_point start_;
};
