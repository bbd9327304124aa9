// Test inputs for the archive writer: word-like text, binary records, random bytes, a
// recorded WAV, empty files, a file larger than the window and many small files, written
// into a folder, and the check that every file comes back out of an archive unchanged.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <map>
#include <string>

#include "archive/extraction.h"
#include "archive/writer/archive_writer.h"
#include "tests/archive/archive_test_support.h"

namespace writertest {

using rartest::Bytes;

inline Bytes wordText(std::size_t size, std::uint32_t seed) {
    static const char* const kWords[] = {"an", "el", "duqu", "rium", "ne", "zeor", "so", "va", "mira",
                                         "kalo", "ta", "isum", "orze", "lori", "uman", "rika"};
    Bytes out;
    std::uint32_t x = seed;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        const char* w = kWords[(x >> 16) % 16];
        out.insert(out.end(), w, w + std::strlen(w));
        out.push_back((x >> 8) % 11 == 0 ? '\n' : ' ');
    }
    out.resize(size);
    return out;
}

inline Bytes randomBytes(std::size_t size, std::uint32_t seed) {
    Bytes out(size);
    std::uint32_t x = seed;
    for (auto& b : out) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return out;
}

// 16-byte records with slowly changing fields.
inline Bytes records(std::size_t count) {
    Bytes out;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t fields[4] = {i, i * 7 / 3, 0x1000u + (i % 97), (i * 2654435761u) >> 20};
        const auto* p = reinterpret_cast<const std::uint8_t*>(fields);
        out.insert(out.end(), p, p + sizeof fields);
    }
    return out;
}

// The recorded speech WAV of the shared test archives, through the reader.
inline Bytes speechWav() {
    return rartest::extract(rartest::sharedRar("junrar/audio__BoatModernEnglish-regular-unpack20.rar"),
                            "BoatModernEnglish.wav").data;
}

// A mixed file larger than the 1 MB window: text, then records, then the text again, so
// that the end matches bytes more than a window back only through the middle.
inline Bytes beyondWindow() {
    Bytes out = wordText(600000, 7);
    Bytes r = records(30000);
    out.insert(out.end(), r.begin(), r.end());
    Bytes again = wordText(500000, 7);
    out.insert(out.end(), again.begin(), again.end());
    return out;
}

// Relative name (slashes) -> contents.
using Corpus = std::map<std::string, Bytes>;

inline Corpus standardCorpus() {
    Corpus c;
    c["text.txt"] = wordText(200000, 1);
    c["records.bin"] = records(8000);
    c["random.bin"] = randomBytes(70000, 3);
    c["sound/speech.wav"] = speechWav();
    c["empty.txt"] = {};
    c["sub/empty2"] = {};
    c["big/beyond_window.bin"] = beyondWindow();
    for (int i = 0; i < 120; ++i)
        c["many/f" + std::to_string(i) + ".txt"] = wordText(20 + (i * 37) % 400, 100 + i);
    // Members that end where the match search reads its last bytes.
    for (std::size_t n = 1; n <= 6; ++n) c["tiny/t" + std::to_string(n)] = Bytes(n, 'a');
    return c;
}

inline void writeCorpus(const std::string& folder, const Corpus& corpus) {
    for (const auto& [name, bytes] : corpus) {
        std::filesystem::path p = std::filesystem::path(folder) / name;
        std::filesystem::create_directories(p.parent_path());
        ASSERT_TRUE(rartest::writeFile(p.string(), bytes)) << p;
    }
}

inline std::string memberName(std::string name) {
    for (char& ch : name)
        if (ch == '/') ch = '\\';
    return name;
}

// Packs `folder` into `archive` and checks every member: one pass of the reader over the
// whole archive (each member's CRC-32 against the bytes it decodes), then the bytes of one
// member of each kind through the player's extraction (in a solid archive each of these
// decodes every member before it again).
inline void expectRoundTrip(const std::string& folder, const Corpus& corpus, const std::string& archive,
                            const rarwriter::WriteOptions& options) {
    std::vector<rarwriter::InputFile> files;
    std::string error;
    ASSERT_TRUE(rarwriter::collectInputs({folder}, files, error)) << error;
    ASSERT_EQ(files.size(), corpus.size());
    ASSERT_TRUE(rarwriter::writeArchive(archive, files, options, error)) << error;
    const char* password = options.password && *options.password ? options.password : nullptr;
    rarextract::ExtractionContext context;
    std::size_t ok = 0, seen = 0;
    rarextract::extractEach(context, archive.c_str(), password,
                            [&](const rarextract::BlockHeader& b, rarextract::ExtractReason r) {
                                ++seen;
                                ok += r == rarextract::ExtractReason::Ok;
                                EXPECT_EQ(r, rarextract::ExtractReason::Ok) << b.name;
                            });
    EXPECT_EQ(seen, corpus.size());
    EXPECT_EQ(ok, corpus.size());
    for (const auto& [name, bytes] : corpus) {
        if (name.rfind("many/", 0) == 0 && name != "many/f7.txt") continue;
        rartest::Extracted e = rartest::extract(archive, memberName(name), password);
        ASSERT_EQ(e.result, 1) << name;
        ASSERT_TRUE(e.data == bytes) << name << ": " << e.data.size() << " bytes instead of " << bytes.size();
    }
}

}  // namespace writertest
