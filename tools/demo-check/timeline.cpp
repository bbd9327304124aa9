#include "tools/demo-check/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "anim/tracks.h"
#include "platform/audio/decode.h"
#include "script/effect.h"
#include "script/layers.h"
#include "tools/demo-check/effect_arguments.h"
#include "script/show_state.h"
#include "tools/demo-capture/png_writer.h"
#include "tools/demo-check/music_info.h"
#include "tools/demo-check/summary.h"
#include "tools/demo-check/timeline_axis.h"
#include "tools/demo-check/timeline_picture.h"

namespace {

constexpr std::uint32_t kBackground = 0x202020, kBar = 0x3070E0, kTick = 0xF0D040,
                        kShowEdge = 0xE04040, kWavePeak = 0x2F8045, kWaveLoudness = 0x58D878,
                        kMusicWrap = 0xE0E0E0, kLabel = 0xC8C8C8;
constexpr int kWaveSamplesPerColumn = 512;  // at most: long scales are sampled, not summed

template <class Track>
void keyTimes(const KeyTrack& track, std::vector<double>& times) {
    for (const auto& key : static_cast<const Track&>(track).keys()) times.push_back(key.time);
}

std::vector<double> layerKeyTimes(const Effect& effect) {
    std::vector<double> times;
    for (const NamedTrack& t : effect.tracks()) {
        if (!t.track) continue;
        switch (t.track->kind()) {
        case 0: keyTimes<FloatTrack>(*t.track, times); break;
        case 1: keyTimes<VectorTrack>(*t.track, times); break;
        case 2: keyTimes<QuaternionTrack>(*t.track, times); break;
        case 6: keyTimes<ColourTrack>(*t.track, times); break;
        default: break;
        }
    }
    return times;
}

// The label left of the row ("3 image"), the intervals as bars, the key times as ticks.
void drawLayer(TimelinePicture& p, const TimelineScale& s, int row, const Layer& layer) {
    const int top = kTimelineTop + row * kTimelineRowHeight;
    // "3 image logo.png" where it fits, else "3 logo.png", "3 image", "3".
    const std::string number = std::to_string(row), kind = effectKindName(layer.effect()->kindId());
    const std::string texture = effectTextureName(*layer.effect());
    std::vector<std::string> labels;
    if (!texture.empty()) labels = {number + " " + kind + " " + texture, number + " " + texture};
    labels.push_back(number + " " + kind);
    std::string label = number;
    for (const std::string& l : labels)
        if (p.textWidth(l.c_str()) <= kTimelineLeft - 8) {
            label = l;
            break;
        }
    p.text(4, top + kTimelineBarHeight / 2 - p.lineHeight() / 2, label.c_str(), kLabel);
    for (const LayerInterval& i : layer.intervals()) {
        const double end = std::isfinite(i.end) ? i.end : s.to;
        p.fill(s.column(i.start), top, s.column(end) + 1, top + kTimelineBarHeight, kBar);
    }
    for (double t : layerKeyTimes(*layer.effect()))
        if (t >= s.from && t <= s.to)
            p.fill(s.column(t), top + kTimelineBarHeight, s.column(t) + 1, top + kTimelineBarHeight + 6, kTick);
}

// Where the music plays at show time `t` (from the show's start, looping), in frames.
double musicFrame(const ShowMusic& m, double showStart, double t) {
    return (m.playsFromSeconds + std::max(0.0, t - showStart)) * m.audio->outputRate;
}

// The music as the player plays it from the show's start, looping: per column its peak
// (dark) and its loudness (root mean square, bright), and a light line where it starts over.
void drawWave(TimelinePicture& p, const TimelineScale& s, int top, const ShowMusic& m, double showStart) {
    const DecodedAudio& a = *m.audio;
    const double frames = double(a.outputFrames());
    for (int x = s.column(showStart); x < kTimelineRight; ++x) {
        const double f0 = musicFrame(m, showStart, s.time(x)), f1 = musicFrame(m, showStart, s.time(x + 1));
        const int n = int(std::clamp(f1 - f0, 1.0, double(kWaveSamplesPerColumn)));
        int peak = 0;
        double squares = 0;
        for (int i = 0; i < n; ++i) {
            const auto frame = std::size_t(std::fmod(f0 + (f1 - f0) * i / n, frames));
            for (int c = 0; c < 2; ++c) {
                const int v = a.output[frame * 2 + c];
                peak = std::max(peak, std::abs(v));
                squares += double(v) * v;
            }
        }
        const int mid = top + kTimelineWaveHeight / 2;
        const int h = peak * (kTimelineWaveHeight / 2) / 32768;
        const int r = int(std::sqrt(squares / (2 * n)) * (kTimelineWaveHeight / 2) / 32768);
        p.fill(x, mid - h, x + 1, mid + h + 1, kWavePeak);
        p.fill(x, mid - r, x + 1, mid + r + 1, kWaveLoudness);
        // The music starts over between this column and the next (marked only where that
        // happens less often than every fourth column).
        if (std::floor(f1 / frames) > std::floor(f0 / frames) && f0 > 0 && (f1 - f0) * 4 < frames)
            p.fill(x, top, x + 1, top + kTimelineWaveHeight, kMusicWrap);
    }
}

void drawMusic(TimelinePicture& p, const TimelineScale& s, int top, const ShowMusic& m, double showStart) {
    if (m.file.empty()) {
        p.text(4, top + 8, "no music", kLabel);
        return;
    }
    const std::size_t slash = m.file.find_last_of('/');
    const std::string name = m.file.substr(slash == std::string::npos ? 0 : slash + 1);
    p.text(4, top + 8, "music", kLabel);
    if (p.textWidth(name.c_str()) <= kTimelineLeft - 8) p.text(4, top + 8 + p.lineHeight(), name.c_str(), kLabel);
    if (m.audio && m.audio->outputFrames() > 0) drawWave(p, s, top, m, showStart);
    else p.text(kTimelineLeft + 4, top + 8, "(does not load: silent)", kLabel);
}

// The start and end times as lines down to the axis, labelled above the rows: the start
// left of its line, the end right of its line where it fits (or where left of it would
// meet the start's label), else left of it.
void drawShowEdges(TimelinePicture& p, const TimelineScale& s, const ShowState& state, int axis) {
    int startX = -1;
    char label[48];
    if (std::isfinite(state.startTime)) {
        startX = s.column(state.startTime);
        p.fill(startX, 0, startX + 1, axis, kShowEdge);
        std::snprintf(label, sizeof label, "start %g s", state.startTime);
        p.text(startX - 3 - p.textWidth(label), 4, label, kShowEdge);
    }
    if (std::isfinite(state.endTime) && state.endTime >= s.from) {
        const int x = s.column(state.endTime);
        p.fill(x, 0, x + 1, axis, kShowEdge);
        std::snprintf(label, sizeof label, "end %g s", state.endTime);
        const int w = p.textWidth(label);
        const bool right = x + 3 + w <= kTimelineWidth || x - 3 - w <= startX;
        p.text(right ? x + 3 : x - 3 - w, 4, label, kShowEdge);
    }
}

// The scale runs from 0 to the latest finite time of the show: its end, its start, an interval.
TimelineScale scaleFor(const ShowState& state) {
    double to = std::isfinite(state.endTime) ? state.endTime : 100;
    if (std::isfinite(state.startTime)) to = std::max(to, double(state.startTime));
    for (std::size_t i = 0; i < layerCount(); ++i)
        for (const LayerInterval& iv : findLayer(std::int32_t(i))->intervals())
            for (double t : {double(iv.start), double(iv.end)})
                if (std::isfinite(t)) to = std::max(to, t);
    return {0.0, std::max(to, 1.0)};
}

}  // namespace

bool writeTimeline(const std::string& path, const ShowState& state, const ShowMusic& music) {
    const TimelineScale scale = scaleFor(state);
    const int layers = int(std::min<std::size_t>(layerCount(), 1u << 30));
    const int rows = std::min(layers, kTimelineMaxRows);
    if (rows < layers)
        std::fprintf(stderr, "demo-check: the timeline shows the first %d of the %d layers\n", rows, layers);
    const int axis = timelineAxisY(rows);
    TimelinePicture p(kTimelineWidth, axis + kTimelineAxisHeight);
    if (!p.ok()) return false;
    if (!p.hasFont()) std::fprintf(stderr, "demo-check: no font found: the timeline has no labels\n");
    p.fill(0, 0, p.width(), p.height(), kBackground);
    drawTimeGrid(p, scale, kTimelineTop, axis);
    for (int row = 0; row < rows; ++row) drawLayer(p, scale, row, *findLayer(row));
    const double start = std::isfinite(state.startTime) ? state.startTime : 0.0;
    drawMusic(p, scale, axis - kTimelineWaveHeight, music, start);
    drawTimeAxis(p, scale, axis);
    drawShowEdges(p, scale, state, axis);
    return writePng(p.pixels(), unsigned(p.width()), unsigned(p.height()), path);
}
