/*
 * Tests the scanner for demo.ini, which tries its keys once each in a fixed order: packed, setup,
 * zb24bit, window, bpm, beatoffset, rpb. A key that does not match leaves its default, and
 * whatever it had consumed by then is gone for the keys after it. Tables of short texts fix the
 * raw values and the accessors that interpret them, and a random test compares the scanner with
 * the C library's fscanf. The last test goes through real files and the message for a missing one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

#include "app/ini/demo_ini.h"

namespace {

TEST(DemoIni, ScansLikeFormattedInput) {
    struct Case {
        const char* name;
        const char* text;
        int packed, setup, zb24bit;
    };
    // The position after a failure explains most rows. With "pack 1", the first scan consumes
    // "pack" and stops at the space; the later keys expect a letter there, so none of them
    // matches. With "packed x", the x is what stays in the way.
    const Case cases[] = {
        {"full file", "packed 1\nsetup 1\nzb24bit 0\n", 1, 1, 0},
        {"no trailing newline", "packed 1\nsetup 0\nzb24bit 1", 1, 0, 1},
        {"empty", "", 0, 0, 0},
        {"only setup: packed fails on its first letter", "setup 1\n", 0, 1, 0},
        {"out of order: packed is never read", "setup 1\npacked 1\n", 0, 1, 0},
        {"other values are kept as read", "packed 2\nsetup 0\nzb24bit 7\n", 2, 0, 7},
        {"white space anywhere between", "packed   \t 1\n\n\n  setup\n1 zb24bit 1", 1, 1, 1},
        {"no space before the number", "packed1\nsetup1\n", 1, 1, 0},
        {"CRLF line ends", "packed 1\r\nsetup 1\r\nzb24bit 1\r\n", 1, 1, 1},
        {"negative and signed values", "packed -1\nsetup +1\n", -1, 1, 0},
        {"a bad number stops the later scans where it failed", "packed x\nsetup 1\n", 0, 0, 0},
        {"a failed key leaves the rest for the next scan", "pack 1\nsetup 1\n", 0, 0, 0},
        {"case matters, and the failed scan blocks the rest", "Packed 1\nsetup 1\n", 0, 0, 0},
        {"digits stop at the first non-digit", "packed 12ab\nsetup 1\n", 12, 0, 0},
        {"huge values saturate instead of wrapping to 1", "packed 4294967297\n", 2147483647, 0, 0},
        {"garbage", "\x01\x02\xff packed 1", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const DemoIniSettings s = scanDemoIni(c.text);
        // Text that was scanned counts as found even when it is empty or garbage.
        EXPECT_TRUE(s.found) << c.name;
        EXPECT_EQ(s.packed, c.packed) << c.name;
        EXPECT_EQ(s.setup, c.setup) << c.name;
        EXPECT_EQ(s.zb24bit, c.zb24bit) << c.name;
    }
}

// The C library's own scanning of a stream, the reference for scanDemoIni.
DemoIniSettings scanWithStdio(const std::string& text) {
    DemoIniSettings s;
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!f) return s;  // fmemopen refuses empty buffers on some libcs
    // One call for each key, because a mismatch ends only its own call and leaves the stream where
    // it failed. The newline in each format skips any amount of white space, which puts the next
    // key at the start of the remaining text.
    std::fscanf(f, "packed %d\n", &s.packed);
    std::fscanf(f, "setup %d\n", &s.setup);
    std::fscanf(f, "zb24bit %d\n", &s.zb24bit);
    std::fscanf(f, "window %dx%d\n", &s.windowWidth, &s.windowHeight);
    std::fscanf(f, "bpm %lf\n", &s.bpm);
    std::fscanf(f, "beatoffset %lf\n", &s.beatOffset);
    std::fscanf(f, "rpb %d\n", &s.rpb);
    std::fclose(f);
    return s;
}

TEST(DemoIni, AgreesWithTheCLibraryOnRandomFiles) {
    // A fixed seed gives the same texts on each run. The pieces include broken keys and stray
    // signs, so many scans fail half-way, where the position left behind matters.
    std::mt19937 rng(7);
    const char* pieces[] = {"packed", "setup", "zb24bit", " ", "\n", "\t", "1", "0", "-",
                            "+", "x", "pack", "12", "\r\n", "P", "window", "x6", "bpm", "beatoffset",
                            ".", "2.5", "b", "128", "rpb", "r"};
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int n = static_cast<int>(rng() % 10);
        for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
        // An empty buffer may be refused by fmemopen, which would leave nothing to compare with.
        if (text.empty()) continue;
        // bpm and beatoffset are plain decimals; the C library would read "0x..." as a
        // hexadecimal number there.
        if (text.find("0x") != std::string::npos && text.find("b") != std::string::npos) continue;
        const DemoIniSettings want = scanWithStdio(text);
        const DemoIniSettings got = scanDemoIni(text);
        // Fatal, so the first text that differs is printed once and the loop stops.
        ASSERT_EQ(got.packed, want.packed) << text;
        ASSERT_EQ(got.setup, want.setup) << text;
        ASSERT_EQ(got.zb24bit, want.zb24bit) << text;
        // Exact equality on purpose: decimals must round to the same double as in the C library.
        ASSERT_EQ(got.bpm, want.bpm) << text;
        ASSERT_EQ(got.beatOffset, want.beatOffset) << text;
        ASSERT_EQ(got.rpb, want.rpb) << text;
        ASSERT_EQ(got.windowWidth, want.windowWidth) << text;
        ASSERT_EQ(got.windowHeight, want.windowHeight) << text;
    }
}

// The fourth line gives the window's size; only sides from 100 to 8192 count.
TEST(DemoIni, WindowLineGivesTheWindowSize) {
    struct Case {
        const char* text;
        bool size;
        int w, h;
    };
    // The x must follow the width directly, so "800 x 450" stores 800 and then stops, leaving the
    // height 0. Sizes of 99 and 8193 lie just outside the range: they are kept as read, but
    // windowSize() rejects them.
    const Case cases[] = {
        {"packed 0\nsetup 0\nzb24bit 0\nwindow 800x450\n", true, 800, 450},
        {"window 1280x720", true, 1280, 720},  // the other lines may be missing
        {"window 800 x 450\n", false, 800, 0},
        {"window 99x100\n", false, 99, 100},
        {"window 8193x100\n", false, 8193, 100},
        {"window 800x450\npacked 1\n", true, 800, 450},  // packed after it is never read
    };
    for (const Case& c : cases) {
        const DemoIniSettings s = scanDemoIni(c.text);
        EXPECT_EQ(s.windowSize(), c.size) << c.text;
        EXPECT_EQ(s.windowWidth, c.w) << c.text;
        EXPECT_EQ(s.windowHeight, c.h) << c.text;
        EXPECT_FALSE(s.packedMode()) << c.text;
    }
}

TEST(DemoIni, OnlyExactlyOneSwitches) {
    // Values such as 2 and -1 are stored as read, yet each switch treats them as off, and the
    // depth stays at 16 bits.
    for (const char* text : {"packed 0\nsetup 2\nzb24bit -1\n", "packed 2\nsetup 0\nzb24bit 2"}) {
        const DemoIniSettings s = scanDemoIni(text);
        EXPECT_FALSE(s.packedMode()) << text;
        EXPECT_FALSE(s.showSetupDialog()) << text;
        EXPECT_EQ(s.minDepthBits(), 16) << text;
    }
    const DemoIniSettings on = scanDemoIni("packed 1\nsetup 1\nzb24bit 1\n");
    EXPECT_TRUE(on.packedMode());
    EXPECT_TRUE(on.showSetupDialog());
    EXPECT_EQ(on.minDepthBits(), 24);
}

// The tempo lines come last, in order; only a positive bpm is a tempo.
TEST(DemoIni, KnownTempo) {
    // A beatoffset without a bpm line before it is lost: the scan for bpm consumes the shared
    // letter b before failing on the e, so the next key sees "eatoffset". With "bpm 0" the offset
    // is read, but the tempo still does not count as known. "bpm 1.2.3" stops at the second point
    // and gives 1.2.
    const struct {
        const char* text;
        double bpm, beatOffset;
        bool known;
    } cases[] = {
        {"packed 0\nsetup 0\nzb24bit 0\nbpm 128\nbeatoffset 0.25\n", 128, 0.25, true},
        {"packed 0\nbpm 174.5\n", 174.5, 0, true},
        {"zb24bit 1\nwindow 800x450\nbpm 96\nbeatoffset 1.5\n", 96, 1.5, true},
        {"bpm 90\nbeatoffset -.5", 90, -0.5, true},
        {"beatoffset 0.25\n", 0, 0, false},
        {"beatoffset 0.25\nbpm 120\n", 0, 0, false},
        {"bpm 0\nbeatoffset 1\n", 0, 1, false},
        {"bpm -120\n", -120, 0, false},
        {"bpm x\n", 0, 0, false},
        {"bpm 1.2.3\n", 1.2, 0, true},
    };
    for (const auto& c : cases) {
        const DemoIniSettings s = scanDemoIni(c.text);
        EXPECT_EQ(s.bpm, c.bpm) << c.text;
        EXPECT_EQ(s.beatOffset, c.beatOffset) << c.text;
        EXPECT_EQ(s.knownTempo(), c.known) << c.text;
        EXPECT_EQ(s.packed, 0) << c.text;
    }
}

// The rows per beat of a sync editor: the last line, 8 unless it gives 1 to 64.
TEST(DemoIni, RowsPerBeat) {
    // The limits are tried from both sides: 64 is accepted, while 0 and 65 fall back to 8, as does
    // a missing line.
    const struct {
        const char* text;
        int rows;
    } cases[] = {
        {"packed 0\nbpm 128\nbeatoffset 0.25\nrpb 4\n", 4},
        {"bpm 120\nrpb 16\n", 16},
        {"rpb 64\n", 64},
        {"", 8},
        {"rpb 0\n", 8},
        {"rpb 65\n", 8},
        {"bpm 120\nbeatoffset 0\nrpb -3\n", 8},
    };
    for (const auto& c : cases) EXPECT_EQ(scanDemoIni(c.text).rowsPerBeat(), c.rows) << c.text;
}

TEST(DemoIni, MissingFilePrintsTheMessageAndGivesDefaults) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("demo-ini-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string missing = (dir / "no-such-demo.ini").string();
    testing::internal::CaptureStdout();
    const DemoIniSettings s = readDemoIni(missing.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No demo.ini, defaulting to unpacked data\n");
    EXPECT_FALSE(s.found);
    EXPECT_FALSE(s.packedMode());

    const std::string present = (dir / "demo.ini").string();
    // The temporary stream is destroyed at the end of this statement, so the text is on file
    // before readDemoIni() opens it.
    std::ofstream(present) << "packed 1\nsetup 0\nzb24bit 1\n";
    testing::internal::CaptureStdout();
    const DemoIniSettings read = readDemoIni(present.c_str());
    // The message belongs to the missing file only; a successful read prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(read.found);
    EXPECT_TRUE(read.packedMode());
    EXPECT_EQ(read.minDepthBits(), 24);
    std::filesystem::remove_all(dir);
}

}  // namespace
