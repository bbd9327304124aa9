// The studio's time axis: which show time lies under which pixel, zoom and pan, the marks of
// the ruler and the snapping of dragged times. Seconds and frames for now; a beat grid can
// take the TimeGrid's place once the music gives a tempo.
#pragma once
#include <cstddef>

struct TimeAxis {
    double from = 0.0;              // show time at pixel `left`
    double secondsPerPixel = 0.01;  // > 0
    float left = 0.0f;              // screen x of the axis's start

    float x(double t) const { return left + float((t - from) / secondsPerPixel); }
    double time(float screenX) const { return from + double(screenX - left) * secondsPerPixel; }
    // Zooms by `factor` (> 1: closer) keeping the time under `screenX` where it is, within
    // kMinSecondsPerPixel .. kMaxSecondsPerPixel.
    void zoom(float screenX, double factor);
    // Moves the view by `pixels` (positive: later times come into view).
    void pan(float pixels) { from += double(pixels) * secondsPerPixel; }
    // Shows `start` .. `end` in `width` pixels.
    void fit(double start, double end, float width);

    static constexpr double kMinSecondsPerPixel = 1e-4;
    static constexpr double kMaxSecondsPerPixel = 100.0;
};

// One mark of the ruler: its time and whether it carries a label.
struct RulerMark {
    double time;
    bool labelled;
};

class TimeGrid {
public:
    virtual ~TimeGrid() = default;
    // The ruler's marks over from .. to with at least `minPixels` between labelled ones (at
    // most `capacity` written); their number.
    virtual std::size_t marks(const TimeAxis& axis, double from, double to, float minPixels, RulerMark* out,
                              std::size_t capacity) const;
    // The time a drag lands on: the nearest frame.
    virtual double snap(double t) const;
    // The label of a mark, "12.5" or "1:02" (written into `out`).
    virtual void label(double t, double step, char* out, std::size_t size) const;

    static constexpr double kFramesPerSecond = 30.0;  // demo-capture's default rate
};

// The labelled step of the seconds ruler: the smallest of 1, 2 and 5 times a power of ten
// (from a frame up) whose marks lie at least `minPixels` apart.
double rulerStep(double secondsPerPixel, float minPixels);
