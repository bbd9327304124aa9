/*
 * Maps screen pixels to show time and lays out the ruler: the axis's scale goes into rulerStep,
 * marks fills the caller's array at a fifth of that step, and label chooses its decimals from the
 * step it is given.
 */
#include "app/studio/studio_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void TimeAxis::zoom(float screenX, double factor) {
    // Written as a negation so that a NaN factor is turned away too.
    if (!(factor > 0.0)) return;
    const double anchor = time(screenX);
    secondsPerPixel = std::clamp(secondsPerPixel / factor, kMinSecondsPerPixel, kMaxSecondsPerPixel);
    // Uses the clamped scale, so at a zoom limit the view stays put instead of drifting.
    from = anchor - double(screenX - left) * secondsPerPixel;
}

void TimeAxis::fit(double start, double end, float width) {
    if (!(end > start) || !(width > 0.0f) || !std::isfinite(end - start)) return;
    from = start;
    secondsPerPixel = std::clamp((end - start) / double(width), kMinSecondsPerPixel, kMaxSecondsPerPixel);
}

double rulerStep(double secondsPerPixel, float minPixels) {
    static constexpr double kSteps[] = {1.0, 2.0, 5.0};
    const double want = secondsPerPixel * double(minPixels);
    // At 0.01 seconds per pixel and 80 pixels, 0.8 is wanted: 0.5 is too small, so 1 is returned.
    for (double power = 0.01; power < 1e7; power *= 10.0)
        for (double s : kSteps)
            if (s * power >= want) return s * power;
    return 1e7;
}

std::size_t TimeGrid::marks(const TimeAxis& axis, double from, double to, float minPixels, RulerMark* out,
                            std::size_t capacity) const {
    const double step = rulerStep(axis.secondsPerPixel, minPixels);
    const double minor = step / 5.0;
    std::size_t n = 0;
    // Counted in whole minor steps, so that long shows add no rounding drift.
    for (double k = std::floor(from / minor); n < capacity; k += 1.0) {
        const double t = k * minor;
        if (t > to) break;
        out[n++] = RulerMark{t, std::fmod(std::fabs(k), 5.0) == 0.0};
    }
    return n;
}

double TimeGrid::snap(double t) const { return std::round(t * kFramesPerSecond) / kFramesPerSecond; }

void TimeGrid::label(double t, double step, char* out, std::size_t size) const {
    // Keeps a mark at zero from printing as "-0".
    if (std::fabs(t) < step * 1e-6) t = 0.0;
    if (step >= 1.0) std::snprintf(out, size, "%.0f", t);
    else if (step >= 0.1) std::snprintf(out, size, "%.1f", t);
    else std::snprintf(out, size, "%.2f", t);
}
