/*
 * Turns a finished beat analysis into Lua source text that assigns the tempo, the meter and the
 * tables of times and loudness. beatsLua builds one string from top to bottom, and the helpers
 * append to it, with every table value passing through the same number formatting.
 */
#include "tools/demo-beats/beats_lua.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kPerLine = 16;

// "%.3f" without trailing zeros: 0.5, 12, 0.125.
void appendNumber(std::string& out, double value) {
    // Lua has no literal for infinity or NaN; printed as "inf" it would be read as a variable
    // name.
    if (!std::isfinite(value)) value = 0;
    char text[40];
    std::snprintf(text, sizeof text, "%.3f", value);
    // The decimal point stops the stripping of zeros: "100.000" becomes "100." and then "100".
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    // A small negative value such as -0.0004 prints as "-0.000".
    if (s == "-0") s = "0";
    out += s;
}

template <class T>
void appendTable(std::string& out, const char* name, const std::vector<T>& values) {
    out += name;
    out += " = {";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += i % kPerLine ? ", " : ",\n  ";
        appendNumber(out, double(values[i]));
    }
    out += "}\n";
}

}  // namespace

std::string beatsLua(const BeatAnalysis& a, const std::string& musicName) {
    std::string name = musicName;  // a line break in it would end the comment
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    std::string out = "-- Made by demo-beats from " + name + ". Times are seconds of the music.\n";
    out += a.beats.empty() ? "-- No beats were found (bpm 0).\n"
           : a.steady      ? "-- The beats are a steady grid fitted to the music's onsets.\n"
                           : "-- The beats are as tracked (the tempo is not steady; bpm is their median).\n";
    out += "bpm = ";
    appendNumber(out, a.bpm);
    out += "\nmeter = " + std::to_string(a.meter) + "\n";
    appendTable(out, "beats", a.beats);
    appendTable(out, "bars", a.bars);
    appendTable(out, "onsets", a.onsets);
    out += "-- Loudness: one value per 1/" + std::to_string(kRmsRate) + " s, rms[1] from 0 s.\n";
    appendTable(out, "rms", a.rms);
    return out;
}
