// demo-rar a end to end: archives the tool writes extract with the reader, and every bad
// input gets a message, exit code 1 and no archive left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/archive/demo_rar_run.h"
#include "tests/archive_writer/writer_corpus.h"

using namespace writertest;
using rartest::demoRar;
using rartest::ToolRun;
namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test starts with a fresh scratch folder holding "data" with three files: one at the top,
// one a folder down and one two folders down. The tool is run in that folder and gets relative
// names such as "data", while the checks reach the same files through dir_.file(). corpus_ keeps
// the bytes under their names relative to "data", so an extracted member can be compared with what
// went in.
class DemoRarAdd : public ::testing::Test {
protected:
    // The number of entries matters to the tests: "3 of 3 members OK" below counts exactly these
    // files.
    void SetUp() override {
        corpus_["script.lua"] = rartest::bytesOf("-- the show\nloadmusic(\"music.ogg\")\n");
        corpus_["tex/backdrop.bin"] = wordText(30000, 2);
        corpus_["tex/deep/noise.bin"] = randomBytes(5000, 8);
        writeCorpus(dir_.file("data"), corpus_);
    }
    rartest::ScratchDir dir_;
    Corpus corpus_;
};

// Packs the same folder under each set of options, then checks the archive twice: member by member
// through the reader, and with the tool's own "t" command.
TEST_F(DemoRarAdd, WritesWhatTheReaderExtractsWithFolderRelativeNames) {
    const char* const kPassword = "s3cret-Pass";
    // The file ends its line with CR LF, but extraction uses kPassword without them, so the
    // --password-file case passes only if the tool drops both characters of the line end.
    ASSERT_TRUE(rartest::writeFile(dir_.file("pw.txt"), rartest::bytesOf(std::string(kPassword) + "\r\n")));
    struct Case {
        std::vector<std::string> options;
        const char* password;
    } cases[] = {
        {{}, nullptr},
        {{"-m0"}, nullptr},
        {{"-m5", "-s", "-mm"}, nullptr},
        {{"-m2", "-p", kPassword}, kPassword},
        {{"-s", "--password-file", "pw.txt"}, kPassword},
    };
    // Numbers the archives out0.rar to out4.rar. Each case needs a name of its own because the
    // tool refuses to write over an existing archive.
    int n = 0;
    for (const auto& c : cases) {
        std::string archive = "out" + std::to_string(n++) + ".rar";
        std::vector<std::string> args = {"a"};
        // Options go between the command and the archive name; the fourth case becomes: a -m2 -p
        // s3cret-Pass out3.rar data.
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(archive);
        args.push_back("data");
        ToolRun r = demoRar(dir_.path(), args);
        ASSERT_EQ(r.exit, 0) << r.err;
        // The password must not be echoed on either output stream, whether it came from the
        // command line or from a file.
        EXPECT_FALSE(contains(r.out + r.err, kPassword));
        for (const auto& [name, bytes] : corpus_) {
            rartest::Extracted e = rartest::extract(dir_.file(archive), memberName(name), c.password);
            ASSERT_EQ(e.result, 1) << archive << " " << name;
            EXPECT_TRUE(e.data == bytes) << archive << " " << name;
        }
        // Here the password follows the archive name, so options must be accepted after it as well
        // as before.
        ToolRun t = demoRar(dir_.path(), c.password ? std::vector<std::string>{"t", archive, "-p", c.password}
                                                    : std::vector<std::string>{"t", archive});
        EXPECT_EQ(t.exit, 0) << t.out;
        EXPECT_TRUE(contains(t.out, "3 of 3 members OK")) << t.out;
    }
    // out0.rar comes from the first case, packed without options or password.
    // data/tex/deep/noise.bin is listed without the "data" folder and with backslashes.
    ToolRun list = demoRar(dir_.path(), {"l", "out0.rar"});
    EXPECT_TRUE(contains(list.out, "tex\\deep\\noise.bin")) << list.out;
    // A single file is named by its own name.
    ASSERT_EQ(demoRar(dir_.path(), {"a", "one.rar", "data/tex/backdrop.bin"}).exit, 0);
    EXPECT_EQ(rartest::extract(dir_.file("one.rar"), "backdrop.bin").data, corpus_["tex/backdrop.bin"]);
}

// Most cases share the name x.rar. That works only while every failed run leaves nothing behind; a
// leftover would make the next case fail with "already exists" instead of its own message.
TEST_F(DemoRarAdd, BadInputFailsWithAMessageAndLeavesNoArchive) {
    // Names longer than the reader's 259 bytes.
    std::string deep = "data2/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(30, 'c');
    // The name below data2 has 120 + 1 + 120 + 1 + 30 = 272 bytes, over the limit of 259, while
    // each part stays short enough for common file systems. Only the parent folders are created
    // here, by cutting the path at its last slash.
    fs::create_directories(dir_.file(deep).substr(0, dir_.file(deep).rfind('/')));
    ASSERT_TRUE(rartest::writeFile(dir_.file(deep), rartest::bytesOf("x")));
    // A sparse file of exactly 2 GiB, after a small one that is written first.
    fs::create_directories(dir_.file("huge"));
    ASSERT_TRUE(rartest::writeFile(dir_.file("huge/a.txt"), rartest::bytesOf("small")));
    ASSERT_TRUE(rartest::writeFile(dir_.file("huge/b.bin"), {}));
    // Growing a file with truncate writes no data, so the test needs no 2 GiB of disk. The ll
    // suffix keeps the shift in 64 bits: 2 << 30 is 2147483648, one more than a 32-bit int holds.
    ASSERT_EQ(::truncate(dir_.file("huge/b.bin").c_str(), 2ll << 30), 0);
    ASSERT_TRUE(rartest::writeFile(dir_.file("empty-pw"), {}));
    ASSERT_TRUE(rartest::writeFile(dir_.file("in-the-way.rar"), rartest::bytesOf("keep me")));
    // The link itself exists but its target does not, so the input has to be reported as
    // unreadable.
    ASSERT_EQ(::symlink("nowhere", dir_.file("dangling").c_str()), 0);

    // message is a part of the expected error output. archive names the file that must be absent
    // afterwards; it is empty where that check does not apply, as for in-the-way.rar, which has to
    // survive.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
        std::string archive;
    } cases[] = {
        {"missing input", {"a", "x.rar", "no-such-folder"}, "cannot read no-such-folder", "x.rar"},
        {"dangling link", {"a", "x.rar", "dangling"}, "cannot read dangling", "x.rar"},
        {"name too long", {"a", "x.rar", "data2"}, "name too long for the archive format", "x.rar"},
        {"2 GiB", {"a", "x.rar", "huge"}, "members must stay below 2 GiB", "x.rar"},
        {"archive in the way", {"a", "in-the-way.rar", "data"}, "in-the-way.rar already exists", ""},
        {"empty password file", {"a", "--password-file", "empty-pw", "x.rar", "data"}, "is empty", "x.rar"},
        {"unreadable password file", {"a", "--password-file", "no-such-file", "x.rar", "data"},
         "cannot read the password file", "x.rar"},
        {"archive folder missing", {"a", "no/such/dir/x.rar", "data"}, "cannot create no/such/dir/x.rar", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun r = demoRar(dir_.path(), c.args);
        EXPECT_EQ(r.exit, 1);
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        if (!c.archive.empty()) {
            EXPECT_FALSE(fs::exists(dir_.file(c.archive)));
        }
    }
    EXPECT_EQ(rartest::readText(dir_.file("in-the-way.rar")), "keep me");
    // Usage errors are told apart from failures.
    EXPECT_EQ(demoRar(dir_.path(), {"a", "x.rar"}).exit, 2);
    EXPECT_EQ(demoRar(dir_.path(), {"a", "-m9", "x.rar", "data"}).exit, 2);
    // No file "pw" exists here, and an unreadable password file gives exit code 1. Code 2
    // therefore shows that the two password sources are refused before the file is read.
    EXPECT_EQ(demoRar(dir_.path(), {"a", "-p", "a", "--password-file", "pw", "x.rar", "data"}).exit, 2);
}

TEST_F(DemoRarAdd, BigInputsReportProgress) {
    // 6u << 20 is 6291456 bytes, added to the three small files of SetUp.
    ASSERT_TRUE(rartest::writeFile(dir_.file("data/big.bin"), wordText(6u << 20, 4)));
    ToolRun r = demoRar(dir_.path(), {"a", "-m1", "big.rar", "data"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "100%")) << r.err;
    // A value halfway shows that progress is reported during the work and not just at its end.
    EXPECT_TRUE(contains(r.err, " 50%")) << r.err;
    ToolRun small = demoRar(dir_.path(), {"a", "small.rar", "data/script.lua"});
    // A small input must leave the error stream empty, so progress output has to depend on the
    // amount of data.
    EXPECT_EQ(small.err, "");
}

}  // namespace

namespace {

// Starts from an empty scratch folder; each test builds the tree it needs. file() gives the full
// path for the test's own access, while the tool gets names relative to the folder.
class DemoRarInputs : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return dir_.file(name); }
    void write(const std::string& name, const std::string& text) {
        fs::create_directories(fs::path(file(name)).parent_path());
        // ASSERT_TRUE returns from this helper only: a failed write fails the test, but the test
        // body still goes on.
        ASSERT_TRUE(rartest::writeFile(file(name), rartest::bytesOf(text)));
    }
    std::string list(const std::string& archive) { return demoRar(dir_.path(), {"l", archive}).out; }
    rartest::ScratchDir dir_;
};

TEST_F(DemoRarInputs, LinksAreFollowedOnlyToFilesInsideAndEverySkipIsTold) {
    write("outside.txt", "not part of the show");
    write("data/a.txt", "alpha");
    write("data/sub/b.txt", "beta");
    // A relative link target is resolved from the folder of the link, so this one means
    // data/a.txt. The link in data/sub below reaches the same file through "..", which stays
    // inside the packed folder.
    fs::create_symlink("a.txt", file("data/inside-link.txt"));
    fs::create_symlink(file("outside.txt"), file("data/outside-link.txt"));
    fs::create_symlink("../a.txt", file("data/sub/up-and-in.txt"));
    fs::create_symlink("sub", file("data/folder-link"));
    fs::create_symlink("nowhere", file("data/broken-link"));
    // Opening a FIFO for reading normally blocks until a writer appears, so the tool has to
    // recognise it without waiting on it.
    ASSERT_EQ(::mkfifo(file("data/pipe").c_str(), 0644), 0);

    ToolRun r = demoRar(dir_.path(), {"a", "out.rar", "data"});
    // Skipped entries are reported but do not make the run fail.
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string members = list("out.rar");
    for (const char* packed : {"a.txt", "sub\\b.txt", "inside-link.txt", "sub\\up-and-in.txt"})
        EXPECT_TRUE(contains(members, packed)) << packed << "\n" << members;
    // A followed link is stored as an ordinary member with the bytes of its target.
    EXPECT_EQ(rartest::extract(file("out.rar"), "inside-link.txt").data, rartest::bytesOf("alpha"));
    struct Skip {
        const char* entry;
        const char* why;
    } skips[] = {
        {"data/outside-link.txt", "outside"},
        {"data/folder-link", "a link to a folder"},
        {"data/broken-link", "a broken link"},
        {"data/pipe", "a FIFO"},
    };
    for (const Skip& s : skips) {
        EXPECT_FALSE(contains(members, fs::path(s.entry).filename().string())) << s.entry;
        EXPECT_TRUE(contains(r.err, std::string("demo-rar: skipped ") + s.entry + ": ")) << r.err;
        EXPECT_TRUE(contains(r.err, s.why)) << s.entry << ": " << r.err;
    }
    EXPECT_FALSE(contains(rartest::readText(file("out.rar")), "not part of the show"));
}

// Letter case, and a folder separator against an underscore, do not tell members apart: TEX/Deep/x
// and tex_deep/X both come down to tex_deep_x. The first case needs a case-sensitive file system,
// as its two files would otherwise be one.
TEST_F(DemoRarInputs, NamesTheReaderCannotTellApartAreRefused) {
    struct Case {
        std::vector<std::string> files;
        const char* first;
        const char* second;
    } cases[] = {
        {{"Logo.png", "logo.png"}, "Logo.png", "logo.png"},
        {{"tex/a.png", "tex_a.png"}, "tex/a.png", "tex_a.png"},
        {{"TEX/Deep/x", "tex_deep/X"}, "TEX/Deep/x", "tex_deep/X"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string folder = "show" + std::to_string(n++);
        for (const std::string& f : c.files) write(folder + "/" + f, f);
        ToolRun r = demoRar(dir_.path(), {"a", folder + ".rar", folder});
        EXPECT_EQ(r.exit, 1) << folder;
        // The message must name both files, with the folder as given on the command line, so the
        // user can find the pair.
        EXPECT_TRUE(contains(r.err, folder + "/" + c.first) && contains(r.err, folder + "/" + c.second)) << r.err;
        EXPECT_TRUE(contains(r.err, "would be one member")) << r.err;
        EXPECT_FALSE(fs::exists(file(folder + ".rar")));
    }
    // Names that only look alike are packed.
    write("fine/a-b.png", "1");
    write("fine/a_c.png", "2");
    EXPECT_EQ(demoRar(dir_.path(), {"a", "fine.rar", "fine"}).exit, 0);
}

TEST_F(DemoRarInputs, AnUnreadableSubfolderIsNamed) {
    write("data/a.txt", "alpha");
    write("data/locked/b.txt", "beta");
    // The mode is taken away only after b.txt is written, since an ordinary user could not create
    // it afterwards.
    fs::permissions(file("data/locked"), fs::perms::none);
    // The user the tool may switch to must be able to enter the scratch folder and create files
    // there; otherwise the run would fail for another reason than the locked folder.
    fs::permissions(dir_.path(), fs::perms::all);
    // Root reads every folder: the tool then runs as nobody.
    std::string as = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    ToolRun r = demoRar(dir_.path(), {"a", "out.rar", "data"}, as);
    // Access is given back before any check, so that the folder can be entered and removed again
    // whatever the checks find.
    fs::permissions(file("data/locked"), fs::perms::owner_all);
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(contains(r.err, "cannot read data/locked: ")) << r.err;
    EXPECT_FALSE(fs::exists(file("out.rar")));
}

TEST_F(DemoRarInputs, ExtractsAndTestsMembersWhoseNamesStartWithADash) {
    write("data/-dash.txt", "dashed");
    write("pw.txt", "Pw with spaces\n");
    ASSERT_EQ(demoRar(dir_.path(), {"a", "--password-file", "pw.txt", "out.rar", "data"}).exit, 0);
    // Everything after "--" is a name, so -dash.txt is taken as the member to extract. It is
    // written to the scratch folder itself, apart from the original in data.
    ToolRun x = demoRar(dir_.path(), {"x", "--password-file", "pw.txt", "out.rar", "--", "-dash.txt"});
    ASSERT_EQ(x.exit, 0) << x.err;
    EXPECT_EQ(rartest::readText(file("-dash.txt")), "dashed");
    ToolRun t = demoRar(dir_.path(), {"t", "out.rar", "--password-file", "pw.txt"});
    EXPECT_EQ(t.exit, 0) << t.out << t.err;
    EXPECT_TRUE(contains(t.out, "1 of 1 members OK")) << t.out;
    write("wrong.txt", "not it\n");
    // A wrong password is a failure of the test run, code 1, and not a usage error, code 2.
    EXPECT_EQ(demoRar(dir_.path(), {"t", "out.rar", "--password-file", "wrong.txt"}).exit, 1);
    ToolRun missing = demoRar(dir_.path(), {"t", "out.rar", "--password-file", "no-such.txt"});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_TRUE(contains(missing.err, "cannot read the password file no-such.txt")) << missing.err;
    EXPECT_EQ(demoRar(dir_.path(), {"x", "out.rar", "-dash.txt"}).exit, 2) << "without --, an unknown option";
    write("-folder/f.txt", "in a dashed folder");
    // After "--" both the archive and the input folder may start with a dash.
    ASSERT_EQ(demoRar(dir_.path(), {"a", "--", "-out.rar", "-folder"}).exit, 0);
    EXPECT_EQ(rartest::extract(file("-out.rar"), "f.txt").data, rartest::bytesOf("in a dashed folder"));
    // pw.txt exists and is right here, so code 2 comes from giving two password sources.
    EXPECT_EQ(demoRar(dir_.path(), {"t", "out.rar", "-p", "x", "--password-file", "pw.txt"}).exit, 2);
}

}  // namespace
