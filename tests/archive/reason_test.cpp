// The reason an extraction gives, the one-call wrapper over the context, contexts used side
// by side, and the one-pass test of every member.
#include <gtest/gtest.h>

#include <set>

#include "tests/archive/archive_test_support.h"
#include "tests/archive/rar_stream.h"

using namespace rartest;
using rarextract::ExtractReason;

namespace {

// GoogleTest builds a new fixture for each test, so the folder and the captured log are not
// carried from one test to the next. Archives go into `dir` by way of `save`, and `log` is there
// for tests that check the messages an extraction writes.
class ReasonTest : public ::testing::Test {
protected:
    // Returns the path written. Saving again under the same name replaces the archive, so with the
    // default name an earlier path then leads to the newer contents. Tests that need several
    // archives at once must give them different names.
    std::string save(const Bytes& bytes, const std::string& name = "a.rar") {
        writeFile(dir.file(name), bytes);
        return dir.file(name);
    }
    std::string save(const Archive& a, const std::string& name = "a.rar") { return save(writeArchive(a), name); }
    ScratchDir dir;
    LogCapture log;
};

// The writer computes the CRC and both sizes from `data`, so a member made here is sound until a
// test sets one of the overrides.
Member stored(const std::string& name, const std::string& text) {
    Member m;
    m.name = name;
    m.data = bytesOf(text);
    return m;
}

// The password enciphers just the members marked `encrypted`; plain members can sit beside them in
// the same archive.
Archive archiveOf(std::vector<Member> members, const std::string& password = "") {
    Archive a;
    a.members = std::move(members);
    a.password = password;
    return a;
}

// `text` supplies the CRC and unpacked size stated in the header, while `packed` goes into the
// archive as it is. The two need not agree, which is how a test makes a stream that ends too early
// or yields too much.
Member compressed(const std::string& name, const Bytes& packed, const std::string& text) {
    Member m = stored(name, text);
    m.packed = packed;
    return m;
}

}  // namespace

TEST_F(ReasonTest, EveryFailureNamesItsCause) {
    Member locked = stored("s", "a stored secret");
    locked.encrypted = true;
    Member badCrc = stored("c", "checked");
    badCrc.crc = 0x12345678;
    Member oldVersion = stored("v", "version");
    oldVersion.version = 29;
    Member huge = stored("h", "abc");
    // Three stored bytes that claim to unpack to four: a stored member cannot grow, so the size
    // itself is the reason expected.
    huge.unpackedSize = 4;
    // One table and one literal, paired below with a header that promises 5000 bytes, so the input
    // runs out long before the output is full.
    PackedStream cut;
    cut.lzTable();
    cut.literal('a');
    // A literal and then a match of coded length 10 at distance 1 ask for more than the three
    // bytes the header states below.
    PackedStream over;
    over.lzTable();
    over.literal('a');
    over.longMatch(10, 1);
    Bytes brokenChain = writeArchive(archiveOf({stored("a", "first"), stored("b", "second")}));
    // The first member's header starts at 20, after the 7-byte marker and the 13-byte main header.
    // Its size field is the low byte at 5 and the high byte at 6. A size of 6 is less than the 7
    // bytes common to all block headers, so the chain cannot be followed to "b".
    brokenChain[20 + 5] = 6;  // the first header's size
    brokenChain[20 + 6] = 0;
    Archive subBlock = archiveOf({stored("f", "after")});
    // Index 0 puts the block before the first member, so a scan for "f" meets it first.
    subBlock.rawBlocks = {{0, RawBlock{0x77, 0, Bytes(15, 0), {}}}};
    Bytes oldMarker = writeArchive(archiveOf({stored("a", "x")}));
    // The first byte stays 'R', which gives the old format's four-byte marker. The copy below
    // changes that byte as well and so matches no known marker.
    oldMarker[1] = 0x45, oldMarker[2] = 0x7E, oldMarker[3] = 0x5E;
    Bytes unknownMarker = oldMarker;
    unknownMarker[0] = 'X';
    // Serves both as a member name and as a password over the limit. It must outlive the table,
    // which keeps a pointer to its characters.
    const std::string longName(300, 'n');

    // All the archives are written while this table is built, before the first extraction runs.
    // Different archives therefore need different file names here; cases that share a name write
    // the same contents. The wrong password differs from the right one in case alone.
    struct Case {
        const char* what;
        std::string archive;
        std::string member;
        const char* password;
        ExtractReason reason;
    } cases[] = {
        {"missing archive", dir.file("none.rar"), "a", nullptr, ExtractReason::CannotOpen},
        {"too short", save(Bytes(6, 0x52), "short.rar"), "a", nullptr, ExtractReason::NotAnArchive},
        {"old marker", save(oldMarker, "old.rar"), "a", nullptr, ExtractReason::OldFormat},
        {"unknown marker", save(unknownMarker, "unknown.rar"), "a", nullptr, ExtractReason::UnknownFormat},
        {"member missing", save(archiveOf({stored("a", "x")}), "m.rar"), "b", nullptr, ExtractReason::MemberMissing},
        {"chain broken before it", save(brokenChain, "broken.rar"), "b", nullptr, ExtractReason::DamagedHeader},
        {"sub-block first", save(subBlock, "sub.rar"), "f", nullptr, ExtractReason::SubBlock},
        {"version 29", save(archiveOf({oldVersion}), "v.rar"), "v", nullptr, ExtractReason::UnknownMethod},
        {"size too large", save(archiveOf({huge}), "h.rar"), "h", nullptr, ExtractReason::ImplausibleSize},
        {"no password", save(archiveOf({locked}, "pw"), "s.rar"), "s", nullptr, ExtractReason::NoPassword},
        {"wrong password", save(archiveOf({locked}, "pw"), "s.rar"), "s", "pW", ExtractReason::WrongPassword},
        {"right password", save(archiveOf({locked}, "pw"), "s.rar"), "s", "pw", ExtractReason::Ok},
        {"CRC wrong", save(archiveOf({badCrc}), "c.rar"), "c", nullptr, ExtractReason::CrcMismatch},
        {"stream cut", save(archiveOf({compressed("z", cut.finish(), std::string(5000, 'a'))}), "z.rar"), "z",
         nullptr, ExtractReason::DataCutShort},
        {"overrun", save(archiveOf({compressed("o", over.finish(), "aaa")}), "o.rar"), "o", nullptr,
         ExtractReason::Overrun},
        {"long member name", save(archiveOf({stored("a", "x")}), "n.rar"), longName, nullptr,
         ExtractReason::NameTooLong},
        {"long password", save(archiveOf({stored("a", "x")}), "n.rar"), "a", longName.c_str(),
         ExtractReason::PasswordTooLong},
    };
    for (const auto& c : cases) {
        Extracted x = extract(c.archive, c.member, c.password);
        EXPECT_EQ(x.reason, c.reason) << c.what << ": " << rarextract::reasonText(x.reason);
        EXPECT_EQ(x.result, c.reason == ExtractReason::Ok) << c.what;
        if (!x.result) {
            EXPECT_TRUE(x.nullOnFailure) << c.what;
        }
    }
    // Each reason reads differently.
    std::set<std::string> texts;
    // The set drops equal texts, so two reasons with the same wording would leave it one short of
    // the expected count. The range ends at CrcMismatch; a reason added after it would not be
    // checked until this bound and the count are moved.
    for (int r = 0; r <= static_cast<int>(ExtractReason::CrcMismatch); ++r)
        texts.insert(rarextract::reasonText(static_cast<ExtractReason>(r)));
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(ExtractReason::CrcMismatch) + 1);
}

TEST_F(ReasonTest, OneCallFormGivesWhatTheContextGives) {
    Member locked = stored("s", "locked text");
    locked.encrypted = true;
    std::string path = save(archiveOf({stored("a", "alpha"), locked}, "pw"));
    struct Case {
        const char* member;
        const char* password;
    } cases[] = {{"a", nullptr}, {"s", "pw"}, {"s", "no"}, {"missing", nullptr}};
    for (const auto& c : cases) {
        Extracted viaContext = extract(path, c.member, c.password);
        // Neither null nor zero at the start, so the checks after a failure prove that the call
        // itself cleared both outputs. The made-up pointer is compared but not dereferenced.
        unsigned char* data = reinterpret_cast<unsigned char*>(1);
        std::uint32_t size = 7;
        int result = rarextract::extractMember(&data, &size, c.member, path.c_str(), c.password);
        EXPECT_EQ(result, viaContext.result) << c.member;
        if (result) {
            EXPECT_EQ(Bytes(data, data + size), viaContext.data) << c.member;
            // On success the buffer belongs to the caller, who releases it with `free`.
            std::free(data);
        } else {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(size, 0u);
        }
    }
    // No place for the result: refused, and the other output is cleared.
    std::uint32_t size = 7;
    // The size starts at 7 again, so a refusal that returned early without clearing it would show.
    EXPECT_EQ(rarextract::extractMember(nullptr, &size, "a", path.c_str(), nullptr), 0);
    EXPECT_EQ(size, 0u);
    unsigned char* data = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(rarextract::extractMember(&data, nullptr, "a", path.c_str(), nullptr), 0);
    EXPECT_EQ(data, nullptr);
}

// Two contexts in turn on different archives (one solid and compressed, one encrypted): each
// keeps its own decoder, cipher and window, so neither disturbs the other.
TEST_F(ReasonTest, ContextsAreIndependent) {
    std::string solid = sharedRar("generated/corpus-solid.rar");
    Member locked = stored("s", std::string(3000, 'k'));
    locked.encrypted = true;
    std::string encrypted = save(archiveOf({locked}, "pw"));
    // The reference result, taken before the two contexts exist. The test stops here if it fails,
    // since the comparisons below would mean nothing.
    Extracted text2 = extract(solid, "text2.txt");
    ASSERT_EQ(text2.reason, ExtractReason::Ok);
    // Declared outside the loop so that the second round runs on contexts that have already been
    // used, each after the other one has worked on its own archive.
    rarextract::ExtractionContext a, b;
    for (int round = 0; round < 2; ++round) {
        unsigned char* d1 = nullptr;
        unsigned char* d2 = nullptr;
        std::uint32_t n1 = 0, n2 = 0;
        EXPECT_EQ(rarextract::extract(a, "text2.txt", solid.c_str(), nullptr, d1, n1), ExtractReason::Ok);
        EXPECT_EQ(rarextract::extract(b, "s", encrypted.c_str(), "pw", d2, n2), ExtractReason::Ok);
        EXPECT_EQ(Bytes(d1, d1 + n1), text2.data);
        EXPECT_EQ(Bytes(d2, d2 + n2), locked.data);
        std::free(d1);
        std::free(d2);
        // The password must not stay behind in the context once the extraction is over: its whole
        // buffer has to be zero.
        for (char c : b.password) ASSERT_EQ(c, 0);
    }
}

// The text is 12 bytes long. A wrong CRC shows up after the output has been allocated, so the
// message states 12; a missing member fails before any allocation and the message states 0.
TEST_F(ReasonTest, FailureEntryGivesTheSizeAllocated) {
    Member badCrc = stored("c", "twelve bytes");
    badCrc.crc = 1;
    std::string path = save(archiveOf({badCrc}));
    EXPECT_EQ(extract(path, "c").reason, ExtractReason::CrcMismatch);
    EXPECT_TRUE(log.has("Error - couldn't extract >c< and allocated 12 Bytes of unused memory!"));
    EXPECT_EQ(extract(path, "x").reason, ExtractReason::MemberMissing);
    EXPECT_TRUE(log.has("Error - couldn't extract >x< and allocated 0 Bytes of unused memory!"));
}

namespace {

// A list in archive order and not a map by name, because an archive may hold the same name twice
// and both results have to be kept.
struct PassResult {
    std::vector<std::pair<std::string, ExtractReason>> members;
    rarextract::PassEnd end;
};

PassResult passOver(const std::string& path, const char* password = nullptr) {
    PassResult r;
    r.end = rarextract::extractEach(testContext(), path.c_str(), password,
                                    [&](const rarextract::BlockHeader& b, ExtractReason reason) {
                                        r.members.emplace_back(b.name, reason);
                                    });
    return r;
}

}  // namespace

// One pass gives each member the result its own extraction gives, duplicates included.
TEST_F(ReasonTest, OnePassMatchesSingleExtractions) {
    for (const char* shared : {"generated/corpus-solid.rar", "zxtune/test_v2.rar", "zxtune/test_v2solid5.rar"}) {
        PassResult pass = passOver(sharedRar(shared));
        EXPECT_EQ(pass.end.archive, ExtractReason::Ok) << shared;
        EXPECT_EQ(pass.end.chain, rarextract::ChainEnd::EndOfFile) << shared;
        // Without this an empty pass would satisfy the comparison loop below without checking
        // anything.
        ASSERT_FALSE(pass.members.empty()) << shared;
        EXPECT_EQ(pass.end.members, static_cast<int>(pass.members.size()));
        for (const auto& [name, reason] : pass.members)
            EXPECT_EQ(reason, extract(sharedRar(shared), name).reason) << shared << ": " << name;
    }
    Member locked = stored("s", "secret");
    locked.encrypted = true;
    Member badCrc = stored("dup", "second copy");
    badCrc.crc = 3;
    // Both copies of "dup" must be reported, in archive order: the first is sound and the second
    // carries a wrong CRC. Results looked up by name could not tell them apart, so the expected
    // list is written out.
    Archive a = archiveOf({stored("dup", "first copy"), locked, badCrc}, "pw");
    PassResult pass = passOver(save(a), "pw");
    EXPECT_EQ(pass.members, (std::vector<std::pair<std::string, ExtractReason>>{
                                {"dup", ExtractReason::Ok}, {"s", ExtractReason::Ok}, {"dup", ExtractReason::CrcMismatch}}));
}

// What stops a scan stops the members after it: a sub-block in any archive, a member that
// cannot be decoded in a solid one.
TEST_F(ReasonTest, OnePassBlockedMembers) {
    Archive sub = archiveOf({stored("a", "before"), stored("b", "after")});
    // Index 1 places the block between the two members: "a" is reached before it and "b" is not.
    sub.rawBlocks = {{1, RawBlock{0x77, 0, Bytes(15, 0), {}}}};
    EXPECT_EQ(passOver(save(sub)).members, (std::vector<std::pair<std::string, ExtractReason>>{
                                               {"a", ExtractReason::Ok}, {"b", ExtractReason::SubBlock}}));
    // The same two members both times, and just the solid flag differs. In a solid archive the
    // second member needs the decoder state left by the first, so it takes over the first one's
    // reason; otherwise it is extracted on its own.
    for (bool solid : {false, true}) {
        Member unreadable = stored("first", "data");
        unreadable.version = 29;
        Archive a = archiveOf({unreadable, stored("second", "fine")});
        a.solid = solid;
        PassResult pass = passOver(save(a));
        ASSERT_EQ(pass.members.size(), 2u);
        EXPECT_EQ(pass.members[0].second, ExtractReason::UnknownMethod);
        EXPECT_EQ(pass.members[1].second, solid ? ExtractReason::UnknownMethod : ExtractReason::Ok) << solid;
        EXPECT_EQ(pass.members[1].second, extract(save(a), "second").reason) << solid;
    }
}

TEST_F(ReasonTest, OnePassTellsWhereTheArchiveBreaksOff) {
    Bytes sound = writeArchive(archiveOf({stored("a", "alpha"), stored("b", "beta")}));
    Bytes hugePacked = sound;
    // The packed size follows the 7 common header bytes as four bytes. All set to 0xFF, they place
    // the end of the data far beyond the file, so the next header cannot be reached and "b" is
    // absent from the pass.
    for (int i = 0; i < 4; ++i) hugePacked[20 + 7 + i] = 0xFF;
    PassResult pass = passOver(save(hugePacked));
    EXPECT_EQ(pass.members, (std::vector<std::pair<std::string, ExtractReason>>{{"a", ExtractReason::Ok}}));
    EXPECT_EQ(pass.end.chain, rarextract::ChainEnd::DataPastEnd);
    // The offset is that of the header whose data runs past the end: 7 marker bytes plus 13 of
    // main header.
    EXPECT_EQ(pass.end.offset, 20);
    // The player's lookup of that member still finds it; the hidden one is reported as damage.
    EXPECT_EQ(extract(dir.file("a.rar"), "a").data, bytesOf("alpha"));
    // Must come before the next `save`, which replaces a.rar.
    EXPECT_EQ(extract(dir.file("a.rar"), "b").reason, ExtractReason::DamagedHeader);

    // Of the 21 bytes, 7 + 4 = 11 are the end block and the data of "b"; the other 10 come off its
    // header. Member "a" stays whole and is the one result reported.
    Bytes cut(sound.begin(), sound.end() - 21);  // end block 7, data 4, then into the header
    pass = passOver(save(cut));
    EXPECT_EQ(pass.members.size(), 1u);
    EXPECT_EQ(pass.end.chain, rarextract::ChainEnd::DamagedHeader);
    EXPECT_EQ(passOver(dir.file("none.rar")).end.archive, ExtractReason::CannotOpen);
    // These calls fail before a member is reached, so the callback has nothing to record.
    auto ignore = [](const rarextract::BlockHeader&, ExtractReason) {};
    EXPECT_EQ(rarextract::extractEach(testContext(), nullptr, nullptr, ignore).archive, ExtractReason::NoRequest);
    // Here it is the archive path that is too long, and it gives the same reason as an overlong
    // member name.
    std::string longName(300, 'a');
    EXPECT_EQ(rarextract::extractEach(testContext(), longName.c_str(), nullptr, ignore).archive,
              ExtractReason::NameTooLong);
}
