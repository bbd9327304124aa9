/*
 * Runs whole extractions on archives built for each case and compares the result code, the bytes
 * and the log entries. The fixture supplies a scratch folder and a log capture; save writes an
 * archive into the folder and returns the path that extract takes. Archives are damaged in two
 * ways: through the override fields of a member, or by editing and cutting the finished bytes.
 * Loops that check log entries open a capture of their own for each case.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/archive/archive_test_support.h"
#include "tests/archive/rar_stream.h"

using namespace rartest;

namespace {

const char* const kCrcError = "CRC32 error - file couldn't be decompressed correctly!";

class ReaderTest : public ::testing::Test {
protected:
    // Without a name the archive goes to a.rar, so a second save in the same test replaces the
    // first, and a path returned earlier then names the newer archive.
    std::string save(const Bytes& bytes, const std::string& name = "a.rar") {
        writeFile(dir.file(name), bytes);
        return dir.file(name);
    }
    std::string save(const Archive& a) { return save(writeArchive(a)); }
    ScratchDir dir;
    LogCapture log;
};

Member stored(const std::string& name, const std::string& text) {
    Member m;
    m.name = name;
    m.data = bytesOf(text);
    return m;
}

}  // namespace

TEST_F(ReaderTest, MarkerForms) {
    Archive plain;
    plain.members = {stored("a.txt", "alpha")};
    Archive alternative = plain;
    alternative.alternativeMarker = true;
    Bytes old = writeArchive(plain);
    // Together with the 0x52 before them these form the four-byte marker that the reader reports
    // as the old format.
    old[1] = 0x45, old[2] = 0x7E, old[3] = 0x5E;
    Bytes unknown = writeArchive(plain);
    unknown[0] = 'X';
    Bytes shortMain = writeArchive(plain);
    // The marker takes 7 bytes and the main header 13, so this cut leaves the header one byte
    // short.
    shortMain.resize(7 + 12);
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
        std::vector<std::string> entries;  // expected between the first and the last entry
    } cases[] = {
        {"marker", writeArchive(plain), 1, {}},
        {"alternative marker", writeArchive(alternative), 1, {}},
        {"old format", old, 0,
         {"Attention: format as OLD detected! Can't handel archive!", "Not a RAR file"}},
        {"unknown", unknown, 0,
         {"unknown archive type (only plain RAR supported (normal and solid archives), SFX and "
          "Volumes are NOT supported!)",
          "Not a RAR file"}},
        {"six bytes", Bytes(6, 0x52), 0, {"Not a RAR file"}},
        {"short main header", shortMain, 0, {"Not a RAR file"}},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps the entries of earlier cases out of the exact
        // comparison below.
        LogCapture caseLog;
        std::string path = save(c.bytes, "m.rar");
        Extracted x = extract(path, "a.txt");
        EXPECT_EQ(x.result, c.result) << c.name;
        auto entries = caseLog.entries();
        // Two entries are the minimum for cutting off the first and the last below; with fewer,
        // the range from begin() + 1 to end() - 1 would be invalid.
        ASSERT_GE(entries.size(), 2u) << c.name;
        EXPECT_EQ(entries.front(), "Extracting >a.txt< from >" + path + "<...")
            << c.name;
        std::vector<std::string> middle(entries.begin() + 1, entries.end() - 1);
        EXPECT_EQ(middle, c.entries) << c.name;
    }
}

// The whole list is compared, so the failed open must be the only cause logged: a marker message
// such as "Not a RAR file" after it would fail the test.
TEST_F(ReaderTest, MissingArchive) {
    Extracted x = extract(dir.file("none.rar"), "a");
    EXPECT_EQ(x.result, 0);
    EXPECT_TRUE(x.nullOnFailure);
    EXPECT_EQ(log.entries(), (std::vector<std::string>{
                                 "Extracting >a< from >" + dir.file("none.rar") + "<...",
                                 "Error opening file.",
                                 "Error - couldn't extract >a< and allocated 0 Bytes of unused memory!"}));
}

// Letter case and the direction of slashes do not matter, and an underscore in the request may
// stand for a separator in the stored name, as DATA_TEX.PNG does for Data\Tex.PNG. The length must
// still agree: a trailing space or a missing last letter is no match.
TEST_F(ReaderTest, NameMatching) {
    struct Case {
        const char* stored;
        const char* requested;
        bool match;
    } cases[] = {
        {"script.lua", "SCRIPT.LUA", true},   {"tex/a.png", "tex\\a.png", true},
        {"Data\\Tex.PNG", "data/tex.png", true}, {"Data\\Tex.PNG", "DATA_TEX.PNG", true},
        {"a.png", "a.png ", false},            {"a.png", "b.png", false},
        {"a.png", "a.pn", false},              {"\xe4.txt", "\xc4.txt", false},  // ASCII only
    };
    for (const auto& c : cases) {
        Archive a;
        a.members = {stored(c.stored, "content")};
        Extracted x = extract(save(a), c.requested);
        EXPECT_EQ(x.result, c.match ? 1 : 0) << c.stored << " / " << c.requested;
    }
}

TEST_F(ReaderTest, FirstMatchingMemberWins) {
    Archive a;
    // The request equals the second and the third name when case is ignored, so the data shows
    // which of the two was taken.
    a.members = {stored("other", "x"), stored("Dup.txt", "first"), stored("dup.txt", "second")};
    EXPECT_EQ(extract(save(a), "DUP.TXT").data, bytesOf("first"));
}

// Members before the requested one are only decoded in a solid archive: a member this
// reader cannot handle stops a solid scan but is skipped otherwise.
TEST_F(ReaderTest, SolidAndNonSolidSkipping) {
    for (bool solid : {false, true}) {
        LogCapture caseLog;
        Archive a;
        a.solid = solid;
        Member unreadable = stored("first", "data");
        // Version 29 lies outside the range that VersionRange below accepts. The log entry about
        // the method therefore appears only if the reader tried to decode this member, which it
        // has to do in the solid case alone.
        unreadable.version = 29;
        a.members = {unreadable, stored("second", "wanted")};
        Extracted x = extract(save(a), "second");
        EXPECT_EQ(x.result, solid ? 0 : 1) << solid;
        EXPECT_EQ(caseLog.has("unknown compression method"), solid);
    }
}

TEST_F(ReaderTest, EmptyMember) {
    Archive a;
    a.members = {stored("empty", "")};
    Extracted x = extract(save(a), "empty");
    EXPECT_EQ(x.result, 1);
    EXPECT_TRUE(x.data.empty());
    EXPECT_TRUE(log.has("Extracted 0 Bytes."));
    // The CRC of no bytes is 0, so a stated 1 has to fail the extraction even though there is no
    // data to compare.
    a.members[0].crc = 1;
    EXPECT_EQ(extract(save(a), "empty").result, 0);
}

TEST_F(ReaderTest, Passwords) {
    Archive a;
    a.password = "secret";
    Member m = stored("s.txt", "a stored secret of some length");
    m.encrypted = true;
    a.members = {m};
    std::string path = save(a);
    struct Case {
        const char* name;
        const char* password;
        int result;
    } cases[] = {{"right", "secret", 1}, {"wrong", "secreT", 0}, {"missing", nullptr, 0}, {"empty", "", 0}};
    for (const auto& c : cases) {
        LogCapture caseLog;
        Extracted x = extract(path, "s.txt", c.password);
        EXPECT_EQ(x.result, c.result) << c.name;
        if (c.result) {
            EXPECT_EQ(x.data, m.data);
        } else {
            // A wrong password and a missing one end in the same message: the member is read
            // either way, and the mismatch shows only in the CRC of the result.
            EXPECT_TRUE(caseLog.has(kCrcError)) << c.name;
        }
    }
    // A password on an unencrypted member changes nothing.
    Archive open;
    open.members = {stored("p.txt", "plain")};
    EXPECT_EQ(extract(save(open), "p.txt", "secret").data, bytesOf("plain"));
}

TEST_F(ReaderTest, CompressedEncryptedMember) {
    PackedStream s;
    s.lzTable();
    for (char c : std::string("packed and locked")) s.literal(static_cast<std::uint8_t>(c));
    // The match goes back 17 bytes and copies the 17 literals once more, which gives the 34 bytes
    // of the member. The packed data is filled up to whole cipher blocks, so the decoder must not
    // take the filling for further output.
    s.longMatch(17, 17);
    Archive a;
    a.password = "pw";
    Member m = stored("c.bin", "packed and lockedpacked and locked");
    m.packed = s.finish();
    m.encrypted = true;
    a.members = {m};
    EXPECT_EQ(extract(save(a), "c.bin", "pw").data, m.data);
}

TEST_F(ReaderTest, LongestPasswordWorksAndLongerFailsCleanly) {
    // 255 characters is the last length accepted; one more must be refused with a message of its
    // own instead of being cut to a password that would fit this archive.
    std::string longest(255, 'k');
    Archive a;
    a.password = longest;
    Member m = stored("s", "sixteen bytes...and more");
    m.encrypted = true;
    a.members = {m};
    std::string path = save(a);
    EXPECT_EQ(extract(path, "s", longest.c_str()).result, 1);
    std::string tooLong = longest + "k";
    EXPECT_EQ(extract(path, "s", tooLong.c_str()).result, 0);
    EXPECT_TRUE(log.has("Error - password longer than 255 characters!"));
}

TEST_F(ReaderTest, OverlongNamesFailCleanly) {
    Archive a;
    a.members = {stored(std::string(259, 'n'), "ok")};
    std::string path = save(a);
    // The limit applies to the request: 259 characters find the member, 260 are refused before the
    // name could match anything.
    EXPECT_EQ(extract(path, std::string(259, 'n')).result, 1);
    EXPECT_EQ(extract(path, std::string(260, 'n')).result, 0);
    EXPECT_TRUE(log.has("Error - member name longer than 259 characters!"));
    // A stored name longer than 259 bytes names no request, not even its first 259 bytes.
    a.members = {stored(std::string(300, 'n'), "ok")};
    EXPECT_EQ(extract(save(a), std::string(259, 'n')).result, 0);
    EXPECT_EQ(extract(dir.path() + "/" + std::string(300, 'r'), "x").result, 0);
    EXPECT_TRUE(log.has("Error - archive name longer than 255 characters!"));
}

TEST_F(ReaderTest, SubBlocks) {
    Archive before;
    before.members = {stored("f.txt", "after the sub-block")};
    // The index 0 puts the sub-block in front of the only member, so the scan meets it first and
    // gives up. The index 1 used further down puts it behind the member.
    before.rawBlocks = {{0, RawBlock{0x77, 0, Bytes(15, 0), Bytes(4, 1)}}};
    EXPECT_EQ(extract(save(before), "f.txt").result, 0);
    EXPECT_TRUE(log.has("Sorry, sub-headers not supported."));
    // Blocks of other types are skipped; a sub-block after the member is never reached.
    Archive after;
    after.members = {stored("f.txt", "found first")};
    after.rawBlocks = {{0, RawBlock{0x7A, 0, Bytes(20, 0), Bytes(9, 2)}},
                       {1, RawBlock{0x77, 0, Bytes(15, 0), {}}}};
    EXPECT_EQ(extract(save(after), "f.txt").data, bytesOf("found first"));
}

TEST_F(ReaderTest, HeaderFieldsAfterTheName) {
    Archive a;
    a.mainHeaderExtra = bytesOf("an archive comment");
    Member m = stored("c.txt", "data after a comment");
    // These bytes belong to the header size but not to the header CRC. A reader that took the data
    // to start right after the name would return part of the comment, and one that summed the
    // whole header would log it as broken.
    m.afterName = bytesOf("a file comment inside the header");
    m.extraFlags = 0x0008;
    a.members = {m, stored("d.txt", "next")};
    std::string path = save(a);
    EXPECT_EQ(extract(path, "c.txt").data, m.data);
    EXPECT_EQ(extract(path, "d.txt").data, bytesOf("next"));
    EXPECT_FALSE(log.has("file header broken"));
}

TEST_F(ReaderTest, BrokenHeaderCrcIsOnlyLogged) {
    Archive a;
    Member m = stored("b.txt", "still fine");
    m.breakHeaderCrc = true;
    a.members = {m};
    // The data has a CRC of its own, which is still right here, so a damaged header sum alone does
    // not cost the member.
    EXPECT_EQ(extract(save(a), "b.txt").data, m.data);
    EXPECT_TRUE(log.has("file header broken"));
}

TEST_F(ReaderTest, VersionRange) {
    for (std::uint8_t version : {12, 13, 20, 21}) {
        LogCapture caseLog;
        Archive a;
        Member m = stored("v", "version");
        m.version = version;
        a.members = {m};
        // The four versions sit on both sides of each bound: 13 and 20 are the outermost accepted,
        // 12 and 21 the nearest refused.
        bool accepted = version >= 13 && version <= 20;
        EXPECT_EQ(extract(save(a), "v").result, accepted ? 1 : 0) << int(version);
        EXPECT_EQ(caseLog.has("unknown compression method"), !accepted) << int(version);
    }
}

// Sizes that the packed data cannot produce are refused before anything is allocated.
TEST_F(ReaderTest, ImplausibleUnpackedSizeIsRefused) {
    PackedStream s;
    s.lzTable();
    s.literal('a');
    Member compressed = stored("c", "a");
    compressed.packed = s.finish();
    // Almost 4 GiB claimed for a stream that holds one table and a single literal.
    compressed.unpackedSize = 0xFFFFFFF0u;
    Member plain = stored("s", "abc");
    plain.unpackedSize = 4;  // a stored member cannot grow
    for (const Member& m : {compressed, plain}) {
        LogCapture caseLog;
        Archive a;
        a.members = {m};
        EXPECT_EQ(extract(save(a), m.name).result, 0) << m.name;
        bool refused = false;
        // The message is searched for by a fragment, so the sizes or names around it are free to
        // vary.
        for (const auto& e : caseLog.entries())
            refused |= e.find("can't come from") != std::string::npos;
        EXPECT_TRUE(refused) << m.name;
    }
}

// Every prefix of a valid archive fails cleanly (and is safe under the sanitizers).
TEST_F(ReaderTest, TruncatedArchives) {
    PackedStream s;
    s.lzTable();
    for (char c : std::string("truncate me, truncate me")) s.literal(static_cast<std::uint8_t>(c));
    s.longMatch(12, 12);
    Archive a;
    a.password = "pw";
    Member packed = stored("p", "truncate me, truncate me truncate me");
    packed.packed = s.finish();
    Member locked = stored("s", "stored and encrypted member");
    locked.encrypted = true;
    a.members = {packed};
    // Without an end block the file stops with the last byte of the last member. A cut inside an
    // end block would leave both members whole, and the loop below could not expect a failure for
    // every length.
    a.endBlock = false;
    // The size with only the first member is the shortest prefix that holds it completely; below
    // it, the extraction of "p" must fail as well.
    std::size_t packedEnd = writeArchive(a).size();
    a.members = {packed, locked};
    Bytes full = writeArchive(a);
    // The lengths run from an empty file to one byte short. The locked member has 27 bytes filled
    // up to 32, so the last cuts remove nothing but filling and must fail all the same.
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::string path = save(Bytes(full.begin(), full.begin() + n), "cut.rar");
        ASSERT_EQ(extract(path, "s", "pw").result, 0) << n;
        if (n < packedEnd) {
            ASSERT_EQ(extract(path, "p").result, 0) << n;
        }
    }
    // The uncut archive has to work with the same calls, or the failures above would prove
    // nothing.
    std::string path = save(full, "cut.rar");
    EXPECT_EQ(extract(path, "s", "pw").result, 1);
    EXPECT_EQ(extract(path, "p").result, 1);
}

TEST_F(ReaderTest, PasswordNeverLoggedAndWipedAfterEachExtraction) {
    const std::string password = "Unmistakable-Pass-4711";
    Archive a;
    a.password = password;
    Member m = stored("s.txt", "secret text");
    m.encrypted = true;
    a.members = {m};
    std::string path = save(a);
    EXPECT_EQ(extract(path, "s.txt", password.c_str()).result, 1);
    EXPECT_EQ(extract(path, "missing", password.c_str()).result, 0);
    EXPECT_EQ(extract(dir.file("none.rar"), "s.txt", password.c_str()).result, 0);
    // The calls leave by different ways: success, member not found, archive not found, and here a
    // password beyond the limit of 255 characters.
    std::string tooLong = password + std::string(300, 'x');
    EXPECT_EQ(extract(path, "s.txt", tooLong.c_str()).result, 0);
    // An empty log would pass the search below without showing anything.
    EXPECT_FALSE(log.text().empty());
    // Eight leading characters are enough to catch a password that was logged cut short.
    EXPECT_EQ(log.text().find(password.substr(0, 8)), std::string::npos);
    // Looks at the reader's own copy after the last call, the refused one; each character must be
    // zero, not just the first.
    for (char c : testContext().password) ASSERT_EQ(c, 0);
}
