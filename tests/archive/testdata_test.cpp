// Real archives made by other programs: every member of the format read here extracts
// with its recorded CRC; the others fail cleanly with the recorded log entries.
#include <gtest/gtest.h>

#include <cctype>

#include "archive/crc32.h"
#include "tests/archive/archive_test_support.h"

using namespace rartest;

namespace {

// Log texts as the extractor writes them, looked up in the captured log. A change of wording there
// has to be repeated here.
const char* const kCrcError = "CRC32 error - file couldn't be decompressed correctly!";
const char* const kSubBlock = "Sorry, sub-headers not supported.";
const char* const kOldCrypt = "Old Crypt() not supported!";
const char* const kOverrun = "Fatal! Buffer overrun during decompression!";

// One row of the table below. The extracts field decides which later fields count: size and crc
// for a success, entries for a failure, where the rows leave both numbers at 0. An empty entries
// list asks for a failure without naming a message.
struct Case {
    const char* archive;
    const char* member;
    const char* password;
    bool extracts;
    std::uint32_t size;  // when it extracts: the size and, unless 0, the CRC-32
    std::uint32_t crc;
    std::vector<const char*> entries;  // when it fails: entries that must be logged
};

// The library function takes a running value and returns it without the final inversion, so
// starting from all ones and inverting the result gives the usual CRC-32 that archives record.
std::uint32_t crcOf(const Bytes& b) { return ~rarextract::crc32(0xFFFFFFFFu, b.data(), b.size()); }

// Rows that differ in one thing belong together. The test_v2.rar members hold the same 16384 bytes
// and share one CRC. The names exe/test.exe and EXE\TEST.EXE find the same member, so neither case
// nor slash direction matters. In rar2-unix-owner.rar file.txt extracts while "not-there" ends at
// a sub-block, because just the longer search runs into it. The SECRET.TXT rows try the right
// password, none, and one that differs in case. Successful rows with CRC 0 check the size alone.
const Case kCases[] = {
    {"zxtune/test_v2.rar", "p0.bin", nullptr, true, 16384, 0x10751aba, {}},
    {"zxtune/test_v2.rar", "p1.bin", nullptr, true, 16384, 0x10751aba, {}},
    {"zxtune/test_v2.rar", "p2.bin", nullptr, true, 16384, 0x10751aba, {}},
    {"zxtune/test_v2.rar", "p3.bin", nullptr, true, 16384, 0x10751aba, {}},
    {"zxtune/test_v2.rar", "p4.bin", nullptr, true, 16384, 0x10751aba, {}},
    {"zxtune/test_v2.rar", "p5.bin", nullptr, true, 16384, 0x10751aba, {}},
    {"zxtune/test_v2.rar", "pMM.bin", nullptr, true, 16384, 0x10751aba, {}},
    {"zxtune/test_v2solid5.rar", "p5.bin", nullptr, true, 16384, 0x10751aba, {}},
    {"zxtune/test_v2solid5.rar", "p5_solid.bin", nullptr, true, 16384, 0x10751aba, {}},
    {"junrar/audio__BoatModernEnglish-audio-text-unpack20.rar", "BoatModernEnglish.wav", nullptr, true, 56464, 0x82d2ed89, {}},
    {"junrar/audio__BoatModernEnglish-audio-text-unpack20.rar", "LICENSE.txt", nullptr, true, 107, 0x8eaf20c4, {}},
    {"junrar/audio__BoatModernEnglish-regular-unpack20.rar", "BoatModernEnglish.wav", nullptr, true, 56464, 0x82d2ed89, {}},
    {"junrar/audio__BoatModernEnglish-regular-unpack20.rar", "LICENSE.txt", nullptr, true, 107, 0x8eaf20c4, {}},
    {"junrar/rar20-password-compressed.rar", "SECRET.TXT", "password", true, 87, 0x967e05a2, {}},
    {"junrar/rar20-password-compressed.rar", "SECRET.TXT", nullptr, false, 0, 0, {kCrcError}},
    {"junrar/rar20-password-compressed.rar", "SECRET.TXT", "Password", false, 0, 0, {kCrcError}},
    {"junrar/rar20-password-stored.rar", "SECRET.TXT", "password", true, 87, 0x967e05a2, {}},
    {"junrar/rar20-password-stored.rar", "SECRET.TXT", "wrong", false, 0, 0, {kCrcError}},
    {"junrar/rar15-password-compressed.rar", "SECRET.TXT", "password", false, 0, 0, {kOldCrypt, kCrcError}},
    {"junrar/rar15-password-stored.rar", "SECRET.TXT", "password", false, 0, 0, {kOldCrypt, kCrcError}},
    {"rarfile/rar202-comment-nopsw.rar", "FILE1.TXT", nullptr, true, 7, 0x7a197dba, {}},
    {"rarfile/rar202-comment-nopsw.rar", "FILE2.TXT", nullptr, true, 7, 0x785fc3e3, {}},
    {"rarfile/rar202-comment-psw.rar", "FILE1.TXT", "password", true, 7, 0x7a197dba, {}},
    {"rarfile/rar202-comment-psw.rar", "FILE2.TXT", "password", true, 7, 0x785fc3e3, {}},
    {"rarfile/rar2-unix-owner.rar", "file.txt", nullptr, true, 4, 0x7e3265a8, {}},
    {"rarfile/rar2-unix-owner.rar", "not-there", nullptr, false, 0, 0, {kSubBlock}},
    {"rarfile/rar15-comment.rar", "FILE1.TXT", nullptr, false, 0, 0, {kCrcError}},
    {"rarfile/rar15-comment.rar", "FILE2.TXT", nullptr, true, 8, 0x3c4306f7, {}},
    {"rarfile/rar15-comment-lock.rar", "FILE1.TXT", nullptr, false, 0, 0, {kCrcError}},
    {"rarfile/rar15-comment-lock.rar", "FILE2.TXT", nullptr, true, 8, 0x3c4306f7, {}},
    {"libarchive/test_read_format_rar2_v20.rar", "clam.exe", nullptr, true, 544, 0xef073cfd, {}},
    {"libarchive/test_read_format_rar2_v20_multimember.rar", "a.txt", nullptr, true, 33, 0x3189566b, {}},
    {"libarchive/test_read_format_rar2_v20_multimember.rar", "b.txt", nullptr, true, 35, 0x7c864666, {}},
    {"libarchive/test_read_format_rar2_v20_multivolume.part1.rar", "mvt.bin", nullptr, false, 0, 0, {}},
    {"libarchive/test_read_format_rar2_v20_multivolume.part2.rar", "mvt.bin", nullptr, false, 0, 0, {}},
    {"libarchive/test_read_format_rar.rar", "test.txt", nullptr, true, 20, 0, {}},
    {"libarchive/test_read_format_rar.rar", "testdir\\test.txt", nullptr, true, 20, 0, {}},
    {"libarchive/test_read_format_rar.rar", "testemptydir", nullptr, true, 0, 0x00000000, {}},
    {"libarchive/test_read_format_rar_subblock.rar", "test.txt", nullptr, true, 20, 0, {}},
    {"sharpcompress/Rar2.rar", "exe/test.exe", nullptr, true, 45056, 0xcfb109c8, {}},
    {"sharpcompress/Rar2.rar", "EXE\\TEST.EXE", nullptr, true, 45056, 0xcfb109c8, {}},
    {"sharpcompress/Rar2.rar", "jpg\\test.jpg", nullptr, true, 40372, 0x088814e3, {}},
    {"sharpcompress/Rar2.multi.rar", "exe\\test.exe", nullptr, false, 0, 0, {}},
    {"sharpcompress/Rar.none.rar", "jpg\\test.jpg", nullptr, true, 40372, 0x088814e3, {}},
    {"sharpcompress/Rar.test_invalid_exttime.rar", "test.jpg", nullptr, true, 40372, 0x088814e3, {}},
    {"sharpcompress/Rar15.rar", "EXE\\TEST.EXE", nullptr, false, 0, 0, {kCrcError}},
    {"junrar/abnormal__bad-header-crc.rar", "payload.txt", nullptr, true, 27, 0, {}},
    {"junrar/abnormal__lhd-comment-dual-crc.rar", "payload.txt", nullptr, true, 27, 0, {}},
    {"junrar/abnormal__void-dist-v20.rar", "void20", nullptr, false, 0, 0, {kCrcError}},
    {"junrar/solid__v20-solid-negative-backref.rar", "f1", nullptr, false, 0, 0, {}},
    {"junrar/bugfixes__mac-subblock.rar", "file1.txt", nullptr, false, 0, 0, {kSubBlock}},
    {"junrar/sibling-prefix-traversal.rar", "../extract_evil/pwned.txt", nullptr, true, 24, 0, {}},
    {"generated/corpus-lz.rar", "text.txt", nullptr, true, 1500000, 0xe836b180, {}},
    {"generated/corpus-lz.rar", "records.bin", nullptr, true, 480000, 0xcce0fa42, {}},
    {"generated/corpus-solid.rar", "text.txt", nullptr, true, 500000, 0x26aa45bc, {}},
    {"generated/corpus-solid.rar", "records.bin", nullptr, true, 480000, 0xcce0fa42, {}},
    {"generated/corpus-solid.rar", "text2.txt", nullptr, true, 500000, 0xd90db3df, {}},
    {"generated/corpus-audio.rar", "tone.pcm", nullptr, true, 1000000, 0x4003d42d, {}},
    {"generated/corpus-enc.rar", "text.txt", "corpus pass", true, 300000, 0xf2a0f9a7, {}},
    {"generated/corpus-enc.rar", "text.txt", "password", false, 0, 0, {kCrcError}},
};

}  // namespace

// Holds no state. Each row runs as a test of its own, so one failing archive does not hide the
// results of the others.
class TestDataArchives : public ::testing::TestWithParam<Case> {};

TEST_P(TestDataArchives, ExtractOrFailCleanly) {
    const Case& c = GetParam();
    // The capture has to exist before the extraction, or entries written on the way would be
    // missed.
    LogCapture log;
    Extracted x = extract(sharedRar(c.archive), c.member, c.password);
    if (c.extracts) {
        // Ends the test when nothing was extracted, since size and CRC would then only repeat the
        // failure; the log printed with it tells the cause.
        ASSERT_EQ(x.result, 1) << log.text();
        EXPECT_EQ(x.data.size(), c.size);
        // 0 means that no CRC is recorded. The row for testemptydir has 0 as well, which is also
        // the CRC-32 of no bytes, and its size of 0 does the checking.
        if (c.crc) {
            EXPECT_EQ(crcOf(x.data), c.crc);
        }
        // The log of a success is not examined, so a row cannot ask for a warning from a member
        // that extracts. The broken-header test at the end does that separately.
        return;
    }
    EXPECT_EQ(x.result, 0);
    EXPECT_TRUE(x.nullOnFailure);
    // Entries are looked up one by one: their order does not matter, and further entries in the
    // log are allowed.
    for (const char* entry : c.entries) EXPECT_TRUE(log.has(entry)) << entry << "\n" << log.text();
}

// googletest wants test names that are unique and made of letters, digits and underscores. The
// index keeps rows apart that share archive and member, such as the three SECRET.TXT rows of
// rar20-password-compressed.rar. Row 0 becomes 0_zxtune_test_v2_rar_p0_bin.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = std::to_string(info.index) + "_" + info.param.archive + "_" + info.param.member;
    // isalnum is undefined for negative values, which a plain char can hold, so the character is
    // passed as unsigned.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The index in a test's name is the row's position in kCases, so a row inserted in the middle
// renames the tests after it. Filters that pick out a single test then need a new number.
INSTANTIATE_TEST_SUITE_P(Real, TestDataArchives, ::testing::ValuesIn(kCases), caseName);

TEST(TestDataContent, StoredAndCompressedGiveTheReferenceBytes) {
    Bytes etalon = bytesOf(readText(sharedRar("zxtune/etalon.bin")));
    // Settled before the comparisons, because an empty reference would match the empty data of a
    // failed extraction.
    ASSERT_EQ(etalon.size(), 16384u);
    // Four of the seven members are compared byte for byte; the table ties the other three to the
    // same size and CRC.
    for (const char* m : {"p0.bin", "p3.bin", "p5.bin", "pMM.bin"})
        EXPECT_EQ(extract(sharedRar("zxtune/test_v2.rar"), m).data, etalon) << m;
    EXPECT_EQ(extract(sharedRar("rarfile/rar202-comment-psw.rar"), "FILE2.TXT", "password").data,
              bytesOf("file2\r\n"));
    // The table records no CRC for this member, so its content is checked here: 18 characters, a
    // carriage return and a line feed make the 20 bytes listed there.
    EXPECT_EQ(extract(sharedRar("libarchive/test_read_format_rar.rar"), "test.txt").data,
              bytesOf("test text document\r\n"));
    // The same recording comes from two archives packed in different ways, so both ways of
    // decoding must agree on each byte. The table rows for these archives make sure that neither
    // result is empty.
    EXPECT_EQ(extract(sharedRar("junrar/audio__BoatModernEnglish-regular-unpack20.rar"), "BoatModernEnglish.wav").data,
              extract(sharedRar("junrar/audio__BoatModernEnglish-audio-text-unpack20.rar"), "BoatModernEnglish.wav").data);
}

// A wrong header CRC is a warning and not a failure: the fields of the header are used all the
// same, and the log entry is the only sign of it.
TEST(TestDataContent, BrokenHeaderCrcIsLoggedAndTheMemberExtracts) {
    LogCapture log;
    EXPECT_EQ(extract(sharedRar("junrar/abnormal__bad-header-crc.rar"), "payload.txt").result, 1);
    EXPECT_TRUE(log.has("file header broken"));
}
