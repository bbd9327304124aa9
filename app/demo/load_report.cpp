/*
 * Buffers failure lines while a load runs, then lays them out behind the script's error, which is
 * read only at the end. begin clears the script error record too, so an error that finish finds
 * was recorded since then.
 */
#include "app/demo/load_report.h"

#include <cstdio>

#include "platform/lua4/script_errors.h"

void LoadReport::begin() {
    count_ = failureCount_ = failuresDropped_ = 0;
    lua4::clearScriptError();
}

void LoadReport::note(const char* line) {
    if (failureCount_ == kMaxLines) {
        ++failuresDropped_;
        return;
    }
    std::snprintf(failures_[failureCount_++], kLineSize, "%s", line);
}

void LoadReport::add(const char* text) {
    if (count_ < kMaxLines) std::snprintf(lines_[count_++], kLineSize, "%s", text);
}

void LoadReport::finish() {
    count_ = 0;
    const lua4::ScriptErrorRecord& error = lua4::lastScriptError();
    char text[2 * kLineSize];  // cut to a line by add
    if (error.any) {
        std::snprintf(text, sizeof text, "error: %s", error.message);
        add(text);
        if (error.place[0]) {
            std::snprintf(text, sizeof text, "  at %s", error.place);
            add(text);
        }
    }
    // The last line tells how many did not fit.
    const int room = kMaxLines - count_;
    // When not everything fits, one line is kept for the count: after a two-line error room is 6,
    // so 7 failures show 5 and "... and 2 more".
    const int shown = failureCount_ <= room && failuresDropped_ == 0 ? failureCount_ : room - 1;
    for (int i = 0; i < shown; ++i) add(failures_[i]);
    if (shown < failureCount_ + failuresDropped_) {
        std::snprintf(text, sizeof text, "... and %d more", failureCount_ + failuresDropped_ - shown);
        add(text);
    }
}
