#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "resources/data/data_access.h"
#include "tests/archive/archive_test_support.h"

using namespace rartest;
namespace fs = std::filesystem;

namespace {

// Runs each test in a scratch show folder, in development mode with the default password.
class DataAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
        fs::create_directories("data/tex");
        unsetenv("DEMO_ARCHIVE_PASSWORD");
        DataSource::clearArchivePassword();
        DataSource::setDevelopmentMode(true);
    }
    void TearDown() override {
        fs::current_path(previous_);
        DataSource::clearArchivePassword();
        DataSource::setDevelopmentMode(true);
        unsetenv("DEMO_ARCHIVE_PASSWORD");
    }
    std::string text(const DataSource::DataBuffer& b) { return std::string(b.chars(), b.size()); }

    ScratchDir dir_;
    fs::path previous_;
};

}  // namespace

TEST_F(DataAccessTest, DevelopmentModeReadsDataFilesUnchanged) {
    DataSource folder(DataSource::Kind::Folder);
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
    DataSource::setArchivePassword("test pass");
    writeFile("data.rar", storedArchive({{"script.lua", bytesOf("print(1)")}, {"tex\\a.png", bytesOf("img")}},
                                        "test pass"));
    writeFile("data/only-in-folder.txt", bytesOf("loose"));
    DataSource archive(DataSource::Kind::Archive);
    DataSource::DataBuffer b;
    ASSERT_TRUE(archive.readAll("script.lua", b));
    EXPECT_EQ(text(b), "print(1)");
    ASSERT_TRUE(archive.readAll("tex/a.png", b));  // asked for exactly as given
    EXPECT_EQ(text(b), "img");
    // No fall-back to the folder in packed mode, and none to the archive in development mode.
    EXPECT_FALSE(archive.readAll("only-in-folder.txt", b));
    EXPECT_EQ(b.size(), 0u);
    EXPECT_FALSE(DataSource(DataSource::Kind::Folder).readAll("script.lua", b));
}

// A source is chosen when the show opens; until then (the default state's) it follows the
// development-mode setting.
TEST_F(DataAccessTest, ASourceKeepsTheKindItWasOpenedWith) {
    writeFile("data/script.lua", bytesOf("folder"));
    writeFile("data.rar", storedArchive({{"script.lua", bytesOf("archive")}}, DEMO_ARCHIVE_DEFAULT_PASSWORD));
    DataSource following;
    DataSource opened = DataSource::openedSource();
    DataSource::setDevelopmentMode(false);
    DataSource::DataBuffer b;
    ASSERT_TRUE(opened.readAll("script.lua", b));
    EXPECT_EQ(text(b), "folder");
    ASSERT_TRUE(following.readAll("script.lua", b));
    EXPECT_EQ(text(b), "archive");
    DataSource moved = std::move(following);
    EXPECT_EQ(moved.kind(), DataSource::Kind::Archive);
    ASSERT_TRUE(DataSource::openedSource().readAll("script.lua", b));
    EXPECT_EQ(text(b), "archive");
}

// Files a script runs by path: under data/ they are data files of the source, in the folder
// or the archive; other paths are files of the show's folder in both kinds.
TEST_F(DataAccessTest, ShowFilesByPath) {
    writeFile("data/lib.lua", bytesOf("folder lib"));
    writeFile("data.rar", storedArchive({{"lib.lua", bytesOf("archive lib")}, {"tex\\x.lua", bytesOf("x")}},
                                        DEMO_ARCHIVE_DEFAULT_PASSWORD));
    writeFile("loose.lua", bytesOf("loose"));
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
    fs::resize_file("data/huge.png", DataSource::kMaxFileSize + 1);  // sparse: costs no disk
    DataSource::DataBuffer b;
    EXPECT_FALSE(DataSource(DataSource::Kind::Folder).readAll("huge.png", b));
    EXPECT_EQ(b.data(), nullptr);
}

TEST_F(DataAccessTest, PasswordSetting) {
    DataSource archive(DataSource::Kind::Archive);
    writeFile("data.rar", storedArchive({{"s", bytesOf("secret")}}, DEMO_ARCHIVE_DEFAULT_PASSWORD));
    DataSource::DataBuffer b;
    EXPECT_TRUE(archive.readAll("s", b)) << "the build's default";
    writeFile("data.rar", storedArchive({{"s", bytesOf("secret")}}, "from the environment"));
    EXPECT_FALSE(archive.readAll("s", b));
    setenv("DEMO_ARCHIVE_PASSWORD", "from the environment", 1);
    EXPECT_TRUE(archive.readAll("s", b));
    DataSource::setArchivePassword("given at start-up");
    EXPECT_FALSE(archive.readAll("s", b)) << "a given password wins over the environment";
    DataSource::setArchivePassword(std::string(256, 'p').c_str());
    EXPECT_FALSE(archive.readAll("s", b)) << "too long: refused, not shortened";
    DataSource::clearArchivePassword();
    EXPECT_TRUE(archive.readAll("s", b));
}

TEST_F(DataAccessTest, MissingArchiveFails) {
    DataSource archive(DataSource::Kind::Archive);
    DataSource::DataBuffer b;
    EXPECT_FALSE(archive.readAll("script.lua", b));
    EXPECT_EQ(b.data(), nullptr);
}

TEST_F(DataAccessTest, ConsumerMessages) {
    ::testing::internal::CaptureStdout();
    DataSource::printUnpackFailed("script.lua");
    DataSource::printTextureLoadFailed("tex/a.png");
    DataSource::printSceneOpenFailed(DataSource::dataPath("room.y3d"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Failed to unpack script.lua\n"
              "Failed to load texture tex/a.png\n"
              "Couldn't open scene data/room.y3d, does file exist?\n");
}

TEST_F(DataAccessTest, PasswordNeverPrintedOrLogged) {
    DataSource archive(DataSource::Kind::Archive);
    const std::string password = "Marigold-Vector-5120";
    DataSource::setArchivePassword(password.c_str());
    writeFile("data.rar", storedArchive({{"s", bytesOf("x")}}, password));
    LogCapture log;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    DataSource::DataBuffer b;
    EXPECT_TRUE(archive.readAll("s", b));
    EXPECT_FALSE(archive.readAll("missing", b));
    std::string console = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(console.find(password.substr(0, 8)), std::string::npos);
    EXPECT_FALSE(log.text().empty());
    EXPECT_EQ(log.text().find(password.substr(0, 8)), std::string::npos);
}

namespace {

std::string gReported;

void recordReport(const std::string& name, rarextract::ExtractReason reason) {
    gReported += name + ": " + rarextract::reasonText(reason) + "\n";
}

}  // namespace

// The reader's reason reaches the caller; a tool that asks for it hears it after the
// player's own message, which stays as it is.
TEST_F(DataAccessTest, FailureReasons) {
    DataSource archive(DataSource::Kind::Archive);
    DataSource::setArchivePassword("right");
    Member locked;
    locked.name = "s";
    locked.data = bytesOf("locked");
    locked.encrypted = true;
    Archive a;
    a.password = "right";
    a.members = {locked};
    writeArchiveFile("data.rar", a);
    DataSource::DataBuffer b;
    EXPECT_TRUE(archive.readAll("s", b));
    EXPECT_EQ(archive.lastExtractReason(), rarextract::ExtractReason::Ok);
    EXPECT_FALSE(archive.readAll("t", b));
    EXPECT_EQ(archive.lastExtractReason(), rarextract::ExtractReason::MemberMissing);
    DataSource::setArchivePassword("wrong");
    EXPECT_FALSE(archive.readAll("s", b));
    EXPECT_EQ(archive.lastExtractReason(), rarextract::ExtractReason::WrongPassword);
    DataSource::setArchivePassword(std::string(300, 'p').c_str());
    EXPECT_FALSE(archive.readAll("s", b));
    EXPECT_EQ(archive.lastExtractReason(), rarextract::ExtractReason::PasswordTooLong);

    gReported.clear();
    ::testing::internal::CaptureStdout();
    DataSource::printUnpackFailed("s");
    DataSource::setUnpackFailureReport(recordReport);
    DataSource::printUnpackFailed("s");
    DataSource::setUnpackFailureReport(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Failed to unpack s\nFailed to unpack s\n");
    EXPECT_EQ(gReported, "s: password longer than 255 characters\n");
}
