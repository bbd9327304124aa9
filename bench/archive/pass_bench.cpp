// Two measures over archives of many members, each against a baseline of the same run:
//  1. testing every member in one pass against listing the archive (small stored members):
//     the pass must grow with the archive as the listing does;
//  2. the player's loads: every member read by name through a show's data source, in the
//     archive's order (as a release is packed), against one pass over the same archive, for
//     stored members and for solid and non-solid encrypted -m5 archives as releases are
//     made. The reads the player made before it kept an index and the decoder's state (each
//     a scan from the archive's start) are timed beside them on the smaller archives.
// Usage: archive_pass_bench [MEMBERS]   (the largest archive of measure 2; default 10000)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <cstdlib>

#include "archive/archive_list.h"
#include "archive/archive_session.h"
#include "archive/crc32.h"
#include "archive/extraction.h"
#include "archive/writer/archive_writer.h"
#include "bench/archive/best_time.h"
#include "resources/data/data_access.h"

namespace {


// Low byte first; bits above the sixteenth are dropped.
void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// The archive writer and the lookup by name both build their names here, so they match.
std::string memberName(int i) { return "member-" + std::to_string(i) + ".txt"; }

// Marker, main header, `count` stored members of 16 bytes each, end block.
std::vector<std::uint8_t> storedArchive(int count) {
    std::vector<std::uint8_t> out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    // These 5 bytes and the 8 added below make up the 13 that the size field gives.
    std::vector<std::uint8_t> main = {0, 0, 0x73, 0, 0};
    put16(main, 13);
    put16(main, 0);
    put32(main, 0);
    out.insert(out.end(), main.begin(), main.end());
    for (int i = 0; i < count; ++i) {
        std::string name = memberName(i);
        // Nine characters and seven digits come to exactly 16, the size the header states, and the
        // number makes each member's contents different.
        std::string data = "contents " + std::to_string(1000000 + i);
        data.resize(16, '.');
        // The first two bytes are the header CRC, filled in once the rest is complete.
        std::vector<std::uint8_t> h = {0, 0, 0x74};
        put16(h, 0x8000);
        // The fixed fields take 32 bytes, the two CRC bytes included; member-0.txt adds 12, which
        // makes 44.
        put16(h, 32 + static_cast<std::uint32_t>(name.size()));
        put32(h, 16);
        put32(h, 16);
        h.push_back(3);
        // crc32 leaves out the final inversion, hence the complement.
        put32(h, ~rarextract::crc32(0xFFFFFFFFu, data.data(), data.size()));
        put32(h, 0);
        h.push_back(20);
        h.push_back(0x30);
        put16(h, static_cast<std::uint32_t>(name.size()));
        put32(h, 0x20);
        h.insert(h.end(), name.begin(), name.end());
        // Covers the header from its type byte through the name; only the low 16 bits are kept.
        std::uint32_t crc = ~rarextract::crc32(0xFFFFFFFFu, h.data() + 2, h.size() - 2);
        h[0] = crc & 0xFF;
        h[1] = (crc >> 8) & 0xFF;
        out.insert(out.end(), h.begin(), h.end());
        out.insert(out.end(), data.begin(), data.end());
    }
    std::vector<std::uint8_t> end = {0, 0, 0x7B, 0x00, 0x40, 7, 0};
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

void benchCount(const std::string& path, int count) {
    rarextract::buildCrcTable();
    std::vector<std::uint8_t> bytes = storedArchive(count);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    int listed = 0, passed = 0;
    double list = bestSeconds(5, [&] {
        std::string problem;
        listed = 0;
        rarextract::walkArchive(
            path.c_str(), [](const rarextract::MainHeader&) {},
            [&](const rarextract::BlockHeader& b) {
                listed += b.type == rarextract::kFileBlock;
                return true;
            },
            problem);
    });
    rarextract::ExtractionContext context;
    double pass = bestSeconds(5, [&] {
        passed = 0;
        rarextract::extractEach(context, path.c_str(), nullptr,
                                [&](const rarextract::BlockHeader&, rarextract::ExtractReason reason) {
                                    passed += reason == rarextract::ExtractReason::Ok;
                                });
    });
    if (listed != count || passed != count) std::printf("MEMBER COUNT MISMATCH: %d listed, %d OK\n", listed, passed);
    std::printf("%6d members: list %8.2f ms, one-pass test %8.2f ms (%.1f x the list)", count, list * 1e3,
                pass * 1e3, pass / list);
    std::printf("\n");
}

namespace fs = std::filesystem;

constexpr const char* kPassword = "bench password";

// A show's folder holding data.rar of `count` text members of about 1.5 KB each, packed by
// the writer as releases are (-m5, multimedia allowed, encrypted), solid or not.
void writePackedArchive(const fs::path& folder, int count, bool solid) {
    const fs::path inputs = folder / "inputs";
    fs::create_directories(inputs);
    std::vector<rarwriter::InputFile> files;
    for (int i = 0; i < count; ++i) {
        std::string text;
        for (int line = 0; text.size() < 1500; ++line)
            text += "member " + std::to_string(i) + " line " + std::to_string(line * 7919 % 1000) + " of the show\n";
        const std::string path = (inputs / memberName(i)).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        files.push_back({path, memberName(i)});
    }
    rarwriter::WriteOptions options;
    options.pack.method = 5;
    options.pack.solid = solid;
    options.pack.multimedia = true;
    options.password = kPassword;
    std::string error;
    if (!rarwriter::writeArchive((folder / "data.rar").string(), files, options, error))
        std::printf("WRITING FAILED: %s\n", error.c_str());
    fs::remove_all(inputs);
}

void writeStoredArchive(const fs::path& folder, int count) {
    rarextract::buildCrcTable();
    std::vector<std::uint8_t> bytes = storedArchive(count);
    std::FILE* f = std::fopen((folder / "data.rar").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Reads members 0 .. count-1 by name in that order through a new data source; false when
// one fails.
bool loadInOrder(int count, const ArchivePassword& password, DataSource::ArchiveReads reads) {
    DataSource source(DataSource::Kind::Archive, password, reads);
    DataSource::DataBuffer bytes;
    for (int i = 0; i < count; ++i)
        if (!source.readAll(memberName(i), bytes)) return false;
    return true;
}

// One pass over the archive in the current folder, every member checked.
bool onePass(const char* password, int count) {
    rarextract::ExtractionContext context;
    int passed = 0;
    rarextract::extractEach(context, DataSource::kArchiveFile, password,
                            [&](const rarextract::BlockHeader&, rarextract::ExtractReason reason) {
                                passed += reason == rarextract::ExtractReason::Ok;
                            });
    return passed == count;
}

void benchLoads(const char* what, int count, bool stored, bool solid, int beforeUpTo) {
    const fs::path folder = fs::temp_directory_path() / ("load-bench-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (stored) writeStoredArchive(folder, count);
    else writePackedArchive(folder, count, solid);
    const auto previous = fs::current_path();
    fs::current_path(folder);
    const char* password = stored ? nullptr : kPassword;
    const ArchivePassword given(password);
    bool ok = true;
    const double pass = bestSeconds(3, [&] { ok = onePass(password, count) && ok; });
    const double loads = bestSeconds(3, [&] { ok = loadInOrder(count, given, DataSource::ArchiveReads::Session) && ok; });
    std::printf("%-28s %6d members, %6.1f MB: one pass %8.2f ms; the player's loads in archive order %8.2f ms = "
                "%.2f x one pass (goal <= 3)", what, count, fs::file_size("data.rar") / 1e6, pass * 1e3,
                loads * 1e3, loads / pass);
    if (count <= beforeUpTo) {
        const double before = bestSeconds(1, [&] { ok = loadInOrder(count, given, DataSource::ArchiveReads::EachFromStart) && ok; });
        std::printf("; before: each from the start %9.2f ms = %.1f x one pass", before * 1e3, before / pass);
    }
    std::printf("%s\n", ok ? "" : "  LOADS FAILED");
    fs::current_path(previous);
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    const int members = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
    std::string path = (std::filesystem::temp_directory_path() / ("pass-bench-" + std::to_string(getpid()) + ".rar")).string();
    std::printf("one pass against the listing (stored members of 16 bytes)\n");
    for (int count : {1000, 4000, 30000}) benchCount(path, count);
    std::remove(path.c_str());
    std::printf("the player's loads against one pass\n");
    for (int count : {1000, members}) {
        benchLoads("stored, not solid", count, true, false, 1000);
        benchLoads("-m5 -mm, encrypted, not solid", count, false, false, 1000);
        benchLoads("-m5 -mm, encrypted, solid", count, false, true, 1000);
    }
    return 0;
}
