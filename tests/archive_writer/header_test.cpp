// The writer's headers against the real archives in the shared test data, field by field:
// the same marker and main header, and file headers laid out as the real ones are.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/archive_list.h"
#include "archive/writer/archive_writer.h"
#include "tests/archive/archive_test_support.h"

namespace {

using rartest::Bytes;

struct Layout {
    rarextract::MainHeader main;
    std::vector<rarextract::BlockHeader> blocks;
    Bytes start;  // the first 20 bytes: marker and main header
};

Layout readLayout(const std::string& archive) {
    Layout l;
    std::string problem;
    EXPECT_TRUE(rarextract::walkArchive(
        archive.c_str(), [&](const rarextract::MainHeader& m) { l.main = m; },
        [&](const rarextract::BlockHeader& b) {
            l.blocks.push_back(b);
            return true;
        },
        problem))
        << problem;
    std::string text = rartest::readText(archive);
    l.start.assign(text.begin(), text.begin() + std::min<std::size_t>(20, text.size()));
    return l;
}

// Writes `files` (name, bytes) into a new archive made with `options`.
std::string writeFrom(const rartest::ScratchDir& dir, const std::vector<std::pair<std::string, Bytes>>& files,
                      const rarwriter::WriteOptions& options) {
    std::vector<rarwriter::InputFile> inputs;
    for (const auto& [name, bytes] : files) {
        EXPECT_TRUE(rartest::writeFile(dir.file(name), bytes));
        inputs.push_back({dir.file(name), name});
    }
    std::string archive = dir.file("written.rar"), error;
    EXPECT_TRUE(rarwriter::writeArchive(archive, inputs, options, error)) << error;
    return archive;
}

// Fields that do not depend on the packing: everything but the packed size and the time.
void expectSameFields(const rarextract::BlockHeader& ours, const rarextract::BlockHeader& real) {
    EXPECT_EQ(ours.type, real.type);
    EXPECT_EQ(ours.flags & ~0x00E0, real.flags & ~0x00E0) << "flags apart from the window size";
    EXPECT_EQ(ours.flags & 0x00E0, 0x0080) << "a 1 MB window";
    EXPECT_EQ(ours.headerSize, real.headerSize);
    EXPECT_EQ(ours.unpackedSize, real.unpackedSize);
    EXPECT_EQ(ours.hostSystem, real.hostSystem);
    EXPECT_EQ(ours.fileCrc, real.fileCrc);
    EXPECT_EQ(ours.unpackVersion, real.unpackVersion);
    EXPECT_EQ(ours.nameSize, real.nameSize);
    EXPECT_STREQ(ours.name, real.name);
    // The attribute byte; the real archives add the indexing bit 0x2000 of their file system.
    EXPECT_EQ(ours.attributes & 0xFF, real.attributes & 0xFF);
    EXPECT_TRUE(ours.headerCrcMatches);
    EXPECT_TRUE(real.headerCrcMatches);
}

Bytes etalon() { return rartest::bytesOf(rartest::readText(rartest::sharedRar("zxtune/etalon.bin"))); }

TEST(WriterHeaders, StoredAndCompressedMembersMatchARealArchive) {
    Layout real = readLayout(rartest::sharedRar("zxtune/test_v2.rar"));
    ASSERT_EQ(real.blocks.size(), 7u);
    for (unsigned method : {0u, 1u, 3u, 5u}) {
        SCOPED_TRACE(method);
        rartest::ScratchDir dir;
        std::string name = "p" + std::to_string(method) + ".bin";
        rarwriter::WriteOptions options;
        options.pack.method = method;
        Layout ours = readLayout(writeFrom(dir, {{name, etalon()}}, options));
        EXPECT_EQ(ours.start, real.start) << "marker and main header, CRC included";
        ASSERT_EQ(ours.blocks.size(), 1u);
        const rarextract::BlockHeader& mine = ours.blocks[0];
        expectSameFields(mine, real.blocks[method]);
        EXPECT_EQ(mine.method, real.blocks[method].method);
        if (method == 0) {
            EXPECT_EQ(mine.packedSize, real.blocks[0].packedSize);
        }
        EXPECT_EQ(static_cast<std::uintmax_t>(mine.next()), std::filesystem::file_size(dir.file("written.rar")))
            << "the packed data ends the archive";
    }
}

TEST(WriterHeaders, SolidArchiveMarksTheArchiveAndEveryLaterMember) {
    Layout real = readLayout(rartest::sharedRar("zxtune/test_v2solid5.rar"));
    ASSERT_EQ(real.blocks.size(), 2u);
    rartest::ScratchDir dir;
    rarwriter::WriteOptions options;
    options.pack = {5, true, false};
    Layout ours = readLayout(writeFrom(dir, {{"p5.bin", etalon()}, {"p5_solid.bin", etalon()}}, options));
    EXPECT_EQ(ours.start, real.start);
    EXPECT_EQ(ours.main.flags, real.main.flags);
    ASSERT_EQ(ours.blocks.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        expectSameFields(ours.blocks[i], real.blocks[i]);
        EXPECT_EQ(ours.blocks[i].method, 0x35);
    }
    // The second member is the first one again: the whole of it is one match.
    EXPECT_LT(ours.blocks[1].packedSize, 64u);
}

TEST(WriterHeaders, EncryptedMembersMatchARealArchive) {
    struct Case {
        const char* archive;
        unsigned method;
    } cases[] = {{"junrar/rar20-password-stored.rar", 0}, {"junrar/rar20-password-compressed.rar", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        Layout real = readLayout(rartest::sharedRar(c.archive));
        ASSERT_EQ(real.blocks.size(), 1u);
        rartest::Extracted secret = rartest::extract(rartest::sharedRar(c.archive), "SECRET.TXT", "password");
        ASSERT_EQ(secret.result, 1);
        rartest::ScratchDir dir;
        rarwriter::WriteOptions options;
        options.pack.method = c.method;
        options.password = "password";
        std::string archive = writeFrom(dir, {{"SECRET.TXT", secret.data}}, options);
        Layout ours = readLayout(archive);
        ASSERT_EQ(ours.blocks.size(), 1u);
        const rarextract::BlockHeader& mine = ours.blocks[0];
        EXPECT_EQ(mine.flags & 0x0004, 0x0004);
        EXPECT_EQ(mine.unpackVersion, real.blocks[0].unpackVersion);
        EXPECT_EQ(mine.fileCrc, real.blocks[0].fileCrc);
        // 87 bytes of text do not shrink: the writer stores them where the real packer did not.
        EXPECT_EQ(mine.method, 0x30);
        EXPECT_EQ(mine.packedSize, real.blocks[0].packedSize);
        EXPECT_TRUE(mine.headerCrcMatches);
        EXPECT_EQ(rartest::extract(archive, "secret.txt", "password").data, secret.data);
    }
}

}  // namespace
