// The ruler in bars and beats once the show's music has a tempo (app/beats): bars
// labelled with their number, beats marked between them, drags snapped to the nearest
// beat. Where the bars lie too close together the seconds take over.
#pragma once
#include "app/studio/studio_time.h"

class BeatGrid;

class BeatRuler final : public TimeGrid {
public:
    // `grid` must be known (it has a tempo) and outlive the ruler's use.
    void use(const BeatGrid& grid) { grid_ = &grid; }

    std::size_t marks(const TimeAxis& axis, double from, double to, float minPixels, RulerMark* out,
                      std::size_t capacity) const override;
    double snap(double t) const override;
    void label(double t, double step, char* out, std::size_t size) const override;

private:
    bool barsFit(const TimeAxis& axis, float minPixels) const;
    const BeatGrid* grid_ = nullptr;
    mutable bool seconds_ = false;  // the last marks were the seconds'

};
