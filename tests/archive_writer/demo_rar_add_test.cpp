// demo-rar a end to end: archives the tool writes extract with the reader, and every bad
// input gets a message, exit code 1 and no archive left behind.
#include <gtest/gtest.h>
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

// Each test gets its own scratch folder holding data/ with three files at three folder depths. The
// member count expected from the tool's t command depends on this corpus.
class DemoRarAdd : public ::testing::Test {
protected:
    void SetUp() override {
        corpus_["script.lua"] = rartest::bytesOf("-- the show\nloadmusic(\"music.ogg\")\n");
        corpus_["tex/backdrop.bin"] = wordText(30000, 2);
        corpus_["tex/deep/noise.bin"] = randomBytes(5000, 8);
        writeCorpus(dir_.file("data"), corpus_);
    }
    rartest::ScratchDir dir_;
    Corpus corpus_;
};

TEST_F(DemoRarAdd, WritesWhatTheReaderExtractsWithFolderRelativeNames) {
    const char* const kPassword = "s3cret-Pass";
    // The file ends in CR LF while extraction uses the bare password, so the case passes only if
    // the tool leaves the line end out of the key.
    ASSERT_TRUE(rartest::writeFile(dir_.file("pw.txt"), rartest::bytesOf(std::string(kPassword) + "\r\n")));
    struct Case {
        std::vector<std::string> options;
        // What the reader needs to extract the archive, or null for an unencrypted one. It is
        // separate from the options because the password file case does not carry the password
        // there.
        const char* password;
    } cases[] = {
        {{}, nullptr},
        {{"-m0"}, nullptr},
        {{"-m5", "-s", "-mm"}, nullptr},
        {{"-m2", "-p", kPassword}, kPassword},
        {{"-s", "--password-file", "pw.txt"}, kPassword},
    };
    // Numbers the archives so that each case writes a new one, since the tool refuses a name that
    // already exists. out0.rar is listed after the loop.
    int n = 0;
    for (const auto& c : cases) {
        std::string archive = "out" + std::to_string(n++) + ".rar";
        std::vector<std::string> args = {"a"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(archive);
        args.push_back("data");
        ToolRun r = demoRar(dir_.path(), args);
        ASSERT_EQ(r.exit, 0) << r.err;
        EXPECT_FALSE(contains(r.out + r.err, kPassword));
        for (const auto& [name, bytes] : corpus_) {
            rartest::Extracted e = rartest::extract(dir_.file(archive), memberName(name), c.password);
            ASSERT_EQ(e.result, 1) << archive << " " << name;
            EXPECT_TRUE(e.data == bytes) << archive << " " << name;
        }
        ToolRun t = demoRar(dir_.path(), c.password ? std::vector<std::string>{"t", archive, "-p", c.password}
                                                    : std::vector<std::string>{"t", archive});
        EXPECT_EQ(t.exit, 0) << t.out;
        EXPECT_TRUE(contains(t.out, "3 of 3 members OK")) << t.out;
    }
    ToolRun list = demoRar(dir_.path(), {"l", "out0.rar"});
    EXPECT_TRUE(contains(list.out, "tex\\deep\\noise.bin")) << list.out;
    // A single file is named by its own name.
    ASSERT_EQ(demoRar(dir_.path(), {"a", "one.rar", "data/tex/backdrop.bin"}).exit, 0);
    EXPECT_EQ(rartest::extract(dir_.file("one.rar"), "backdrop.bin").data, corpus_["tex/backdrop.bin"]);
}

TEST_F(DemoRarAdd, BadInputFailsWithAMessageAndLeavesNoArchive) {
    // Names longer than the reader's 259 bytes.
    std::string deep = "data2/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(30, 'c');
    // Cutting at the last slash leaves the parent folders to create. Relative to data2 the name
    // has 120 + 1 + 120 + 1 + 30 = 272 bytes, over the limit although each component is short.
    fs::create_directories(dir_.file(deep).substr(0, dir_.file(deep).rfind('/')));
    ASSERT_TRUE(rartest::writeFile(dir_.file(deep), rartest::bytesOf("x")));
    // A sparse file just beyond 4 GiB, after a small one that is written first.
    fs::create_directories(dir_.file("huge"));
    ASSERT_TRUE(rartest::writeFile(dir_.file("huge/a.txt"), rartest::bytesOf("small")));
    ASSERT_TRUE(rartest::writeFile(dir_.file("huge/b.bin"), {}));
    // truncate needs an existing file, hence the empty one above, and extends it without writing
    // data. The size is 4294967297, one more than 2^32, so a size cut to 32 bits would read as 1.
    // The ll suffix keeps the shift from overflowing an int.
    ASSERT_EQ(::truncate(dir_.file("huge/b.bin").c_str(), (4ll << 30) + 1), 0);
    ASSERT_TRUE(rartest::writeFile(dir_.file("empty-pw"), {}));
    ASSERT_TRUE(rartest::writeFile(dir_.file("in-the-way.rar"), rartest::bytesOf("keep me")));
    // The folder entry exists but its target does not, so the failure appears when the link is
    // followed.
    ASSERT_EQ(::symlink("nowhere", dir_.file("dangling").c_str()), 0);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
        std::string archive;
    } cases[] = {
        {"missing input", {"a", "x.rar", "no-such-folder"}, "cannot read no-such-folder", "x.rar"},
        {"dangling link", {"a", "x.rar", "dangling"}, "cannot read dangling", "x.rar"},
        {"name too long", {"a", "x.rar", "data2"}, "name too long for the archive format", "x.rar"},
        {"beyond 4 GiB", {"a", "x.rar", "huge"}, "too large for the archive format", "x.rar"},
        {"archive in the way", {"a", "in-the-way.rar", "data"}, "in-the-way.rar already exists", ""},
        {"empty password file", {"a", "--password-file", "empty-pw", "x.rar", "data"}, "is empty", "x.rar"},
        {"unreadable password file", {"a", "--password-file", "no-such-file", "x.rar", "data"},
         "cannot read the password file", "x.rar"},
        {"archive folder missing", {"a", "no/such/dir/x.rar", "data"}, "cannot create no/such/dir/x.rar", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Most rows reuse x.rar, so an archive left by one row would also upset the later ones,
        // which would find the name taken.
        ToolRun r = demoRar(dir_.path(), c.args);
        EXPECT_EQ(r.exit, 1);
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        // Only rows that name an archive are checked for its absence. in-the-way.rar has to
        // survive instead, and its contents are compared after the loop.
        if (!c.archive.empty()) {
            EXPECT_FALSE(fs::exists(dir_.file(c.archive)));
        }
    }
    EXPECT_EQ(rartest::readText(dir_.file("in-the-way.rar")), "keep me");
    // Usage errors are told apart from failures.
    EXPECT_EQ(demoRar(dir_.path(), {"a", "x.rar"}).exit, 2);
    // The methods run from 0 to 5, so 9 is a usage error.
    EXPECT_EQ(demoRar(dir_.path(), {"a", "-m9", "x.rar", "data"}).exit, 2);
    // No file called pw exists here, so exit code 2 instead of 1 shows that two password sources
    // are rejected before the file is read.
    EXPECT_EQ(demoRar(dir_.path(), {"a", "-p", "a", "--password-file", "pw", "x.rar", "data"}).exit, 2);
}

TEST_F(DemoRarAdd, BigInputsReportProgress) {
    // The 6 MiB file joins the corpus already in data, so the run is long enough to report on the
    // way.
    ASSERT_TRUE(rartest::writeFile(dir_.file("data/big.bin"), wordText(6u << 20, 4)));
    ToolRun r = demoRar(dir_.path(), {"a", "-m1", "big.rar", "data"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "100%")) << r.err;
    // A halfway figure shows that progress is reported during the run and not just at its end.
    EXPECT_TRUE(contains(r.err, " 50%")) << r.err;
    ToolRun small = demoRar(dir_.path(), {"a", "small.rar", "data/script.lua"});
    // A tiny input must leave the error stream empty, with no progress text at all.
    EXPECT_EQ(small.err, "");
}

}  // namespace
