// The start-up file demo.ini: up to three lines "packed N", "setup N", "zb24bit N" in this
// order, scanned the way formatted input scans "packed %d\n", "setup %d\n", "zb24bit %d\n"
// one after the other. A scan that does not match stores nothing and the next one starts
// where it stopped, so a missing or misplaced key leaves its value 0. Only a value of
// exactly 1 switches a setting on. A fourth line "window WxH" (scanned as "window %dx%d\n")
// sets the window's size in development mode.
#pragma once
#include <filesystem>
#include <string_view>

struct DemoIniSettings {
    bool found = false;  // demo.ini could be opened
    int packed = 0;
    int setup = 0;
    int zb24bit = 0;
    int windowWidth = 0, windowHeight = 0;  // "window WxH"; 0 when absent

    static constexpr int kMinWindowSide = 100, kMaxWindowSide = 8192;
    // A window size within the sides above was given.
    bool windowSize() const {
        return windowWidth >= kMinWindowSide && windowWidth <= kMaxWindowSide && windowHeight >= kMinWindowSide &&
               windowHeight <= kMaxWindowSide;
    }

    bool packedMode() const { return packed == 1; }
    bool showSetupDialog() const { return setup == 1; }
    int minDepthBits() const { return zb24bit == 1 ? 24 : 16; }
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
