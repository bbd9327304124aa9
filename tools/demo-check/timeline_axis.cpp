#include "tools/demo-check/timeline_axis.h"

#include <cmath>
#include <cstdio>

#include "tools/demo-check/timeline.h"
#include "tools/demo-check/timeline_picture.h"

namespace {

constexpr std::uint32_t kAxis = 0xB0B0B0, kLabel = 0xD0D0D0, kGrid = 0x2C2C2C;
constexpr int kMinLabelSpacing = 56;  // pixels between labels, room for "1200" and a gap

// Labels every `major` seconds, marks `parts` times as often.
struct Steps {
    double major;
    int parts;
};

Steps stepsFor(const TimelineScale& s) {
    static constexpr Steps kSteps[] = {{1, 2},   {2, 2},   {5, 5},    {10, 2},   {15, 3},
                                       {30, 3},  {60, 6},  {120, 4},  {300, 5},  {600, 5},
                                       {1200, 4}, {1800, 3}, {3600, 6}};
    const double pixelsPerSecond = (kTimelineRight - kTimelineLeft) / (s.to - s.from);
    for (const Steps& st : kSteps)
        if (st.major * pixelsPerSecond >= kMinLabelSpacing) return st;
    // Longer shows (or absurd end times): 1, 2 or 5 times a power of ten from 10000 on.
    for (double power = 10000;; power *= 10)
        for (const Steps st : {Steps{power, 5}, Steps{2 * power, 4}, Steps{5 * power, 5}})
            if (st.major * pixelsPerSecond >= kMinLabelSpacing || !std::isfinite(st.major)) return st;
}

// Mark k lies at k x major / parts; from the scale's start (0 or later) to its end.
template <class Draw>
void forEachMark(const TimelineScale& s, Draw draw) {
    const Steps st = stepsFor(s);
    const double minor = st.major / st.parts;
    const long first = long(std::ceil(s.from / minor));
    const long last = long(std::floor(s.to / minor));
    for (long k = first; k <= last; ++k) draw(double(k) * minor, k % st.parts == 0);
}

}  // namespace

int TimelineScale::column(double t) const {
    if (!(t > from)) t = from;
    if (t > to) t = to;
    return kTimelineLeft + int(std::lround((t - from) / (to - from) * (kTimelineRight - kTimelineLeft)));
}

double TimelineScale::time(int x) const {
    return from + (to - from) * (x - kTimelineLeft) / (kTimelineRight - kTimelineLeft);
}

void drawTimeGrid(TimelinePicture& p, const TimelineScale& s, int y0, int y1) {
    forEachMark(s, [&](double t, bool major) {
        if (major) p.fill(s.column(t), y0, s.column(t) + 1, y1, kGrid);
    });
}

// Each label centred under its mark; one that would touch the one before is left out.
void drawTimeAxis(TimelinePicture& p, const TimelineScale& s, int y) {
    p.fill(kTimelineLeft, y, kTimelineRight + 1, y + 1, kAxis);
    p.text(4, y + 12, "seconds", kLabel);
    int lastRight = 4 + p.textWidth("seconds");
    forEachMark(s, [&](double t, bool major) {
        const int x = s.column(t);
        p.fill(x, y, x + 1, y + (major ? 10 : 5), kAxis);
        if (!major) return;
        char label[32];
        std::snprintf(label, sizeof label, "%g", t);
        const int left = x - p.textWidth(label) / 2;
        if (left <= lastRight + 4) return;
        p.text(left, y + 12, label, kLabel);
        lastRight = left + p.textWidth(label);
    });
}
