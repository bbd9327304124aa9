// Testing every member of an archive in one pass against listing it, for archives of many
// small stored members: the pass must grow with the archive as the listing does. For scale,
// the way of looking each member up by name from the start of the archive, which grows with
// the square of the member count, is timed for the smaller archives.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_list.h"
#include "archive/crc32.h"
#include "bench/archive/best_time.h"
#include "archive/extraction.h"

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
        // Cleared in each run, so the count checked below is that of the last run and not a sum
        // over five.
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
    // Walking from the first member for each name, 4000 members take about 8 million header visits
    // (4000 * 4001 / 2). 30000 would take about 450 million, so the largest archive skips this.
    if (count <= 4000) {
        double byName = bestSeconds(1, [&] {
            for (int i = 0; i < count; ++i) {
                unsigned char* data = nullptr;
                std::uint32_t size = 0;
                rarextract::extract(context, memberName(i).c_str(), path.c_str(), nullptr, data, size);
                // The buffer extract hands back belongs to the caller; without this each lookup
                // would leak one.
                std::free(data);
            }
        });
        std::printf("; each by name from the start %9.2f ms (%.1f x the list)", byName * 1e3, byName / list);
    }
    std::printf("\n");
}

}  // namespace

int main() {
    // The process id keeps simultaneous runs from overwriting each other's archive.
    std::string path = (std::filesystem::temp_directory_path() / ("pass-bench-" + std::to_string(getpid()) + ".rar")).string();
    // From 4000 to 30000 members, a pass that grows linearly should take about 7.5 times as long.
    for (int count : {1000, 4000, 30000}) benchCount(path, count);
    std::remove(path.c_str());
    return 0;
}
