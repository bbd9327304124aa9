#include "tools/demo-check/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "anim/tracks.h"
#include "platform/audio/decode.h"
#include "script/effect.h"
#include "script/layers.h"
#include "script/show_state.h"
#include "tools/demo-capture/png_writer.h"
#include "tools/demo-check/music_info.h"

namespace {

constexpr std::uint32_t kBackground = 0xFF202020, kAxis = 0xFFB0B0B0, kBar = 0xFF3070E0,
                        kTick = 0xFFF0D040, kShowEdge = 0xFFE04040, kWave = 0xFF40C060;
constexpr int kWaveHeight = 60, kAxisHeight = 16;

struct Canvas {
    int width, height;
    std::vector<std::uint32_t> pixels;
    void fill(int x0, int y0, int x1, int y1, std::uint32_t colour) {
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) pixels[std::size_t(y) * width + x] = colour;
    }
};

struct Scale {
    double from, to;
    int column(double t) const {
        const double f = (std::clamp(t, from, to) - from) / (to - from);
        return kTimelineLeft + int(std::lround(f * (kTimelineRight - kTimelineLeft)));
    }
};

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

void drawLayer(Canvas& c, const Scale& s, int row, const Layer& layer) {
    const int top = kTimelineTop + row * kTimelineRowHeight;
    for (const LayerInterval& i : layer.intervals()) {
        const double end = std::isfinite(i.end) ? i.end : s.to;
        c.fill(s.column(i.start), top, s.column(end) + 1, top + kTimelineBarHeight, kBar);
    }
    for (double t : layerKeyTimes(*layer.effect()))
        if (t >= s.from && t <= s.to) c.fill(s.column(t), top + kTimelineBarHeight, s.column(t) + 1, top + kTimelineBarHeight + 6, kTick);
}

// The music as the player plays it from the show's start, looping, one column at a time.
void drawWave(Canvas& c, const Scale& s, int top, const ShowMusic& m, double showStart) {
    if (!m.audio || m.audio->outputFrames() == 0) return;
    const DecodedAudio& a = *m.audio;
    for (int x = s.column(showStart); x < kTimelineRight; ++x) {
        const double t0 = s.from + (s.to - s.from) * (x - kTimelineLeft) / (kTimelineRight - kTimelineLeft);
        const double t1 = t0 + (s.to - s.from) / (kTimelineRight - kTimelineLeft);
        int peak = 0;
        for (double t = t0; t < t1; t += 1.0 / 2000) {
            const double at = m.playsFromSeconds + std::max(0.0, t - showStart);
            const std::uint64_t frame = std::uint64_t(at * a.outputRate) % a.outputFrames();
            peak = std::max({peak, std::abs(int(a.output[frame * 2])), std::abs(int(a.output[frame * 2 + 1]))});
        }
        const int h = peak * (kWaveHeight / 2) / 32768;
        c.fill(x, top + kWaveHeight / 2 - h, x + 1, top + kWaveHeight / 2 + h + 1, kWave);
    }
}

}  // namespace

bool writeTimeline(const std::string& path, const ShowState& state, const ShowMusic& music) {
    double to = std::isfinite(state.endTime) ? state.endTime : 100;
    for (std::size_t i = 0; i < layerCount(); ++i)
        for (const LayerInterval& iv : findLayer(std::int32_t(i))->intervals())
            to = std::max({to, double(iv.start), std::isfinite(iv.end) ? double(iv.end) : 0.0});
    const Scale scale{0.0, std::max(to, 1.0)};
    const int rows = int(layerCount());
    const int waveTop = kTimelineTop + rows * kTimelineRowHeight + 8;
    Canvas c{kTimelineWidth, waveTop + kWaveHeight + kAxisHeight, {}};
    c.pixels.assign(std::size_t(c.width) * c.height, kBackground);
    for (int row = 0; row < rows; ++row) drawLayer(c, scale, row, *findLayer(row));
    drawWave(c, scale, waveTop, music, std::isfinite(state.startTime) ? state.startTime : 0.0);
    const int axis = waveTop + kWaveHeight;
    c.fill(kTimelineLeft, axis, kTimelineRight + 1, axis + 1, kAxis);
    for (int sec = 0; sec <= int(scale.to); ++sec) {
        const int x = scale.column(sec);
        c.fill(x, axis, x + 1, axis + (sec % 10 == 0 ? 12 : sec % 5 == 0 ? 8 : 4), kAxis);
    }
    for (double edge : {double(state.startTime), double(state.endTime)})
        if (std::isfinite(edge) && edge >= scale.from && edge <= scale.to)
            c.fill(scale.column(edge), 0, scale.column(edge) + 1, axis, kShowEdge);
    return writePng(c.pixels.data(), unsigned(c.width), unsigned(c.height), path);
}
