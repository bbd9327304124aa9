/*
 * Puts bars and beats on the ruler while they have room on screen, and falls back on the base
 * class's seconds where they do not. marks makes that choice for the axis it is given and keeps it
 * in seconds_; label only reads it, so labels belong after the marks they name. snap goes to the
 * nearest beat in either case.
 */
#include "app/studio/beat_ruler.h"

#include <cmath>
#include <cstdio>

#include "app/beats/beat_grid.h"

// Bar numbers are short: half the room of the seconds' labels does.
bool BeatRuler::barsFit(const TimeAxis& axis, float minPixels) const {
    // With bpm 120 and meter 4 a bar lasts 2 s; for minPixels 70 it must then span at least 35
    // pixels.
    const double bar = 60.0 / grid_->bpm() * grid_->meter();
    return bar / axis.secondsPerPixel >= double(minPixels) * 0.5;
}

std::size_t BeatRuler::marks(const TimeAxis& axis, double from, double to, float minPixels, RulerMark* out,
                             std::size_t capacity) const {
    seconds_ = !barsFit(axis, minPixels);
    if (seconds_) return TimeGrid::marks(axis, from, to, minPixels, out, capacity);
    const double beat = 60.0 / grid_->bpm();
    const bool beats = beat / axis.secondsPerPixel >= 6.0;  // beats only where they stand apart
    std::size_t n = 0;
    for (std::int64_t b = grid_->at(from).beat; n < capacity; ++b) {
        const double t = grid_->beatTime(b);
        if (t > to) break;
        // kSameTime is added so that a beat time rounded a little low does not count to the beat
        // before.
        const bool downbeat = grid_->at(t + BeatGrid::kSameTime).beatInBar == 1;
        if (downbeat || beats) out[n++] = RulerMark{t, downbeat};
    }
    return n;
}

double BeatRuler::snap(double t) const { return grid_->nearestBeat(t); }

void BeatRuler::label(double t, double step, char* out, std::size_t size) const {
    if (seconds_) return TimeGrid::label(t, step, out, size);
    std::snprintf(out, size, "%lld", static_cast<long long>(grid_->at(t + BeatGrid::kSameTime).bar));
}
