// A Linux release on systems that have only the base of a desktop: a minimal Debian (12, and
// 13 where the mirror has it) with the C library, Mesa, the X11/Wayland and sound client
// libraries and nothing of the player's own libraries (scripts/make-test-root.sh, kept
// between runs). The released player runs there from its own lib/, in a window on this
// test's X server, and shows what demo-capture shows for the same unpacked show.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include "tests/player/show_folder.h"
#include "tests/player/xserver.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kQuadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// A show that holds still: one image layer of four coloured quadrants over the whole
// screen, and music, so the images, the archive and the sound libraries all load.
void writeShow(const player::ShowFolder& show) {
    show.png("data/quads.png", 64, 64, [](int x, int y) { return 0xFF000000u | kQuadrants[(y >= 32) * 2 + (x >= 32)]; });
    // One second of a quiet square wave as 16-bit mono WAV.
    std::string wav = "RIFF....WAVEfmt ";
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) wav += char(v >> (8 * i)); };
    auto u16 = [&](std::uint16_t v) { wav += char(v); wav += char(v >> 8); };
    u32(16); u16(1); u16(1); u32(22050); u32(44100); u16(2); u16(16);
    wav += "data";
    u32(44100);
    for (int i = 0; i < 22050; ++i) u16(std::uint16_t((i / 50) % 2 ? 2000 : -2000));
    const std::uint32_t riff = std::uint32_t(wav.size() - 8);
    for (int i = 0; i < 4; ++i) wav[4 + i] = char(riff >> (8 * i));
    show.write("data/music.wav", wav);
    show.script("loadmusic(\"data/music.wav\")\n"
                "loadtexture(\"quads.png\")\n"
                "l = layer(0, \"quads.png\", 2, 1, 0)\n"
                "start(0, l)\n"
                "setimagescale(0, l, 10, 7.5)\n"
                "setendtime(1000)\n");
}

// /proc mounted in the test system while the player runs there, as on any running system
// (the loader finds $ORIGIN through it).
class ProcMount {
public:
    explicit ProcMount(const fs::path& root) : dir_(root / "proc") {
        mounted_ = !fs::exists(dir_ / "self") && ::mount("proc", dir_.c_str(), "proc", 0, nullptr) == 0;
    }
    ~ProcMount() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }

private:
    fs::path dir_;
    bool mounted_ = false;
};

class LinuxRelease : public ::testing::TestWithParam<const char*> {};

TEST_P(LinuxRelease, PlaysWithOnlyTheDesktopBaseInstalled) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root (debootstrap and chroot)";
    const std::string suite = GetParam();
    const fs::path roots = getenv("DEMO_TEST_ROOTS") ? getenv("DEMO_TEST_ROOTS") : "/var/cache/demo-test-roots";
    const fs::path root = roots / suite;
    player::RunResult made = player::runProgram(DEMO_SOURCE_DIR, {DEMO_SOURCE_DIR "/scripts/make-test-root.sh", suite,
                                                                  root.string()}, {}, 900);
    ASSERT_EQ(made.exitCode, 0) << made.err;

    player::ShowFolder show;
    writeShow(show);
    show.write("password.txt", "linux base\n");
    const fs::path out = show / "release";
    player::RunResult released = player::runProgram(show.path(), {DEMO_SOURCE_DIR "/scripts/release.sh", show.path().string(),
                                                                  out.string(), "--password-file", (show / "password.txt").string()},
                                                    {"RELEASE_BUILD_DIR=" DEMO_BINARY_DIR "/release-build"}, 560);
    ASSERT_EQ(released.exitCode, 0) << released.err;
    ASSERT_TRUE(fs::exists(out / "lib" / "libSDL2-2.0.so.0")) << "the player's own libraries travel with it";

    const std::string inside = "/opt/release-test-" + std::to_string(getpid());
    fs::remove_all(root / inside.substr(1));
    fs::copy(out, root / inside.substr(1), fs::copy_options::recursive);
    ProcMount proc(root);

    // Every library the player needs resolves there, from the system's base or from lib/.
    player::RunResult ldd = player::runProgram("/", {"/usr/sbin/chroot", root.string(), "/usr/bin/ldd", inside + "/demo"}, {}, 30);
    EXPECT_EQ(ldd.exitCode, 0) << ldd.err;
    EXPECT_EQ(ldd.out.find("not found"), std::string::npos) << ldd.out;
    EXPECT_NE(ldd.out.find(inside + "/lib/libsndfile.so.1"), std::string::npos) << ldd.out;

    player::XServer server;
    ASSERT_TRUE(server.ok()) << server.failure();
    player::Process demo("/", {"/usr/sbin/chroot", root.string(), "/bin/sh", "-c", "cd " + inside + " && exec ./demo"},
                         {server.displayEnv(), "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy",
                          "DEMO_ARCHIVE_PASSWORD", "HOME=/tmp"});
    const std::string window = server.waitForWindow("Talvor Application", 20);
    ASSERT_FALSE(window.empty()) << demo.outputSoFar();
    const player::Box box = server.windowBox(window);
    ASSERT_FALSE(box.empty());
    const player::Picture shown = server.steadyPicture(box, [](const player::Picture& p) {
        return p.at(p.width / 4, p.height / 4) == kQuadrants[0] && p.at(3 * p.width / 4, 3 * p.height / 4) == kQuadrants[3];
    }, 5);
    EXPECT_TRUE(demo.running()) << demo.outputSoFar();
    demo.terminate();
    EXPECT_TRUE(demo.waitFor(10));
    fs::remove_all(root / inside.substr(1));

    // The same show unpacked, drawn by demo-capture on this machine at the window's size.
    player::RunResult captured = show.capture("--no-overlay --at 1 --size " + std::to_string(shown.width) + "x" +
                                              std::to_string(shown.height));
    ASSERT_EQ(captured.exitCode, 0) << captured.err;
    const player::Picture expected = player::loadPng(show / "out" / "at-1.000.png");
    ASSERT_EQ(expected.width, shown.width);
    ASSERT_EQ(expected.height, shown.height);
    const int differing = player::differingPixels(shown, expected, 8);
    EXPECT_LT(differing, shown.width * shown.height / 200) << differing << " pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Debian, LinuxRelease, ::testing::Values("bookworm", "trixie"));

}  // namespace
