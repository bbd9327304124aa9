// The Windows build under Wine on a private X server: scripts/build-windows.sh makes the
// programs (the libraries from Debian's source packages, cached between runs), and the tests
// run them as a Windows viewer would, beside the Linux build on the same shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/player/show_folder.h"
#include "tests/player/xserver.h"

namespace {

namespace fs = std::filesystem;
using player::Picture;
using player::RunResult;

constexpr const char* kWine = "/usr/lib/wine/wine64";
constexpr const char* kTitle = "Talvor Application";
// Colours as 0xRRGGBB without alpha, in the order top left, top right, bottom left, bottom right.
// The index is (y >= 32) * 2 + (x >= 32), so pixel (40, 10) of quads.png takes entry 1, green.
constexpr std::uint32_t kQuadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The build, the X server and the Wine prefix are costly, so they are made once for the suite and
// shared through static members. The tests differ only in the show folder each one makes for
// itself.
class Windows : public ::testing::Test {
protected:
    // Problems are stored in skip_ or failure_ rather than asserted here, and SetUp turns them
    // into a skip or a failure of each test. An early return leaves the later members empty, which
    // the teardown has to allow for.
    static void SetUpTestSuite() {
        if (::access(kWine, X_OK) != 0 || std::system("command -v x86_64-w64-mingw32-g++-posix >/dev/null") != 0) {
            skip_ = "needs wine64 and the MinGW-w64 compilers (scripts/install-deps.sh)";
            return;
        }
        dist_ = fs::path(DEMO_BINARY_DIR) / "windows" / "dist";
        RunResult built = player::runProgram(DEMO_SOURCE_DIR, {DEMO_SOURCE_DIR "/scripts/build-windows.sh",
                                                               DEMO_BINARY_DIR "/windows"}, {}, 1800);
        if (built.exitCode != 0) {
            failure_ = "scripts/build-windows.sh failed:\n" + built.err;
            return;
        }
        // The X server first: Wine's desktop process starts with the prefix and keeps the
        // display it was given.
        server_ = std::make_unique<player::XServer>();
        if (!server_->ok()) {
            failure_ = server_->failure();
            return;
        }
        // The process id keeps test programs that run at the same time out of each other's prefix.
        // Both prefix_ and server_ must be set before wineEnv is called below, since it reads
        // them.
        prefix_ = fs::temp_directory_path() / ("wine-test-" + std::to_string(getpid()));
        RunResult boot = player::runProgram("/", {kWine, "wineboot", "-i"}, wineEnv(), 300);
        (void)boot;  // it reports the 32-bit parts missing, which 64-bit programs do not need
    }
    static void TearDownTestSuite() {
        // With the server gone, wineEnv leaves the display out, which wineserver -k does not need.
        // Wine's processes are stopped before the prefix is deleted, so that they do not write
        // into a folder being removed. An empty prefix_ means the setup returned early and there
        // is nothing to stop.
        server_.reset();
        if (!prefix_.empty()) {
            player::runProgram("/", {"/usr/lib/wine/wineserver", "-k"}, wineEnv(), 30);
            fs::remove_all(prefix_);
        }
    }
    void SetUp() override {
        // The skip comes first, so a machine without the tools reports skipped tests and not
        // failed ones.
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        ASSERT_TRUE(failure_.empty()) << failure_;
    }

    // The caller's entries go last, after the defaults: the music test gives SDL_AUDIODRIVER=disk
    // although the list already holds dummy. WINEDEBUG=-all keeps Wine's own messages out of the
    // output that the tests compare, and the empty override for mscoree and mshtml keeps Wine from
    // offering to install Mono and Gecko.
    static player::EnvChanges wineEnv(player::EnvChanges more = {}) {
        player::EnvChanges env{"WINEPREFIX=" + prefix_.string(), "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=",
                               "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"};
        if (server_) env.push_back(server_->displayEnv());
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }
    // A folder holding the show's files and the Windows programs with their DLLs and font.
    static void addPrograms(const fs::path& folder) {
        // Without overwrite_existing the copy would throw as soon as a file of the same name is
        // already in the folder.
        fs::copy(dist_, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // The picture is cut out of the whole screen, so anything lying over the window is in it too.
    static Picture windowPicture(const std::string& window) { return server_->screen().crop(server_->windowBox(window)); }

    // An empty string means no reason to skip and no failure.
    inline static std::string skip_, failure_;
    inline static fs::path dist_, prefix_;
    inline static std::unique_ptr<player::XServer> server_;
};

// A show that holds still: four coloured quadrants over the screen, a half-transparent
// turned square in the middle, and music.
void stillShow(const player::ShowFolder& show, bool packed) {
    show.png("data/quads.png", 64, 64, [](int x, int y) { return 0xFF000000u | kQuadrants[(y >= 32) * 2 + (x >= 32)]; });
    show.png("data/square.png", 32, 32, 0x80FFFF00u);
    // The same text goes into the loose script and into the archive, so both forms of the show
    // look alike.
    const std::string script =
        "loadtexture(\"quads.png\")\n"
        "loadtexture(\"square.png\")\n"
        "q = layer(0, \"quads.png\", 2, 1, 0)\n"
        "start(0, q)\n"
        "setimagescale(0, q, 10, 7.5)\n"
        "s = layer(0, \"square.png\", 5, 6)\n"
        "start(0, s)\n"
        "setimagescale(0, s, 4, 4)\n"
        "setimagerot(0, s, 30)\n"
        "setendtime(1000)\n";
    show.script(script);
    if (packed) {
        // ASSERT_TRUE works only in a function returning void. A failure leaves this function
        // before demo.ini is written, but does not by itself end the test that called it.
        ASSERT_TRUE(show.archive({{"script.lua", script}, {"quads.png", player::fileBytes(show / "data/quads.png")},
                                  {"square.png", player::fileBytes(show / "data/square.png")}},
                                 DEMO_TEST_DEFAULT_PASSWORD));
        show.write("demo.ini", "packed 1\nsetup 0\nzb24bit 0\n");
    }
}

// The show as a viewer gets it: release.sh --windows makes the .zip, which is unpacked and
// started from another folder (as a double click does), with the password built in.
TEST_F(Windows, AReleasedStillShowLooksAsOnLinuxAndEscCloses) {
    player::ShowFolder show;
    stillShow(show, false);
    show.write("password.txt", "wine release\n");
    const fs::path out = show / "release";
    RunResult released = player::runProgram(show.path(), {DEMO_SOURCE_DIR "/scripts/release.sh", show.path().string(),
                                                          out.string(), "--password-file", (show / "password.txt").string(),
                                                          "--windows"},
                                            {"RELEASE_BUILD_DIR=" DEMO_BINARY_DIR "/release-build",
                                             "RELEASE_WINDOWS_BUILD_DIR=" DEMO_BINARY_DIR "/release-windows"}, 1800);
    ASSERT_EQ(released.exitCode, 0) << released.err;
    fs::create_directories(show / "viewer");
    RunResult unzipped = player::runProgram(show / "viewer", {"/usr/bin/unzip", "-q", (show / "release.zip").string()}, {}, 60);
    ASSERT_EQ(unzipped.exitCode, 0) << unzipped.err;
    const fs::path folder = show / "viewer" / "release";
    for (const char* name : {"demo.exe", "SDL2.dll", "data.rar", "demo.ini", "fonts/LiberationSans-Bold.ttf"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    // The password is built into the program, but must not stand in it as plain readable bytes.
    EXPECT_EQ(player::fileBytes(folder / "demo.exe").find("wine release"), std::string::npos);
    // The working directory is /, so the player has to find its archive and font from the place of
    // its own program; a lookup relative to the working directory would fail.
    player::Process demo("/", {kWine, (folder / "demo.exe").string()}, wineEnv({"DEMO_ARCHIVE_PASSWORD"}));
    const std::string window = server_->waitForWindow(kTitle, 60);
    ASSERT_FALSE(window.empty()) << demo.outputSoFar();
    // The two points lie an eighth in from opposite corners, clear of the turned square in the
    // middle. In a window 640 pixels wide they are at x = 80 and x = 560, and must be red and
    // white, so a black or half-drawn window is not accepted.
    const Picture shown = server_->steadyPicture(server_->windowBox(window), [](const Picture& p) {
        return p.at(p.width / 8, p.height / 8) == kQuadrants[0] && p.at(7 * p.width / 8, 7 * p.height / 8) == kQuadrants[3];
    }, 10);
    ASSERT_TRUE(shown.valid());

    // The same show, unpacked, by the Linux build's demo-capture at the window's size.
    player::ShowFolder linux;
    stillShow(linux, false);
    // The capture takes its size from the window, because the pictures are compared pixel by pixel
    // and scaling would make every edge differ.
    RunResult captured = linux.capture("--no-overlay --at 1 --size " + std::to_string(shown.width) + "x" +
                                       std::to_string(shown.height));
    ASSERT_EQ(captured.exitCode, 0) << captured.err;
    const Picture expected = player::loadPng(linux / "out" / "at-1.000.png");
    ASSERT_EQ(expected.width, shown.width);
    ASSERT_EQ(expected.height, shown.height);
    const int differing = player::differingPixels(shown, expected, 8);
    // Up to half a per cent of the pixels may differ, which leaves room for small differences
    // along edges: at 640 x 480 fewer than 1536 of 307200.
    EXPECT_LT(differing, shown.width * shown.height / 200) << differing << " pixels differ";

    ASSERT_TRUE(server_->key(window, "Escape"));
    ASSERT_TRUE(demo.waitFor(20)) << "Esc did not close the player";
    EXPECT_EQ(demo.result().exitCode, 0) << demo.result().err;
}

TEST_F(Windows, ThePackedExamplePlaysWithItsMusicAndAltEnterSwitchesToFullScreen) {
    player::ShowFolder show;
    fs::copy(EXAMPLE_PACKED_DIR, show.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    addPrograms(show.path());
    // SDL's disk driver writes the samples to the named file instead of playing them, which lets
    // the end of this test examine the sound.
    player::Process demo(show.path(), {kWine, "demo.exe"},
                         wineEnv({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (show / "audio.raw").string()}));
    const std::string window = server_->waitForWindow(kTitle, 60);
    ASSERT_FALSE(window.empty()) << demo.outputSoFar();
    // The show moves: two pictures a while apart differ, and neither is black.
    auto lit = [](const Picture& p) { return p.valid() && p.count([](std::uint32_t c) { return c != 0; }) > p.width * p.height / 4; };
    Picture first;
    // Tries for at least 10 seconds (200 waits of 50 ms) before giving up, since the window can be
    // there before the first picture is drawn.
    for (int i = 0; i < 200 && !lit(first); ++i, usleep(50000)) first = windowPicture(window);
    ASSERT_TRUE(lit(first)) << demo.outputSoFar();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const Picture later = windowPicture(window);
    EXPECT_TRUE(lit(later));
    EXPECT_GT(later.count([](std::uint32_t) { return true; }), 0);
    EXPECT_FALSE(first.px == later.px) << "the picture does not move";

    // Kept to recognise the return from full screen further down.
    const player::Box windowed = server_->windowBox(window);
    ASSERT_TRUE(server_->key(window, "alt+Return"));
    player::Box box;
    // The switch takes effect some time after the key, so the box is polled for about 5 seconds.
    // The last box read stays in `box`, and the checks after the loop report it.
    for (int i = 0; i < 100; ++i, usleep(50000)) {
        box = server_->windowBox(window);
        if (box.x1 - box.x0 == 1024 && box.y1 - box.y0 == 768) break;
    }
    EXPECT_EQ(box.x1 - box.x0, 1024) << player::toString(box);
    EXPECT_EQ(box.y1 - box.y0, 768) << player::toString(box);
    ASSERT_TRUE(server_->key(window, "alt+Return"));
    for (int i = 0; i < 100; ++i, usleep(50000)) {
        box = server_->windowBox(window);
        if (box.x1 - box.x0 == windowed.x1 - windowed.x0) break;
    }
    EXPECT_EQ(box.x1 - box.x0, windowed.x1 - windowed.x0) << player::toString(box);

    ASSERT_TRUE(server_->key(window, "Escape"));
    // The audio file is read only after the player has ended, when nothing more is written to it.
    ASSERT_TRUE(demo.waitFor(20));
    EXPECT_EQ(demo.result().exitCode, 0) << demo.result().err;
    // The music played: the samples written hold sound, not silence.
    const std::string audio = show.read("audio.raw");
    // 44100 frames of 4 bytes (two 16-bit channels) make a second, so the limit is 88200 bytes.
    ASSERT_GT(audio.size(), 44100u * 4 / 2) << "less than half a second of sound";
    int loud = 0;
    // Joins two bytes, low byte first, into a signed sample: 0x58 0x02 is 600 and counts as loud,
    // 0x2C 0x01 is 300 and does not. The casts to uint8_t keep a negative char from spreading its
    // sign over the high byte.
    for (std::size_t i = 0; i + 1 < audio.size(); i += 2)
        loud += std::abs(std::int16_t(std::uint8_t(audio[i]) | std::uint8_t(audio[i + 1]) << 8)) > 500;
    EXPECT_GT(loud, 1000) << "the music was silent";
}

TEST_F(Windows, TheSetupDialogStartsTheShowOnEnter) {
    player::ShowFolder show;
    stillShow(show, true);
    // Replaces the demo.ini that stillShow wrote with setup 0, under which the other tests get the
    // show without a dialog.
    show.write("demo.ini", "packed 1\nsetup 1\nzb24bit 0\n");
    addPrograms(show.path());
    player::Process demo(show.path(), {kWine, "demo.exe"}, wineEnv());
    const std::string dialog = server_->waitForWindow("Korvid", 60);
    ASSERT_FALSE(dialog.empty()) << demo.outputSoFar();
    // The window can be found before the dialog is ready for keys, and an Enter sent too early
    // could be lost.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(server_->key(dialog, "Return"));
    const std::string window = server_->waitForWindow(kTitle, 60);
    ASSERT_FALSE(window.empty()) << demo.outputSoFar();
    ASSERT_TRUE(server_->key(window, "Escape"));
    ASSERT_TRUE(demo.waitFor(20));
    EXPECT_EQ(demo.result().exitCode, 0);
}

// A damaged archive and a missing one: the Windows player says and does what the Linux one
// does (both stopped after a few seconds when they are still running).
TEST_F(Windows, ABrokenArchiveGivesTheMessagesAndExitCodeOfLinux) {
    for (const bool missing : {false, true}) {
        player::ShowFolder show;
        stillShow(show, true);
        // With the loose files gone, the archive is the only source the show could be read from.
        fs::remove_all(show / "data");
        if (missing) {
            fs::remove(show / "data.rar");
        } else {
            const std::string bytes = player::fileBytes(show / "data.rar");
            show.write("data.rar", bytes.substr(0, bytes.size() / 2));
        }
        addPrograms(show.path());
        // A start that fails shows its message in a box, as Windows programs do: it is
        // answered with Enter, as a viewer would.
        auto run = [&](const std::vector<std::string>& argv, const player::EnvChanges& env, bool answerBoxes) {
            player::Process p(show.path(), argv, env);
            bool ended = false;
            for (int i = 0; i < 40 && !(ended = p.waitFor(0.5)); ++i) {
                if (!answerBoxes) continue;
                // xdotool prints one window id a line. The search is by the player's title, so
                // every window bearing it gets Enter. It is repeated each round because a box may
                // appear late or be followed by another.
                std::istringstream ids(server_->xdotool("search --name '^" + std::string(kTitle) + "$'"));
                for (std::string id; std::getline(ids, id);) server_->key(id, "Return");
            }
            if (!ended) p.kill();
            RunResult r = p.result();
            // A killed player has ended as well, so the field is set from the loop: true only for
            // one that stopped without being killed.
            r.exited = ended;
            return r;
        };
        const RunResult linux = run({player::demoProgram()}, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"}, false);
        const RunResult windows = run({kWine, "demo.exe"}, wineEnv(), true);
        EXPECT_EQ(windows.exited, linux.exited) << (missing ? "missing" : "damaged");
        // The exit code of a player that had to be killed says nothing about the show, so it is
        // compared only when the Linux one ended by itself.
        if (linux.exited) {
            EXPECT_EQ(windows.exitCode, linux.exitCode) << (missing ? "missing" : "damaged");
        }
        // Every line the Linux player wrote, the Windows one writes too (paths aside).
        std::istringstream lines(linux.out + linux.err);
        for (std::string line; std::getline(lines, line);) {
            // The check goes one way: Windows may write more lines than Linux. Lines naming the
            // offscreen driver are left out because only the Linux run uses it. Looking for the
            // line as a part of the text also allows for different line ends.
            if (line.empty() || has(line, "offscreen") || has(line, show.path().string())) continue;
            EXPECT_TRUE(has(windows.out + windows.err, line)) << "missing: " << line << "\nwindows:\n" << windows.out << windows.err;
        }
    }
}

TEST_F(Windows, ToolsReadTheArchivesAsOnLinux) {
    player::ShowFolder show;
    stillShow(show, true);
    addPrograms(show.path());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"l", "data.rar"}, {"t", "data.rar", "-p", DEMO_TEST_DEFAULT_PASSWORD},
             {"x", "data.rar", "script.lua", "-p", DEMO_TEST_DEFAULT_PASSWORD, "-o", "-"}}) {
        std::vector<std::string> linuxArgs{DEMO_BIN_DIR "/demo-rar"}, windowsArgs{kWine, "demo-rar.exe"};
        linuxArgs.insert(linuxArgs.end(), args.begin(), args.end());
        windowsArgs.insert(windowsArgs.end(), args.begin(), args.end());
        // Both programs run in the same folder with the same relative archive name, so names they
        // print can agree. The outputs must match byte for byte, line ends included.
        const RunResult l = player::runProgram(show.path(), linuxArgs, {}, 30);
        const RunResult w = player::runProgram(show.path(), windowsArgs, wineEnv(), 60);
        EXPECT_EQ(w.exitCode, l.exitCode) << args[0];
        EXPECT_EQ(w.out, l.out) << args[0];
    }
    fs::remove(show / "demo.ini");  // demo-check reads data/ as the player does without one
    const RunResult l = player::runProgram(show.path(), {DEMO_BIN_DIR "/demo-check"}, {}, 60);
    const RunResult w = player::runProgram(show.path(), {kWine, "demo-check.exe"}, wineEnv(), 60);
    EXPECT_EQ(w.exitCode, l.exitCode);
    EXPECT_EQ(w.out, l.out);
}

}  // namespace
