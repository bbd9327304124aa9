// The show drawn as a picture: one row per layer with its intervals as bars and its key
// times as ticks, the show's start and end as lines, the music's waveform along the bottom
// and a time axis in whole seconds.
#pragma once
#include <string>

struct ShowState;
struct ShowMusic;

// The picture's layout, shared with its test: a column per time from kTimelineLeft.
constexpr int kTimelineWidth = 1000, kTimelineLeft = 20, kTimelineRight = 980;
constexpr int kTimelineTop = 20, kTimelineRowHeight = 24, kTimelineBarHeight = 12;

// False when the file cannot be written.
bool writeTimeline(const std::string& path, const ShowState& state, const ShowMusic& music);
