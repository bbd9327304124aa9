// The timeline's time scale and its axis: marks and labels in seconds at a step that suits
// the scale, with faint lines at the labelled times over the rows.
#pragma once

class TimelinePicture;

struct TimelineScale {
    double from = 0, to = 1;  // finite, from < to
    // The column of time `t`, clamped to the scale (NaN at its start).
    int column(double t) const;
    // The time at the left edge of column `x`.
    double time(int x) const;
};

// Faint vertical lines at the labelled times from y0 to y1 (drawn under everything else).
void drawTimeGrid(TimelinePicture& p, const TimelineScale& s, int y0, int y1);
// The axis's line at `y`, its marks and the labels below it.
void drawTimeAxis(TimelinePicture& p, const TimelineScale& s, int y);
