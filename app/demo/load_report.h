// What went wrong in the last load of the show, for the development overlay: the script's
// last error (first line and place) and the "Failed to ..." lines printed during the load.
// Kept in fixed lines, formatted once per load.
#pragma once

class LoadReport {
public:
    static constexpr int kMaxLines = 8;
    static constexpr int kLineSize = 128;

    // At the start of a load: nothing to report.
    void begin();
    // A failure line printed during the load.
    void note(const char* line);
    // At the end of a load: the script's last error goes first.
    void finish();

    int lineCount() const { return count_; }
    const char* line(int i) const { return lines_[i]; }

private:
    void add(const char* text);

    char lines_[kMaxLines][kLineSize] = {};
    char failures_[kMaxLines][kLineSize] = {};
    int count_ = 0;
    int failureCount_ = 0;
    int failuresDropped_ = 0;
};
