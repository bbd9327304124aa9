// The start-up file demo.ini: up to seven lines "packed N", "setup N", "zb24bit N",
// "window WxH", "bpm N", "beatoffset S", "rpb N" in this order, scanned the way formatted
// input scans "packed %d\n", "setup %d\n", "zb24bit %d\n", "window %dx%d\n", "bpm %lf\n",
// "beatoffset %lf\n", "rpb %d\n" one after the other. A scan that does not match stores nothing and the
// next one starts where it stopped, so a missing or misplaced key leaves its value 0 (and a
// "beatoffset" without a "bpm" before it is not read: the scan of "bpm" takes its "b"). Only
// a value of exactly 1 switches a setting on. "window" sets the window's size in development
// mode. bpm and beatoffset give the tempo of a show whose tempo is known (beats every
// 60 / bpm seconds of the music from beatoffset) for the beat grid; the two numbers are
// plain decimals (no exponent, infinity or hexadecimal). "rpb" gives a sync editor's rows
// per beat (8 when it is absent or outside 1 to 64).
#pragma once
#include <filesystem>
#include <string_view>

struct DemoIniSettings {
    bool found = false;  // demo.ini could be opened
    int packed = 0;
    int setup = 0;
    int zb24bit = 0;
    int windowWidth = 0, windowHeight = 0;  // "window WxH"; 0 when absent
    double bpm = 0;
    double beatOffset = 0;
    int rpb = 0;

    static constexpr int kMinWindowSide = 100, kMaxWindowSide = 8192;
    // A window size within the sides above was given.
    bool windowSize() const {
        return windowWidth >= kMinWindowSide && windowWidth <= kMaxWindowSide && windowHeight >= kMinWindowSide &&
               windowHeight <= kMaxWindowSide;
    }

    bool packedMode() const { return packed == 1; }
    bool showSetupDialog() const { return setup == 1; }
    int minDepthBits() const { return zb24bit == 1 ? 24 : 16; }
    // A tempo given in demo.ini: the beat grid then comes from it, not from an analysis.
    bool knownTempo() const { return bpm > 0; }
    static constexpr int kDefaultRowsPerBeat = 8, kMaxRowsPerBeat = 64;
    int rowsPerBeat() const { return rpb >= 1 && rpb <= kMaxRowsPerBeat ? rpb : kDefaultRowsPerBeat; }
};

// Scans the text of a demo.ini.
DemoIniSettings scanDemoIni(std::string_view text);

// The player's show folder: the working folder when it holds demo.ini or a development
// show (data/script.lua), else the program's own folder when demo.ini lies there (a
// release started from elsewhere), else the working folder.
std::filesystem::path showFolder(const std::filesystem::path& working, const std::filesystem::path& program);

// Reads the file at `path`. When it cannot be opened, prints
// "No demo.ini, defaulting to unpacked data" on standard output (unless `quiet`) and returns
// the defaults.
DemoIniSettings readDemoIni(const char* path = "demo.ini", bool quiet = false);
