// demo-rar end to end: the built tool on real and written archives.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "tests/archive/demo_rar_run.h"

using namespace rartest;

namespace {

// The match is exact, so expected texts with runs of spaces also fix the tool's column layout.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(DemoRar, ListShowsSizesMethodVersionAndFlags) {
    ScratchDir dir;
    ToolRun r = demoRar(dir.path(), {"l", sharedRar("rarfile/rar202-comment-psw.rar")});
    EXPECT_EQ(r.exit, 0);
    EXPECT_TRUE(contains(r.out, "FILE1.TXT")) << r.out;
    EXPECT_TRUE(contains(r.out, "encrypted,comment")) << r.out;
    EXPECT_TRUE(contains(r.out, "v20")) << r.out;
    ToolRun solid = demoRar(dir.path(), {"l", sharedRar("zxtune/test_v2solid5.rar")});
    EXPECT_TRUE(contains(solid.out, "(solid)")) << solid.out;
    EXPECT_TRUE(contains(solid.out, "16384      50         m5      v20  solid")) << solid.out;
    ToolRun sub = demoRar(dir.path(), {"l", sharedRar("rarfile/rar2-unix-owner.rar")});
    EXPECT_TRUE(contains(sub.out, "sub-block")) << sub.out;
    // A file that cannot be listed as an archive gives 1, the code for a failed job; wrong usage
    // gives 2.
    EXPECT_EQ(demoRar(dir.path(), {"l", sharedRar("zxtune/etalon.bin")}).exit, 1);
}

TEST(DemoRar, TestReportsEveryMember) {
    ScratchDir dir;
    ToolRun good = demoRar(dir.path(), {"t", sharedRar("zxtune/test_v2.rar")});
    EXPECT_EQ(good.exit, 0);
    EXPECT_TRUE(contains(good.out, "OK      pMM.bin")) << good.out;
    EXPECT_TRUE(contains(good.out, "7 of 7 members OK")) << good.out;
    std::string locked = sharedRar("junrar/rar20-password-compressed.rar");
    // The same archive with no, a wrong and the right password: the first two must fail with
    // different messages, so a missing password can be told from a mistyped one.
    ToolRun none = demoRar(dir.path(), {"t", locked});
    EXPECT_EQ(none.exit, 1);
    EXPECT_TRUE(contains(none.out, "FAILED  SECRET.TXT: encrypted member, no password given")) << none.out;
    ToolRun wrong = demoRar(dir.path(), {"t", locked, "-p", "passwort"});
    EXPECT_EQ(wrong.exit, 1);
    EXPECT_TRUE(contains(wrong.out, "FAILED  SECRET.TXT: wrong password")) << wrong.out;
    EXPECT_EQ(demoRar(dir.path(), {"t", locked, "-p", "password"}).exit, 0);
    // A solid archive in one pass: each member continues the state of the one before.
    ToolRun solid = demoRar(dir.path(), {"t", sharedRar("generated/corpus-solid.rar")});
    EXPECT_EQ(solid.exit, 0) << solid.out;
    EXPECT_TRUE(contains(solid.out, "3 of 3 members OK")) << solid.out;
}

// Damage that hides members or the whole archive: `t` fails and says why, `l` lists what
// it can read and says where the archive breaks off.
TEST(DemoRar, DamagedArchivesAreReportedByListAndTest) {
    ScratchDir dir;
    Bytes sound = storedArchive({{"a.txt", bytesOf("alpha")}, {"b.txt", bytesOf("beta")}});
    // Fields are patched relative to a block's start, as the RAR format lays them out: the
    // two-byte header size at +5 and the four-byte packed size at +7, low byte first. The main
    // header starts at 7, so its size is at 12, and {0xFF, 0xFF, 0xFF, 0x7F} is 0x7FFFFFFF.
    const std::size_t firstHeader = 20;  // marker 7, main header 13
    auto patched = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        Bytes b = sound;
        for (std::size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
        return b;
    };
    Archive empty;
    // Size 6 is below the 7 bytes a block header has at least, and the cut leaves 20 bytes of a
    // file header that needs 32 plus the name. With a packed size past the end the first member
    // still counts as OK, but b.txt is not reached, hence 1 of 1 rather than 2.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* problem;
        bool listFails;
        int membersOk;
    } cases[] = {
        {"first header size 0", patched(firstHeader + 5, {0, 0}), "damaged block header at offset 20", true, 0},
        {"first header size 6", patched(firstHeader + 5, {6, 0}), "damaged block header at offset 20", true, 0},
        {"main header size 0xFFFF", patched(12, {0xFF, 0xFF}), "damaged main header", true, 0},
        {"packed size 0xFFFFFFFF", patched(firstHeader + 7, {0xFF, 0xFF, 0xFF, 0xFF}),
         "packed data of the block at offset 20 runs past the end of the file", true, 1},
        {"packed size 0x7FFFFFFF", patched(firstHeader + 7, {0xFF, 0xFF, 0xFF, 0x7F}),
         "packed data of the block at offset 20 runs past the end of the file", true, 1},
        {"header cut short", Bytes(sound.begin(), sound.begin() + firstHeader + 20), "damaged block header at offset 20",
         true, 0},
        {"no members", writeArchive(empty), "no members", false, 0},
    };
    for (const auto& c : cases) {
        writeFile(dir.file("d.rar"), c.bytes);
        ToolRun test = demoRar(dir.path(), {"t", "d.rar"});
        EXPECT_EQ(test.exit, 1) << c.name << "\n" << test.out;
        EXPECT_TRUE(contains(test.err, c.problem)) << c.name << ": " << test.err;
        // The count covers just the members reached, so it reads like a full success even here;
        // the exit code and standard error are what report the damage.
        EXPECT_TRUE(contains(test.out, std::to_string(c.membersOk) + " of " + std::to_string(c.membersOk) + " members OK"))
            << c.name << ": " << test.out;
        ToolRun list = demoRar(dir.path(), {"l", "d.rar"});
        // An archive without members fails t but not l, though both print the problem.
        EXPECT_EQ(list.exit, c.listFails ? 1 : 0) << c.name;
        EXPECT_TRUE(contains(list.err, c.problem)) << c.name << ": " << list.err;
    }
    // The sound archive passes both.
    writeFile(dir.file("d.rar"), sound);
    EXPECT_EQ(demoRar(dir.path(), {"t", "d.rar"}).exit, 0);
    ToolRun list = demoRar(dir.path(), {"l", "d.rar"});
    EXPECT_EQ(list.exit, 0);
    EXPECT_TRUE(list.err.empty()) << list.err;
}

TEST(DemoRar, ExtractWritesOnlyIntoTheCurrentFolder) {
    ScratchDir dir;
    // Running one level down keeps the parent inside the scratch folder, where a file written
    // through "../" would show up and be removed with it.
    std::filesystem::create_directory(dir.file("work"));
    ToolRun r = demoRar(dir.file("work"), {"x", sharedRar("junrar/sibling-prefix-traversal.rar"),
                                       "../extract_evil/pwned.txt"});
    EXPECT_EQ(r.exit, 0) << r.err;
    // The folders in the member name are dropped: "../extract_evil/pwned.txt" becomes pwned.txt.
    EXPECT_TRUE(std::filesystem::exists(dir.file("work/pwned.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("extract_evil")));
    // A link in the current folder under the member's name is not followed.
    std::filesystem::create_symlink(dir.file("outside.txt"), dir.file("work/FILE1.TXT"));
    ToolRun linked = demoRar(dir.file("work"), {"x", sharedRar("rarfile/rar202-comment-nopsw.rar"), "FILE1.TXT"});
    EXPECT_EQ(linked.exit, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("outside.txt")));
}

TEST(DemoRar, ExtractToStandardOutputOrAFile) {
    ScratchDir dir;
    std::string archive = sharedRar("rarfile/rar202-comment-psw.rar");
    ToolRun out = demoRar(dir.path(), {"x", archive, "file2.txt", "-p", "password", "-o", "-"});
    EXPECT_EQ(out.exit, 0);
    // An exact comparison: with "-o -" standard output carries the member's bytes and nothing
    // else, line ending included.
    EXPECT_EQ(out.out, "file2\r\n");
    EXPECT_EQ(demoRar(dir.path(), {"x", archive, "FILE1.TXT", "-o", "named.bin", "-p", "password"}).exit, 0);
    EXPECT_EQ(readText(dir.file("named.bin")), "file1\r\n");
    ToolRun missing = demoRar(dir.path(), {"x", archive, "nothing.txt", "-p", "password"});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_EQ(missing.err, "demo-rar: nothing.txt: member missing\n");
}

TEST(DemoRar, UsageErrors) {
    ScratchDir dir;
    std::string a = sharedRar("zxtune/test_v2.rar");
    // Besides missing and surplus arguments, these cover an unknown command and option, a -p
    // without its value, and -o given to t, which does not take it.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"q", a}, {"l"}, {"x", a}, {"t", a, "extra"}, {"t", a, "-p"}, {"l", a, "--what"}, {"t", a, "-o", "f"}};
    for (const auto& args : cases) {
        ToolRun r = demoRar(dir.path(), args);
        EXPECT_EQ(r.exit, 2) << ::testing::PrintToString(args);
        EXPECT_TRUE(contains(r.err, "usage:")) << r.err;
    }
    // Help that was asked for goes to standard output with exit 0, while the usage text after an
    // error goes to standard error.
    ToolRun help = demoRar(dir.path(), {"--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_TRUE(contains(help.out, "demo-rar x ARCHIVE MEMBER"));
}

TEST(DemoRar, PasswordNeverReachesConsoleOrLog) {
    ScratchDir dir;
    const std::string password = "Zebra-Quartz-9931";
    writeFile(dir.file("s.rar"), storedArchive({{"a.txt", bytesOf("alpha")}, {"b.txt", bytesOf("beta")}}, password));
    std::string log = dir.file("archive.log");
    std::string env = "DEMO_ARCHIVE_LOG=" + quote(log);
    std::string console;
    // Failures are run as well as successes, since an error message could quote the password: a
    // wrong password, a missing member and a missing archive.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"t", "s.rar", "-p", password},
             {"t", "s.rar", "-p", password + "x"},
             {"x", "s.rar", "a.txt", "-p", password, "-o", "-"},
             {"x", "s.rar", "none", "-p", password},
             {"x", "missing.rar", "a.txt", "-p", password},
             {"l", "s.rar", "-p", password}}) {
        ToolRun r = demoRar(dir.path(), args, env);
        console += r.out + r.err;
    }
    EXPECT_TRUE(contains(console, "alpha"));  // the extraction itself worked
    // Searching for the first ten characters, "Zebra-Quar", also catches a shortened password and
    // the one with "x" added.
    EXPECT_FALSE(contains(console, password.substr(0, 10)));
    // An empty or absent log would let the next check pass without testing anything.
    EXPECT_FALSE(readText(log).empty());
    EXPECT_FALSE(contains(readText(log), password.substr(0, 10)));
}
