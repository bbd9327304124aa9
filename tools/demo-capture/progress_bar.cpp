/*
 * Works out speed and time left from the frames done since construction, and prints them to
 * standard error. The constructor asks once whether that is a terminal, which decides between
 * redrawing one line and printing separate ones. A redrawn line stays open until end() or the last
 * frame closes it.
 */
#include "tools/demo-capture/progress_bar.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>

ProgressBar::ProgressBar(unsigned total)
    : total_(total), terminal_(isatty(2)), start_(std::chrono::steady_clock::now()) {}

void ProgressBar::update(unsigned done, double showTime) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? done / seconds : 0.0;
    // The mean rate so far: 50 of 200 frames in 10 seconds is 5 fps, leaving 150 / 5 = 30 seconds.
    const double left = rate > 0 ? (total_ - done) / rate : 0.0;
    const unsigned leftSeconds = static_cast<unsigned>(left + 0.5);
    if (terminal_) {
        constexpr int kWidth = 24;
        char bar[kWidth + 1];
        // Widened to 64 bits before multiplying, so large counts do not overflow. 50 of 200 fills
        // 6 of the 24 places; a total of 0 shows a full bar.
        const int filled = total_ ? static_cast<int>(std::uint64_t(done) * kWidth / total_) : kWidth;
        for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '-';
        bar[kWidth] = '\0';
        std::fprintf(stderr, "\rdemo-capture: [%s] %u/%u frames, %.1f fps, %u:%02u left ", bar,
                     done, total_, rate, leftSeconds / 60, leftSeconds % 60);
        open_ = true;
        if (done == total_) end();
    } else if (done == total_ || done == 1 || done - lastPrinted_ >= 30) {
        // Printed for the first and last frame, and otherwise once at least 30 frames have passed
        // since the last line.
        std::fprintf(stderr,
                     "demo-capture: frame %u/%u (show time %.3f), %.1f fps, %u:%02u left\n",
                     done, total_, showTime, rate, leftSeconds / 60, leftSeconds % 60);
        lastPrinted_ = done;
    }
}

void ProgressBar::end() {
    // Only an open line needs the newline, so a second call prints nothing.
    if (open_) std::fputc('\n', stderr);
    open_ = false;
}
