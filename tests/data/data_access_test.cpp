/*
 * Checks that named data files are read either from the data/ folder or from data.rar, and what a
 * source prints and reports about it. Each test writes its own files with relative paths into a
 * scratch folder that the fixture makes the working directory, then builds sources and reads into
 * a buffer. The working directory and the DEMO_ARCHIVE_PASSWORD variable belong to the whole
 * process, so the fixture sets and clears them around each test. Later tests attach hooks that
 * record messages and reads in a plain struct and compare them with captured output.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "resources/data/data_access.h"
#include "tests/archive/archive_test_support.h"

using namespace rartest;
namespace fs = std::filesystem;

namespace {

// Runs each test in a scratch show folder, without DEMO_ARCHIVE_PASSWORD.
class DataAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the change, because TearDown() must leave the scratch folder again before
        // dir_ is destroyed.
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
        fs::create_directories("data/tex");
        unsetenv("DEMO_ARCHIVE_PASSWORD");
    }
    void TearDown() override {
        fs::current_path(previous_);
        unsetenv("DEMO_ARCHIVE_PASSWORD");
    }
    // Built from pointer and size, so zero bytes inside a file survive the comparison.
    std::string text(const DataSource::DataBuffer& b) { return std::string(b.chars(), b.size()); }

    ScratchDir dir_;
    fs::path previous_;
};

}  // namespace

TEST_F(DataAccessTest, DevelopmentModeReadsDataFilesUnchanged) {
    DataSource folder(DataSource::Kind::Folder);
    // The explicit length of 18 is needed because of the zero byte in the middle, where a plain C
    // string would end. The line ends and the 0x1A would show any text-mode translation.
    const std::string bytes("line\r\nnext\0binary\x1a", 18);
    writeFile("data/scene.y3d", Bytes(bytes.begin(), bytes.end()));
    writeFile("data/tex/a.png", bytesOf("png"));
    writeFile("data/empty", {});
    EXPECT_EQ(DataSource::dataPath("tex/a.png"), "data/tex/a.png");
    DataSource::DataBuffer b;
    ASSERT_TRUE(folder.readAll("scene.y3d", b));
    EXPECT_EQ(text(b), bytes);
    ASSERT_TRUE(folder.readAll("tex/a.png", b));
    EXPECT_EQ(text(b), "png");
    // An empty file is a successful read of size 0, unlike a missing one, which returns false and
    // leaves a null buffer.
    ASSERT_TRUE(folder.readAll("empty", b));
    EXPECT_EQ(b.size(), 0u);
    EXPECT_FALSE(folder.readAll("missing.y3d", b));
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(b.size(), 0u);
    // A folder is not a data file: "" names data/ itself, "tex" a subfolder.
    EXPECT_FALSE(folder.readAll("", b));
    EXPECT_FALSE(folder.readAll("tex", b));
    EXPECT_EQ(b.data(), nullptr);
}

TEST_F(DataAccessTest, PackedModeReadsTheArchiveOnly) {
    // The second member is stored under a backslash name, yet it is read below with a forward
    // slash.
    writeFile("data.rar", storedArchive({{"script.lua", bytesOf("print(1)")}, {"tex\\a.png", bytesOf("img")}},
                                        "test pass"));
    writeFile("data/only-in-folder.txt", bytesOf("loose"));
    DataSource archive(DataSource::Kind::Archive, ArchivePassword("test pass"));
    DataSource::DataBuffer b;
    ASSERT_TRUE(archive.readAll("script.lua", b));
    EXPECT_EQ(text(b), "print(1)");
    ASSERT_TRUE(archive.readAll("tex/a.png", b));  // asked for exactly as given
    EXPECT_EQ(text(b), "img");
    // No fall-back to the folder in packed mode, and none to the archive in development mode.
    EXPECT_FALSE(archive.readAll("only-in-folder.txt", b));
    EXPECT_EQ(b.size(), 0u);
    // The opposite direction: this name exists only in the archive, so a folder source must fail.
    EXPECT_FALSE(DataSource(DataSource::Kind::Folder).readAll("script.lua", b));
}

// The settings choose the kind: development mode the folder, else the archive; a source made
// before any settings reads the folder, and a source keeps its kind when it moves.
TEST_F(DataAccessTest, TheSettingsChooseTheSource) {
    // The same name exists in both places with different contents, so the text read tells which
    // place was used.
    writeFile("data/script.lua", bytesOf("folder"));
    writeFile("data.rar", storedArchive({{"script.lua", bytesOf("archive")}}, DEMO_ARCHIVE_DEFAULT_PASSWORD));
    DataSource sources[] = {DataSource(), DataSource(DataSettings{}), DataSource(DataSettings{.developmentMode = false})};
    const char* const expected[] = {"folder", "folder", "archive"};
    for (int i = 0; i < 3; ++i) {
        // Moved before its first read, so the read shows that the kind travelled with the object.
        DataSource moved = std::move(sources[i]);
        DataSource::DataBuffer b;
        ASSERT_TRUE(moved.readAll("script.lua", b)) << expected[i];
        EXPECT_EQ(text(b), expected[i]);
    }
}

// Files a script runs by path: under data/ they are data files of the source, in the folder
// or the archive; other paths are files of the show's folder in both kinds.
TEST_F(DataAccessTest, ShowFilesByPath) {
    writeFile("data/lib.lua", bytesOf("folder lib"));
    writeFile("data.rar", storedArchive({{"lib.lua", bytesOf("archive lib")}, {"tex\\x.lua", bytesOf("x")}},
                                        DEMO_ARCHIVE_DEFAULT_PASSWORD));
    writeFile("loose.lua", bytesOf("loose"));
    // Without the data/ prefix, lib.lua is a file of the show's folder even for an archive source,
    // and none exists there, although the archive has a member of that name. The paths data/ and
    // data name a folder and are not readable in either kind.
    struct Case {
        DataSource::Kind kind;
        const char* path;
        const char* expected;  // null: not read
    } cases[] = {
        {DataSource::Kind::Folder, "data/lib.lua", "folder lib"},
        {DataSource::Kind::Archive, "data/lib.lua", "archive lib"},
        {DataSource::Kind::Archive, "data/tex/x.lua", "x"},
        {DataSource::Kind::Folder, "loose.lua", "loose"},
        {DataSource::Kind::Archive, "loose.lua", "loose"},
        {DataSource::Kind::Archive, "lib.lua", nullptr},
        {DataSource::Kind::Folder, "data/", nullptr},
        {DataSource::Kind::Archive, "data", nullptr},
    };
    for (const Case& c : cases) {
        DataSource source(c.kind);
        DataSource::DataBuffer b;
        const bool read = source.readShowFile(c.path, b);
        EXPECT_EQ(read, c.expected != nullptr) << c.path;
        EXPECT_EQ(read ? text(b) : "", c.expected ? c.expected : "") << c.path;
    }
}

// The folder's one reader refuses what the image loaders cannot take, before reading it.
TEST_F(DataAccessTest, FolderFilesOverTheSizeCapAreRefused) {
    {
        std::ofstream("data/huge.png");
    }
    // One byte over the cap is the smallest size that must be refused.
    fs::resize_file("data/huge.png", DataSource::kMaxFileSize + 1);  // sparse: costs no disk
    DataSource::DataBuffer b;
    EXPECT_FALSE(DataSource(DataSource::Kind::Folder).readAll("huge.png", b));
    EXPECT_EQ(b.data(), nullptr);
}

TEST_F(DataAccessTest, PasswordSetting) {
    using Kind = DataSource::Kind;
    writeFile("data.rar", storedArchive({{"s", bytesOf("secret")}}, DEMO_ARCHIVE_DEFAULT_PASSWORD));
    DataSource::DataBuffer b;
    EXPECT_TRUE(DataSource(Kind::Archive).readAll("s", b)) << "the build's default";
    writeFile("data.rar", storedArchive({{"s", bytesOf("secret")}}, "from the environment"));
    // Has no password of its own. The archive was just rewritten with a password other than the
    // default, so the first read fails.
    DataSource unset(Kind::Archive);
    EXPECT_FALSE(unset.readAll("s", b));
    // The variable is set after the source was built, and the same object then succeeds, so the
    // value cannot have been cached at construction.
    setenv("DEMO_ARCHIVE_PASSWORD", "from the environment", 1);
    EXPECT_TRUE(unset.readAll("s", b)) << "the environment, read at each extraction";
    // The environment holds the right password at this point, so the failure shows that the given
    // one is used and not merely tried first.
    EXPECT_FALSE(DataSource(Kind::Archive, ArchivePassword("given at start-up")).readAll("s", b))
        << "a given password wins over the environment";
    // 256 characters is one more than the longest password accepted.
    EXPECT_FALSE(DataSource(Kind::Archive, ArchivePassword(std::string(256, 'p').c_str())).readAll("s", b))
        << "too long: refused, not shortened";
    // Settings handed on (copied, then the original gone) keep the given password.
    unsetenv("DEMO_ARCHIVE_PASSWORD");
    // Held in an optional so that the original can be destroyed while its copy is still in use.
    // The variable is unset by now and the archive does not use the default, so only the copied
    // password can open it.
    std::optional<DataSettings> chosen(DataSettings{.developmentMode = false, .password = ArchivePassword("from the environment")});
    const DataSettings handed = *chosen;
    chosen.reset();
    EXPECT_TRUE(handed.password.given());
    EXPECT_TRUE(DataSource(handed).readAll("s", b));
    EXPECT_FALSE(DataSettings{}.password.given());
}

TEST_F(DataAccessTest, MissingArchiveFails) {
    // Building the source does not need data.rar to exist; the failure appears on the first read.
    DataSource archive(DataSource::Kind::Archive);
    DataSource::DataBuffer b;
    EXPECT_FALSE(archive.readAll("script.lua", b));
    EXPECT_EQ(b.data(), nullptr);
}

namespace {

// What a host hears through a source's hooks.
struct Heard {
    // One list for each hook, so a test can tell messages, attempted reads and unpack reasons
    // apart.
    std::vector<std::string> lines, reads, reports;
};

// The lambdas capture nothing and get the Heard back through the host pointer. Only its address is
// stored, so it must outlive the use of any source that carries these hooks.
DataHooks hooksOf(Heard& heard) {
    DataHooks hooks;
    hooks.host = &heard;
    hooks.loadFailureNote = [](void* host, const char* line) { static_cast<Heard*>(host)->lines.push_back(line); };
    hooks.dataReadNote = [](void* host, const char* path) { static_cast<Heard*>(host)->reads.push_back(path); };
    hooks.unpackFailureReport = [](void* host, const std::string& name, rarextract::ExtractReason reason) {
        static_cast<Heard*>(host)->reports.push_back(name + ": " + rarextract::reasonText(reason));
    };
    return hooks;
}

}  // namespace

// The messages go to standard output whoever listens; a source's hooks hear only its own
// messages and reads.
TEST_F(DataAccessTest, ConsumerMessagesAndTheSourcesOwnHooks) {
    writeFile("data/tex/a.png", bytesOf("png"));
    Heard heard, other;
    DataSource watched(DataSource::Kind::Folder), unwatched(DataSource::Kind::Folder);
    // Has hooks but is never used, so its lists must stay empty; an entry there would mean that
    // hooks are shared between sources.
    DataSource otherShow(DataSource::Kind::Folder);
    watched.setHooks(hooksOf(heard));
    otherShow.setHooks(hooksOf(other));
    ::testing::internal::CaptureStdout();
    DataSource::DataBuffer b;
    EXPECT_TRUE(watched.readAll("tex/a.png", b));
    EXPECT_FALSE(watched.readShowFile("missing.lua", b));
    EXPECT_TRUE(unwatched.readAll("tex/a.png", b));
    watched.printUnpackFailed("script.lua");
    watched.printTextureLoadFailed("tex/a.png");
    watched.printSceneOpenFailed(DataSource::dataPath("room.y3d"));
    unwatched.printTextureLoadFailed("b.png");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Failed to unpack script.lua\n"
              "Failed to load texture tex/a.png\n"
              "Couldn't open scene data/room.y3d, does file exist?\n"
              "Failed to load texture b.png\n");
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"Failed to unpack script.lua", "Failed to load texture tex/a.png",
                                                     "Couldn't open scene data/room.y3d, does file exist?"}));
    // Attempts are noted, not just successes: missing.lua is listed although its read failed. A
    // name passed to readAll() appears with its data/ prefix.
    EXPECT_EQ(heard.reads, (std::vector<std::string>{"data/tex/a.png", "missing.lua"}));
    // Only the unpack message also produces a report. This source has had no failed extraction, so
    // the reason attached is still the one for success.
    EXPECT_EQ(heard.reports, (std::vector<std::string>{"script.lua: extracted"}));
    EXPECT_TRUE(other.lines.empty() && other.reads.empty() && other.reports.empty());
}

TEST_F(DataAccessTest, PasswordNeverPrintedOrLogged) {
    const std::string password = "Marigold-Vector-5120";
    DataSource archive(DataSource::Kind::Archive, ArchivePassword(password.c_str()));
    writeFile("data.rar", storedArchive({{"s", bytesOf("x")}}, password));
    LogCapture log;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    DataSource::DataBuffer b;
    EXPECT_TRUE(archive.readAll("s", b));
    // A failed lookup is included so that the error path's output is searched as well.
    EXPECT_FALSE(archive.readAll("missing", b));
    std::string console = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    // Searches for the first eight characters only, so a shortened password would be found too.
    EXPECT_EQ(console.find(password.substr(0, 8)), std::string::npos);
    // An empty log would make the next check pass without testing anything.
    EXPECT_FALSE(log.text().empty());
    EXPECT_EQ(log.text().find(password.substr(0, 8)), std::string::npos);
}

// The reader's reason reaches the caller; a tool that asks for it hears it after the
// player's own message, which stays as it is.
TEST_F(DataAccessTest, FailureReasons) {
    Member locked;
    locked.name = "s";
    locked.data = bytesOf("locked");
    locked.encrypted = true;
    Archive a;
    a.password = "right";
    a.members = {locked};
    writeArchiveFile("data.rar", a);
    DataSource right(DataSource::Kind::Archive, ArchivePassword("right"));
    DataSource::DataBuffer b;
    EXPECT_TRUE(right.readAll("s", b));
    EXPECT_EQ(right.lastExtractReason(), rarextract::ExtractReason::Ok);
    // The password is right and the name is absent, so the reason changes from Ok to
    // MemberMissing: each read replaces the reason of the one before.
    EXPECT_FALSE(right.readAll("t", b));
    EXPECT_EQ(right.lastExtractReason(), rarextract::ExtractReason::MemberMissing);
    DataSource wrong(DataSource::Kind::Archive, ArchivePassword("wrong"));
    EXPECT_FALSE(wrong.readAll("s", b));
    EXPECT_EQ(wrong.lastExtractReason(), rarextract::ExtractReason::WrongPassword);
    DataSource tooLong(DataSource::Kind::Archive, ArchivePassword(std::string(300, 'p').c_str()));
    EXPECT_FALSE(tooLong.readAll("s", b));
    EXPECT_EQ(tooLong.lastExtractReason(), rarextract::ExtractReason::PasswordTooLong);
    // The failures of the two other sources must not have touched the reason kept by this one.
    EXPECT_EQ(right.lastExtractReason(), rarextract::ExtractReason::MemberMissing) << "each source its own";

    Heard heard;
    ::testing::internal::CaptureStdout();
    // Printed once without hooks and once with them: standard output gets the same line both
    // times, while the report is heard only the second time.
    tooLong.printUnpackFailed("s");
    tooLong.setHooks(hooksOf(heard));
    tooLong.printUnpackFailed("s");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Failed to unpack s\nFailed to unpack s\n");
    EXPECT_EQ(heard.reports, (std::vector<std::string>{"s: password longer than 255 characters"}));
}
