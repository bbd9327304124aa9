// The beat grid of a beats file (what demo-beats writes, beside the script as
// data/beats.lua): the globals bpm, meter, beats and bars of a Lua chunk of plain
// assignments. Other assignments are passed over; anything else is refused with a reason.
#pragma once
#include <string>
#include <string_view>

#include "app/beats/beat_grid.h"

struct BeatsFile {
    BeatGrid grid;       // unknown when the file is refused
    std::string problem; // why, when it is
};

// At most this many numbers in one table.
constexpr std::size_t kMaxBeatsFileNumbers = 1u << 20;

BeatsFile readBeatsFile(std::string_view text);
