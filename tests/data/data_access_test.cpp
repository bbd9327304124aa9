/*
 * Checks DataSource, which answers a read from loose files under data/ or from members of
 * data.rar, by writing real files and archives and reading them back. The mode, the password, the
 * reason of the last extraction and the failure reporter belong to DataSource itself and not to an
 * object, so they outlive a test. The fixture therefore resets mode and password on both sides of
 * a test. Paths such as data.rar are relative, which is why the tests run with a scratch folder as
 * the working directory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "resources/data/data_access.h"
#include "tests/archive/archive_test_support.h"

using namespace rartest;
namespace fs = std::filesystem;

namespace {

// Runs each test in a scratch show folder, in development mode with the default password.
class DataAccessTest : public ::testing::Test {
protected:
    // The old working directory has to be saved before the change, since TearDown goes back to it.
    // With the environment variable unset and the given password cleared, extraction starts from
    // the password built into the program.
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
        fs::create_directories("data/tex");
        unsetenv("DEMO_ARCHIVE_PASSWORD");
        DataSource::clearArchivePassword();
        DataSource::setDevelopmentMode(true);
    }
    // Leaves the scratch folder while dir_ still exists, because members are destroyed only after
    // TearDown has run. The resets repeat those of SetUp so that a password or packed mode set in
    // a test does not reach tests outside this fixture.
    void TearDown() override {
        fs::current_path(previous_);
        DataSource::clearArchivePassword();
        DataSource::setDevelopmentMode(true);
        unsetenv("DEMO_ARCHIVE_PASSWORD");
    }
    // Copies by pointer and length, so zero bytes inside the buffer survive the comparison.
    std::string text(const DataSource::DataBuffer& b) { return std::string(b.chars(), b.size()); }

    ScratchDir dir_;
    fs::path previous_;
};

}  // namespace

TEST_F(DataAccessTest, DevelopmentModeReadsDataFilesUnchanged) {
    // The length is given because the text holds a zero byte: without it the string would end
    // after "line\r\nnext", at 10 bytes instead of 18. The CR LF pair and the 0x1A byte are there
    // because a text-mode read may alter them or stop at them.
    const std::string bytes("line\r\nnext\0binary\x1a", 18);
    writeFile("data/scene.y3d", Bytes(bytes.begin(), bytes.end()));
    writeFile("data/tex/a.png", bytesOf("png"));
    writeFile("data/empty", {});
    EXPECT_EQ(DataSource::dataPath("tex/a.png"), "data/tex/a.png");
    DataSource::DataBuffer b;
    ASSERT_TRUE(DataSource::readAll("scene.y3d", b));
    EXPECT_EQ(text(b), bytes);
    ASSERT_TRUE(DataSource::readAll("tex/a.png", b));
    EXPECT_EQ(text(b), "png");
    // An empty file is a successful read of size 0, which callers must be able to tell from a
    // missing file, where readAll returns false.
    ASSERT_TRUE(DataSource::readAll("empty", b));
    EXPECT_EQ(b.size(), 0u);
    EXPECT_FALSE(DataSource::readAll("missing.y3d", b));
    // The read before this one already left the size at 0, so the null pointer is the more telling
    // check of a failed read.
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(b.size(), 0u);
    // A folder is not a data file: "" names data/ itself, "tex" a subfolder.
    EXPECT_FALSE(DataSource::readAll("", b));
    EXPECT_FALSE(DataSource::readAll("tex", b));
    EXPECT_EQ(b.data(), nullptr);
}

TEST_F(DataAccessTest, PackedModeReadsTheArchiveOnly) {
    DataSource::setArchivePassword("test pass");
    // The second member is named with a backslash and asked for below with a slash, so the test
    // passes only if both separators lead to the same member.
    writeFile("data.rar", storedArchive({{"script.lua", bytesOf("print(1)")}, {"tex\\a.png", bytesOf("img")}},
                                        "test pass"));
    writeFile("data/only-in-folder.txt", bytesOf("loose"));
    DataSource::setDevelopmentMode(false);
    DataSource::DataBuffer b;
    ASSERT_TRUE(DataSource::readAll("script.lua", b));
    EXPECT_EQ(text(b), "print(1)");
    ASSERT_TRUE(DataSource::extract("tex/a.png", b));  // asked for exactly as given
    EXPECT_EQ(text(b), "img");
    // No fall-back to the folder in packed mode, and none to the archive in development mode.
    EXPECT_FALSE(DataSource::readAll("only-in-folder.txt", b));
    // The buffer held "img" until this call; a failed read has to drop the old contents.
    EXPECT_EQ(b.size(), 0u);
    DataSource::setDevelopmentMode(true);
    EXPECT_FALSE(DataSource::readAll("script.lua", b));
}

// Walks through the order in which passwords count: one given by the program, then the
// environment, then the build's default. SetUp leaves development mode on, yet extract reads
// data.rar: the mode steers readAll, not extract.
TEST_F(DataAccessTest, PasswordSetting) {
    writeFile("data.rar", storedArchive({{"s", bytesOf("secret")}}, DEMO_ARCHIVE_DEFAULT_PASSWORD));
    DataSource::DataBuffer b;
    EXPECT_TRUE(DataSource::extract("s", b)) << "the build's default";
    // The same file is replaced under another password, so the failure below also shows that
    // extract looks at the archive anew.
    writeFile("data.rar", storedArchive({{"s", bytesOf("secret")}}, "from the environment"));
    EXPECT_FALSE(DataSource::extract("s", b));
    // Earlier calls ran without the variable, so this success needs the environment to be looked
    // up at extraction time and not once at the start.
    setenv("DEMO_ARCHIVE_PASSWORD", "from the environment", 1);
    EXPECT_TRUE(DataSource::extract("s", b));
    DataSource::setArchivePassword("given at start-up");
    EXPECT_FALSE(DataSource::extract("s", b)) << "a given password wins over the environment";
    // 256 characters is one above the limit of 255. The environment still holds the right password
    // here, so the failure also shows that a refused password does not fall back to it.
    DataSource::setArchivePassword(std::string(256, 'p').c_str());
    EXPECT_FALSE(DataSource::extract("s", b)) << "too long: refused, not shortened";
    DataSource::clearArchivePassword();
    EXPECT_TRUE(DataSource::extract("s", b));
}

// No data.rar is written, so the read fails at opening the archive, before a member is looked for.
TEST_F(DataAccessTest, MissingArchiveFails) {
    DataSource::setDevelopmentMode(false);
    DataSource::DataBuffer b;
    EXPECT_FALSE(DataSource::readAll("script.lua", b));
    EXPECT_EQ(b.data(), nullptr);
}

TEST_F(DataAccessTest, ConsumerMessages) {
    ::testing::internal::CaptureStdout();
    DataSource::printUnpackFailed("script.lua");
    DataSource::printTextureLoadFailed("tex/a.png");
    // The scene message takes a whole path, so the caller passes it through dataPath; the two
    // messages above take the name as the script gave it.
    DataSource::printSceneOpenFailed(DataSource::dataPath("room.y3d"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Failed to unpack script.lua\n"
              "Failed to load texture tex/a.png\n"
              "Couldn't open scene data/room.y3d, does file exist?\n");
}

TEST_F(DataAccessTest, PasswordNeverPrintedOrLogged) {
    const std::string password = "Marigold-Vector-5120";
    DataSource::setArchivePassword(password.c_str());
    writeFile("data.rar", storedArchive({{"s", bytesOf("x")}}, password));
    DataSource::setDevelopmentMode(false);
    LogCapture log;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    DataSource::DataBuffer b;
    EXPECT_TRUE(DataSource::extract("s", b));
    // A failing lookup is included because error paths write messages of their own.
    EXPECT_FALSE(DataSource::extract("missing", b));
    std::string console = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    // Searching for the first eight characters also catches a password that is printed cut short.
    EXPECT_EQ(console.find(password.substr(0, 8)), std::string::npos);
    // Without this check an empty log would let the next search succeed without proving anything.
    EXPECT_FALSE(log.text().empty());
    EXPECT_EQ(log.text().find(password.substr(0, 8)), std::string::npos);
}

namespace {

// recordReport has no object to write to, so it gathers its lines here. The text stays until a
// test clears it.
std::string gReported;

void recordReport(const std::string& name, rarextract::ExtractReason reason) {
    gReported += name + ": " + rarextract::reasonText(reason) + "\n";
}

}  // namespace

// The reader's reason reaches the caller; a tool that asks for it hears it after the
// player's own message, which stays as it is.
TEST_F(DataAccessTest, FailureReasons) {
    DataSource::setArchivePassword("right");
    Member locked;
    locked.name = "s";
    locked.data = bytesOf("locked");
    locked.encrypted = true;
    Archive a;
    a.password = "right";
    a.members = {locked};
    writeArchiveFile("data.rar", a);
    DataSource::setDevelopmentMode(false);
    DataSource::DataBuffer b;
    EXPECT_TRUE(DataSource::extract("s", b));
    // The reason describes the latest extraction and is replaced by the next one, so it is read
    // directly after the call it belongs to.
    EXPECT_EQ(DataSource::lastExtractReason(), rarextract::ExtractReason::Ok);
    EXPECT_FALSE(DataSource::extract("t", b));
    EXPECT_EQ(DataSource::lastExtractReason(), rarextract::ExtractReason::MemberMissing);
    DataSource::setArchivePassword("wrong");
    EXPECT_FALSE(DataSource::extract("s", b));
    EXPECT_EQ(DataSource::lastExtractReason(), rarextract::ExtractReason::WrongPassword);
    // The too-long password leaves PasswordTooLong as the last reason, which the report at the end
    // of the test relies on.
    DataSource::setArchivePassword(std::string(300, 'p').c_str());
    EXPECT_FALSE(DataSource::extract("s", b));
    EXPECT_EQ(DataSource::lastExtractReason(), rarextract::ExtractReason::PasswordTooLong);

    gReported.clear();
    ::testing::internal::CaptureStdout();
    // Printed once without and once with a reporter: stdout gets the same line both times, while
    // gReported gets one line, from the second call alone.
    DataSource::printUnpackFailed("s");
    DataSource::setUnpackFailureReport(recordReport);
    DataSource::printUnpackFailed("s");
    // The fixture does not reset the reporter, so it is removed here; otherwise later tests would
    // go on adding to gReported.
    DataSource::setUnpackFailureReport(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Failed to unpack s\nFailed to unpack s\n");
    EXPECT_EQ(gReported, "s: password longer than 255 characters\n");
}
