// demo-capture end to end, on small show folders made here.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/archive/rar_writer.h"
#include "tools/demo-capture/wav_writer.h"

namespace fs = std::filesystem;

namespace {

// Runs the demo-capture binary as a child process on throwaway show folders and checks what it
// leaves behind: exit status, error text, PNG frames and the music file. Each test writes a script
// or settings into its folder, calls the tool through a shell, then decodes the output and
// compares pixels or samples. The fixture owns the folder for one test, and the error text it
// keeps is that of the latest run. Output is read only after the run's status has been checked.
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name together keep tests running at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("demo-capture-test-" + std::to_string(::getpid()) + "-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
    }
    void TearDown() override {
        // The error_code overload reports a failed removal without throwing, so cleanup cannot
        // fail a test that has passed.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream is flushed and closed at the end of this statement, so the tool
        // started next sees the whole file.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // Runs the tool in the show folder; returns its exit status and keeps its error output.
    int capture(const std::string& args, const std::string& env = "") {
        // env stands directly before the program, so an assignment such as NAME=value applies to
        // that one command and does not leak into later runs. The cd comes first, so relative
        // paths in args and capture.err land in the show folder.
        const std::string cmd = "cd '" + dir_.string() + "' && " + env + " '" DEMO_BINARY_DIR
                                "/bin/demo-capture' " + args + " 2>capture.err";
        const int status = std::system(cmd.c_str());
        std::ifstream err(dir_ / "capture.err");
        errors = std::string(std::istreambuf_iterator<char>(err), {});
        // A tool killed by a signal gives -1, which matches neither of the statuses the tests
        // expect, 0 and 1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path out(const std::string& name) const { return dir_ / "out" / name; }

    fs::path dir_;
    std::string errors;
};

// The picture as ARGB pixels; empty when it cannot be read.
struct Picture {
    int w = 0, h = 0;
    std::vector<Uint32> px;
    // No bounds check: callers assert the picture's size first, since an unreadable picture has no
    // pixels.
    Uint32 at(int x, int y) const { return px[std::size_t(y) * w + x]; }
};

Picture load(const fs::path& path) {
    Picture p;
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return p;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    p.w = c->w;
    p.h = c->h;
    for (int y = 0; y < c->h; ++y) {
        // pitch counts bytes and may include padding after the last pixel, so rows are found by
        // pitch but only w pixels of each are copied.
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<Uint8*>(c->pixels) + y * c->pitch);
        p.px.insert(p.px.end(), row, row + c->w);
    }
    SDL_FreeSurface(c);
    return p;
}

// The rectangle is half open: x1 and y1 are excluded, so 0, 0, 160, 120 covers exactly 160 * 120
// pixels.
int countColour(const Picture& p, Uint32 colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += p.at(x, y) == colour;
    return n;
}

constexpr Uint32 kRed = 0xFFFF0000u;

TEST_F(CaptureTest, ClearColourFillsThePictureWithoutOverlay) {
    write("data/script.lua", "setclearcolor(255, 0, 0, 255) setendtime(2)\n");
    ASSERT_EQ(capture("--out out --size 160x120 --at 0.5 --no-overlay"), 0) << errors;
    const Picture p = load(out("at-0.500.png"));
    ASSERT_EQ(p.w, 160);
    ASSERT_EQ(p.h, 120);
    EXPECT_EQ(countColour(p, kRed, 0, 0, 160, 120), 160 * 120);
}

TEST_F(CaptureTest, DevelopmentOverlayIsGreenTextAtTheTopLeft) {
    write("data/script.lua", "setclearcolor(255, 0, 0, 255) setendtime(2)\n");
    ASSERT_EQ(capture("--out out --at 1"), 0) << errors;
    const Picture p = load(out("at-1.000.png"));
    ASSERT_EQ(p.w, 640);
    int green = 0;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 200; ++x) {
            const Uint32 c = p.at(x, y);
            // Counts strong green with weak red. The clear colour 0xFFFF0000 has green 0 and red
            // 0xFF, so background pixels never count.
            green += ((c >> 8) & 0xFF) > 0x80 && ((c >> 16) & 0xFF) < 0x80;
        }
    EXPECT_GT(green, 50);
    // The three lines stay in their corner.
    EXPECT_EQ(countColour(p, kRed, 0, 48, 640, 480), 640 * 432);
}

TEST_F(CaptureTest, PackedModeHasNoOverlayAndNeedsItsArchive) {
    write("demo.ini", "packed 1\n");
    EXPECT_EQ(capture("--out out --at 1"), 1);
    EXPECT_NE(errors.find("data.rar not found in "), std::string::npos) << errors;
}

// A square PNG of one colour, as bytes.
rartest::Bytes pngOf(Uint32 argb, int side) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, argb);
    const fs::path tmp = fs::temp_directory_path() /
                         ("demo-capture-test-texture-" + std::to_string(::getpid()) + ".png");
    // The image goes through a temporary file, which is read back as bytes and removed; the
    // process id in its name separates concurrent runs.
    IMG_SavePNG(s, tmp.c_str());
    SDL_FreeSurface(s);
    std::ifstream f(tmp, std::ios::binary);
    rartest::Bytes bytes(std::istreambuf_iterator<char>(f), {});
    fs::remove(tmp);
    return bytes;
}

TEST_F(CaptureTest, PackedShowRunsFromItsEncryptedArchiveWithoutOverlay) {
    write("demo.ini", "packed 1\n");
    const std::string script =
        "setclearcolor(255, 0, 0, 255) setendtime(5)\n"
        "loadtexture(\"green.png\")\n"
        "l = layer(0, \"green.png\", 2, 1, 0) start(0, l) stop(5, l)\n"
        "setimagepos(0, l, 320, 240)\n";
    // The archive is written with the same password that the first run gets through its
    // environment.
    ASSERT_TRUE(rartest::writeFile(
        (dir_ / "data.rar").string(),
        rartest::storedArchive({{"script.lua", rartest::bytesOf(script)},
                                {"green.png", pngOf(0xFF00FF00u, 64)}},
                               "tern")));
    fs::remove_all(dir_ / "data");  // packed mode never looks there
    ASSERT_EQ(capture("--out out --at 1", "DEMO_ARCHIVE_PASSWORD=tern"), 0) << errors;
    const Picture p = load(out("at-1.000.png"));
    ASSERT_EQ(p.w, 640);
    // The square has 64 * 64 = 4096 pixels; asking for more than 2048 proves the texture was drawn
    // without fixing its exact edges.
    EXPECT_GT(countColour(p, 0xFF00FF00u, 0, 0, 640, 480), 64 * 64 / 2);
    // No overlay in packed mode: the corner is the clear colour.
    EXPECT_EQ(countColour(p, kRed, 0, 0, 200, 44), 200 * 44);
    // With another password nothing can be unpacked, so there is no show.
    EXPECT_EQ(capture("--out out2 --at 1", "DEMO_ARCHIVE_PASSWORD=gull"), 1);
}

TEST_F(CaptureTest, FrameSequenceCoversTheSpanWithBothEnds) {
    write("data/script.lua", "setclearcolor(0, 0, 255, 255) setendtime(2)\n");
    ASSERT_EQ(capture("--out out --size 100x100 --from 0.5 --to 0.7 --fps 10 --no-overlay"), 0)
        << errors;
    // 0.5 to 0.7 at 10 fps gives the times 0.5, 0.6 and 0.7, hence frames 0 to 2 and no frame 3.
    for (int k = 0; k < 3; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", k);
        const Picture p = load(out(name));
        ASSERT_EQ(p.w, 100) << name;
        EXPECT_EQ(p.at(50, 50), 0xFF0000FFu);
    }
    EXPECT_FALSE(fs::exists(out("frame-000003.png")));
    EXPECT_FALSE(fs::exists(out("music.wav")));  // the show has no music
}

TEST_F(CaptureTest, TimesPastTheEndAndScriptErrorsFail) {
    write("data/script.lua", "setendtime(2)\n");
    EXPECT_EQ(capture("--out out --at 2.5"), 1);
    EXPECT_NE(errors.find("show time 2.5 lies past the show's end time 2: skipped"),
              std::string::npos) << errors;
    write("data/script.lua", "layer(1)\n");
    EXPECT_EQ(capture("--out out --at 0"), 1);
    EXPECT_NE(errors.find("Invalid effect id for 'layer'"), std::string::npos) << errors;
}

TEST_F(CaptureTest, UsageAndBadArguments) {
    EXPECT_EQ(capture("--help"), 0);
    EXPECT_EQ(capture("--size 12"), 1);
    EXPECT_NE(errors.find("usage: demo-capture"), std::string::npos) << errors;
}

std::vector<std::int16_t> readWavSamples(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(f), {});
    // Samples are taken to start after a 44-byte header; a missing or shorter file gives an empty
    // result, which the caller's size check catches.
    if (bytes.size() < 44) return {};
    std::vector<std::int16_t> s((bytes.size() - 44) / 2);
    std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
    return s;
}

TEST_F(CaptureTest, MusicOfTheSpanStartsWhereThePlayerStartsIt) {
    // 2 s of mono 44100 Hz whose samples count up, so every sample names its position.
    std::vector<std::int16_t> ramp(88200);
    // Wrapping at 30000 keeps each value within the 16-bit limit of 32767.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i % 30000);
    ASSERT_TRUE(writeWav((dir_ / "ramp.wav").string(), ramp.data(), 88200, 1, 44100));
    write("data/script.lua",
          "loadmusic(\"ramp.wav\") setmusicstarttime(0.25) setendtime(3)\n");
    ASSERT_EQ(capture("--out out --size 100x100 --from 0.5 --to 0.9 --fps 10 --no-overlay"), 0)
        << errors;
    const std::vector<std::int16_t> music = readWavSamples(out("music.wav"));
    // Five frames at 10 fps: half a second of stereo output.
    ASSERT_EQ(music.size(), 2u * 22050u);
    // Started at 0.25 s (sample 11025), captured from 0.5 s of show time on.
    const int first = 11025 + 22050;
    // first is 33075, so k = 0 expects 3075 and k = 22049 expects 55124 % 30000 = 25124. Both ends
    // of the span are checked, and 55124 is still inside the 88200 samples.
    for (int k : {0, 1, 1000, 22049}) {
        // Output is interleaved left and right; the mono source must appear equally in both.
        EXPECT_EQ(music[2 * k], (first + k) % 30000) << k;
        EXPECT_EQ(music[2 * k + 1], (first + k) % 30000) << k;
    }
}

}  // namespace
