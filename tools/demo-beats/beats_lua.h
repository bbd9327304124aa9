// The analysis as a Lua 4.0 chunk a show script can run with dofile: globals bpm, meter,
// beats, bars, onsets and rms. Times in seconds to the millisecond, rms to 1/1000 of full
// scale, at most 16 values a line.
#pragma once
#include <string>

#include "tools/demo-beats/beat_analysis.h"

std::string beatsLua(const BeatAnalysis& analysis, const std::string& musicName);
