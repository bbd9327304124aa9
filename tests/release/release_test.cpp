// scripts/release.sh on the example show: the released folder, unpacked from its .tar.gz in
// a clean folder, plays with the player's built-in password and nothing else.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

#include "tests/player/show_folder.h"

namespace {

namespace fs = std::filesystem;

// Also serves on binary files, as a std::string keeps zero bytes; an empty part is found in any
// text.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The player for `seconds`, then asked to close as a session end does (so it flushes its
// output). `stillRunning`: it had not ended by itself by then.
player::RunResult playFor(const fs::path& folder, const player::EnvChanges& env, double seconds, bool& stillRunning) {
    player::Process p(folder, {(folder / "demo").string()}, env);
    // waitFor answers true when the process ended in time, so a player that quits or crashes at
    // the start leaves stillRunning false.
    stillRunning = !p.waitFor(seconds);
    if (stillRunning) {
        p.terminate();
        // Kill is the last resort after ten seconds, since a killed process loses whatever output
        // it still had buffered.
        if (!p.waitFor(10)) p.kill();
    }
    return p.result();
}

// No file of the build folder holds `password` in the clear, and the one header that holds it
// masked is its owner's alone.
void expectPasswordInNoBuildFile(const fs::path& build, const std::string& password) {
    for (const auto& e : fs::recursive_directory_iterator(build)) {
        // Directories have no bytes to search; a link to a regular file counts as one and is read
        // too.
        if (!e.is_regular_file()) continue;
        EXPECT_FALSE(has(player::fileBytes(e.path()), password)) << e.path();
    }
    const fs::path header = build / "resources/data/generated/default_password.h";
    ASSERT_TRUE(fs::exists(header));
    // The mask is octal 077: a header with mode 0600 gives 0 and passes, one with 0640 gives 040
    // and fails.
    const fs::perms others = fs::perms::group_all | fs::perms::others_all;
    EXPECT_EQ(fs::status(header).permissions() & others, fs::perms::none);
}

// Gives each test a scratch folder with an empty "clean" folder and a password file, and runs the
// release script on the example show.
class Release : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart; remove_all clears what
        // an earlier process with the same id left.
        root_ = fs::temp_directory_path() / ("release-test-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "clean");
        std::FILE* f = std::fopen((root_ / "password.txt").c_str(), "w");
        // The line end is not part of the password: the capture run below opens the archive with
        // "Rel3ase pass" alone. The blank inside has to survive the script's handling.
        std::fputs("Rel3ase pass\n", f);
        std::fclose(f);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Returns the result unchecked, so the caller must look at exitCode. The build folder lies
    // outside root_, so TearDown leaves it in place.
    player::RunResult release(const std::string& out, const std::vector<std::string>& extra) {
        std::vector<std::string> args = {DEMO_SOURCE_DIR "/scripts/release.sh", EXAMPLE_SHOW_DIR, out};
        args.insert(args.end(), extra.begin(), extra.end());
        return player::runProgram(root_, args, {"RELEASE_BUILD_DIR=" DEMO_BINARY_DIR "/release-build"}, 560);
    }

    fs::path root_;
};

TEST_F(Release, TheReleasedFolderPlaysInACleanFolderWithItsBuiltInPassword) {
    player::RunResult r = release((root_ / "out").string(), {"--password-file", (root_ / "password.txt").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Looks for the first word only, so the password is also caught where its blank is quoted or
    // escaped.
    EXPECT_FALSE(has(r.out + r.err, "Rel3ase")) << "the password is never printed";
    ASSERT_TRUE(fs::exists(root_ / "out.tar.gz"));

    player::RunResult untar = player::runProgram(root_ / "clean", {"/bin/tar", "-xzf", (root_ / "out.tar.gz").string()}, {}, 30);
    ASSERT_EQ(untar.exitCode, 0) << untar.err;
    // The archive carries its own top folder, named like the output folder, so unpacking in
    // "clean" gives "clean/out".
    const fs::path folder = root_ / "clean" / "out";
    for (const char* name : {"demo", "data.rar", "demo.ini", "data/music.ogg", "lib/libSDL2-2.0.so.0", "lib/libsndfile.so.1"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_FALSE(fs::exists(folder / "data" / "script.lua"));
    // The whole file is compared, so an added, missing or reordered setting fails as well.
    EXPECT_EQ(player::fileBytes(folder / "demo.ini"), "packed 1\nsetup 0\nzb24bit 0\n");
    EXPECT_FALSE(fs::exists(folder / "lib" / "libc.so.6")) << "the C library is the system's";
    // The local variable does not get in the way of player::fileBytes: before "::" only
    // namespaces, types and templates are looked up.
    std::string player = player::fileBytes(folder / "demo");
    // An ELF file spells out its section names, so the text .symtab is there for as long as the
    // full symbol table is.
    EXPECT_FALSE(has(player, ".symtab")) << "the player is stripped";
    EXPECT_FALSE(has(player, "Rel3ase")) << "the built-in password is not readable in the player";
    EXPECT_FALSE(has(player::fileBytes(folder / "data.rar"), "Rel3ase"));
    expectPasswordInNoBuildFile(DEMO_BINARY_DIR "/release-build", "Rel3ase pass");
    // The music is shipped once, where the player reads it: beside the archive, not in it.
    player::RunResult members = player::runProgram(folder, {DEMO_BINARY_DIR "/bin/demo-rar", "l", "data.rar"}, {}, 30);
    ASSERT_EQ(members.exitCode, 0) << members.err;
    EXPECT_TRUE(has(members.out, "script.lua")) << members.out;
    EXPECT_TRUE(has(members.out, "beats.lua")) << "dofile's files are packed: " << members.out;
    EXPECT_FALSE(has(members.out, "music.ogg")) << members.out;
    // Packed in the order the script loads the files, so that the player reads it front to back.
    player::RunResult order = player::runProgram(EXAMPLE_SHOW_DIR, {DEMO_BINARY_DIR "/bin/demo-check", "--load-order"}, {}, 60);
    ASSERT_EQ(order.exitCode, 0) << order.err;
    std::string loaded, packed;
    std::istringstream orderLines(order.out), listingLines(members.out);
    // The prefix "data file: " is 11 characters long, so substr(11) leaves the bare name; rfind
    // from position 0 accepts it only at the start of the line.
    for (std::string line; std::getline(orderLines, line);)
        if (line.rfind("data file: ", 0) == 0) loaded += line.substr(11) + "\n";
    // Rows with " v20 " are taken as members, and the name is what follows the last blank, so this
    // relies on names without blanks.
    for (std::string line; std::getline(listingLines, line);)
        if (line.find(" v20 ") != std::string::npos) packed += line.substr(line.find_last_of(' ') + 1) + "\n";
    // An empty list would make the prefix comparison below pass without proving anything.
    EXPECT_FALSE(loaded.empty());
    // Only the front of the listing must match; members that the load order does not name may
    // follow. The newline after each name keeps "a" from matching "ab".
    EXPECT_EQ(packed.substr(0, loaded.size()), loaded);

    // The player on the offscreen driver, with no password from outside: it runs the show.
    const player::EnvChanges offscreen = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "DEMO_ARCHIVE_PASSWORD"};
    // The last entry above is a bare name without "=", which keeps a password set in the tester's
    // own environment from reaching the player.
    bool running = false;
    player::RunResult played = playFor(folder, offscreen, 3, running);
    EXPECT_TRUE(running) << "the show runs until it is stopped: " << played.err;
    EXPECT_FALSE(has(played.out + played.err, "Failed")) << played.out << played.err;
    // The same folder with another password fails to unpack, so the check above means something.
    player::EnvChanges wrong = offscreen;
    // Relies on the password being the last entry of the list; anything added after it would be
    // overwritten instead.
    wrong.back() = "DEMO_ARCHIVE_PASSWORD=not it";
    // Only the message counts here, not whether the player ended by itself.
    player::RunResult refused = playFor(folder, wrong, 3, running);
    EXPECT_TRUE(has(refused.out + refused.err, "Failed to unpack script.lua")) << refused.out << refused.err;

    // And it shows what the unpacked show shows.
    player::RunResult a = player::runProgram(folder, {player::captureProgram(), "--out", "frames", "--no-overlay", "--at", "12.5"},
                                             {"DEMO_ARCHIVE_PASSWORD=Rel3ase pass"}, 60);
    // Writes its frames below root_ through an absolute path, so the example show's source folder
    // stays unchanged.
    player::RunResult b = player::runProgram(EXAMPLE_SHOW_DIR, {player::captureProgram(), "--out", (root_ / "frames").string(),
                                                                "--no-overlay", "--at", "12.5"}, {}, 60);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    // Compared with == inside EXPECT_TRUE, so that a mismatch does not print two PNG files into
    // the log.
    EXPECT_TRUE(player::fileBytes(folder / "frames" / "at-12.500.png") == player::fileBytes(root_ / "frames" / "at-12.500.png"));
}

// Each case breaks one argument. Exit code 2 stands for wrong usage, 1 for arguments that are well
// formed but cannot be used.
TEST_F(Release, RefusesBadArgumentsWithoutTouchingAnything) {
    fs::create_directories(root_ / "full");
    // An empty file is enough to make the folder "not empty".
    std::FILE* f = std::fopen((root_ / "full" / "keep").c_str(), "w");
    std::fclose(f);
    // This file exists with no bytes, while missing.txt is never made: the script has to tell the
    // two apart.
    std::FILE* e = std::fopen((root_ / "empty.txt").c_str(), "w");
    std::fclose(e);
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* message;
    } cases[] = {
        {{DEMO_SOURCE_DIR "/scripts/release.sh", EXAMPLE_SHOW_DIR}, 2, "usage"},
        {{DEMO_SOURCE_DIR "/scripts/release.sh", (root_ / "nothing").string(), (root_ / "o1").string()}, 1, "no data/script.lua"},
        {{DEMO_SOURCE_DIR "/scripts/release.sh", EXAMPLE_SHOW_DIR, (root_ / "full").string()}, 1, "not empty"},
        {{DEMO_SOURCE_DIR "/scripts/release.sh", EXAMPLE_SHOW_DIR, (root_ / "o2").string(), "--password-file",
          (root_ / "empty.txt").string()}, 1, "is empty"},
        {{DEMO_SOURCE_DIR "/scripts/release.sh", EXAMPLE_SHOW_DIR, (root_ / "o3").string(), "--password-file",
          (root_ / "missing.txt").string()}, 1, "cannot read the password file"},
    };
    for (const auto& c : cases) {
        player::RunResult r = player::runProgram(root_, c.args, {}, 30);
        EXPECT_EQ(r.exitCode, c.exit) << c.message;
        EXPECT_TRUE(has(r.err, c.message)) << r.err;
    }
    // o2 and o3 fail on the password alone, so the password must be checked before the output
    // folder is made.
    for (const char* out : {"o1", "o2", "o3"}) EXPECT_FALSE(fs::exists(root_ / out)) << out;
    EXPECT_TRUE(fs::exists(root_ / "full" / "keep"));
}

}  // namespace

namespace {

// Installs from this build tree into a scratch prefix, then runs an installed tool from there.
TEST(Install, PutsThePlayerAndTheToolsIntoBin) {
    const std::filesystem::path prefix =
        std::filesystem::temp_directory_path() / ("install-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(prefix);
    player::RunResult r = player::runProgram(DEMO_BINARY_DIR, {CMAKE_COMMAND_PATH, "--install", DEMO_BINARY_DIR,
                                                              "--prefix", prefix.string()}, {}, 60);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const char* program : {"demo", "demo-check", "demo-capture", "demo-rar"}) {
        std::filesystem::path p = prefix / "bin" / program;
        EXPECT_TRUE(std::filesystem::exists(p)) << p;
        // Existence is not enough: the execute permission could be lost on the way.
        EXPECT_EQ(::access(p.c_str(), X_OK), 0) << p;
    }
    // The installed demo-capture finds its video writer, which it loads only for a video.
    const std::filesystem::path video = prefix / "show.mkv";
    // A tiny picture and a fifth of a second keep the encoding short.
    r = player::runProgram(EXAMPLE_SHOW_DIR, {(prefix / "bin" / "demo-capture").string(), "--video", video.string(),
                                              "--size", "160x120", "--to", "0.2", "--no-overlay"},
                           {"SDL_AUDIODRIVER=dummy"}, 120);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // file_size throws for a missing file, so that case is turned into 0, which fails the
    // comparison like a nearly empty video does.
    EXPECT_GT(std::filesystem::exists(video) ? std::filesystem::file_size(video) : 0, 1000u);
    std::filesystem::remove_all(prefix);
}

}  // namespace
