// The show drawn as a picture: one row per layer (labelled with its number and kind) with its
// intervals as bars and its key times as ticks, the show's start and end as labelled lines,
// the music's waveform along the bottom and a time axis labelled in seconds.
#pragma once
#include <string>

struct Show;
struct ShowMusic;

// The picture's layout, shared with its test: a column per time from kTimelineLeft (the
// labels of the rows lie left of it), the rows from kTimelineTop (the start and end times'
// labels lie above it), then the waveform and the axis with its labels below its line.
constexpr int kTimelineWidth = 1000, kTimelineLeft = 110, kTimelineRight = 980;
constexpr int kTimelineTop = 24, kTimelineRowHeight = 24, kTimelineBarHeight = 12;
constexpr int kTimelineWaveHeight = 60, kTimelineAxisHeight = 32;
// Rows beyond this many are left out (the picture stays within the bitmap's limit).
constexpr int kTimelineMaxRows = 600;

// The y of the axis's line for a picture of `rows` rows.
constexpr int timelineAxisY(int rows) {
    return kTimelineTop + rows * kTimelineRowHeight + 8 + kTimelineWaveHeight;
}

// False when the file cannot be written.
bool writeTimeline(const std::string& path, const Show& state, const ShowMusic& music);
