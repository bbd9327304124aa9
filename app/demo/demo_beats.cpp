// The player's beat grid: made at every load from demo.ini's tempo or the beats file beside
// the script; the overlay's bar and beat, the beat and bar keys and the loop's snapping.
#include <cinttypes>
#include <cstdio>

#include "app/beats/beats_file.h"
#include "app/demo/demo_app.h"
#include "platform/win/win.h"

void DemoApp::loadBeatGrid() {
    beatGrid_ = BeatGrid();
    if (!runner_.data().folder()) return;  // the grid serves development mode only
    if (tempoBpm > 0) {
        beatGrid_ = BeatGrid::steady(tempoBpm, tempoBeatOffset);
        if (!beatGrid_.known())
            loadReport_.note(tempoBpm >= BeatGrid::kMinBpm && tempoBpm <= BeatGrid::kMaxBpm
                                 ? "Failed to use demo.ini's beatoffset: it lies more than 1000000 seconds from the start of the music"
                                 : "Failed to use demo.ini's bpm: it lies outside 1 to 1000");
    } else {
        DataSource::DataBuffer text;
        if (!runner_.data().readShowFile(kBeatsFile, text)) return;  // no beats file: no grid
        BeatsFile file = readBeatsFile(std::string_view(text.chars(), text.size()));
        if (!file.grid.known()) {
            const std::string line = std::string("Failed to read beats ") + kBeatsFile + ": " + file.problem;
            std::fprintf(stderr, "%s\n", line.c_str());
            loadReport_.note(line.c_str());
            return;
        }
        beatGrid_ = std::move(file.grid);
    }
    beatGrid_.setMusicStart(show().musicStartTime);
}

void DemoApp::formatTimeLine(float time) {
    if (!beatGrid_.known()) {
        std::snprintf(timeLine_, sizeof timeLine_, "Total time: %f", double(time));
        return;
    }
    // A show time sought onto a beat is that beat, also where float rounding put it a hair
    // before.
    const BeatPosition p = beatGrid_.at(double(time) + 1e-4);
    std::snprintf(timeLine_, sizeof timeLine_, "Total time: %f bar %" PRId64 " beat %d", double(time), p.bar,
                  p.beatInBar);
}

// , and . move one beat back and forward, with Shift one bar; Shift+[ and Shift+] put the
// loop's start and end on the nearest bar. Without a grid they do nothing ([ and ] then
// take the time as they are).
bool DemoApp::beatKey(UINT key) {
    if (!beatGrid_.known()) return key == VK_OEM_COMMA || key == VK_OEM_PERIOD;
    const bool shift = GetKeyState(int(VK_SHIFT)) < 0;
    const float appTime = clockTime();
    const double now = clock_.showTime(appTime);
    const BeatGrid& g = beatGrid_;
    switch (key) {
        case VK_OEM_COMMA: clock_.seek(float(shift ? g.previousBar(now) : g.previousBeat(now)), appTime); return true;
        case VK_OEM_PERIOD: clock_.seek(float(shift ? g.nextBar(now) : g.nextBeat(now)), appTime); return true;
        case VK_OEM_4:
            if (!shift) return false;
            clock_.setLoopStart(float(g.nearestBar(now)));
            return true;
        case VK_OEM_6:
            if (!shift) return false;
            clock_.setLoopEnd(float(g.nearestBar(now)));
            return true;
        default: return false;
    }
}
