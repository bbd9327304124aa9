// Throughput of the archive module against zlib, measured in the same run:
//   CRC-32 over 64 MiB against zlib's crc32 (also the table-only paths, for scale);
//   the block decipher against its plain one-block form, the key setup against the plain
//   stepping loop;
//   extraction of the largest compressed members of the test archives (read, decode, CRC
//   check) against zlib's uncompress of the same bytes compressed at level 9.
// Each figure is the best of several runs; ratios above 1 mean faster than zlib.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "archive/crc32.h"
#include "bench/archive/best_time.h"
#include "archive/crypt20.h"
#include "archive/extraction.h"

namespace {


volatile std::uint32_t gSink;

void benchCrc() {
    std::vector<unsigned char> data(64u << 20);
    std::mt19937 rng(1);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    double mb = data.size() / 1e6;
    double zlibS = bestSeconds(5, [&] { gSink = ::crc32(0, data.data(), static_cast<uInt>(data.size())); });
    double oursS = bestSeconds(5, [&] { gSink = rarextract::crc32(0xFFFFFFFFu, data.data(), data.size()); });
    double sliceS = bestSeconds(5, [&] { gSink = rarextract::crc32Slicing(0xFFFFFFFFu, data.data(), data.size()); });
    double byteS = bestSeconds(2, [&] { gSink = rarextract::crc32Bytewise(0xFFFFFFFFu, data.data(), data.size()); });
    if (~rarextract::crc32(0xFFFFFFFFu, data.data(), data.size()) != ::crc32(0, data.data(), static_cast<uInt>(data.size())))
        std::printf("CRC MISMATCH\n");
    std::printf("crc32 64 MiB: zlib %.0f MB/s; ours %.0f MB/s (ratio %.2f); 16-byte slicing alone %.0f MB/s (ratio %.2f); "
                "per byte %.0f MB/s (ratio %.2f)\n",
                mb / zlibS, mb / oursS, zlibS / oursS, mb / sliceS, zlibS / sliceS, mb / byteS, zlibS / byteS);
}

// The block decipher alone: the plain one block at a time against decipherBlocks (four
// interleaved blocks, or sixteen where the processor has AVX-512 byte permutes).
void benchDecipher() {
    std::vector<unsigned char> data(8u << 20);
    std::mt19937 rng(2);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    rarextract::buildCrcTable();
    double mb = data.size() / 1e6;
    rarextract::CipherState cipher;
    double plainS = bestSeconds(3, [&] {
        rarextract::deriveKeys(cipher, "bench password", 20);
        for (std::size_t i = 0; i < data.size(); i += 16) rarextract::decipherBlock(cipher, data.data() + i);
    });
    double blocksS = bestSeconds(3, [&] {
        rarextract::deriveKeys(cipher, "bench password", 20);
        rarextract::decipherBlocks(cipher, data.data(), data.size() / 16);
    });
    rarextract::wipeCipher(cipher);
    std::printf("decipher 8 MiB: one block at a time %.0f MB/s; decipherBlocks %.0f MB/s (ratio %.2f)\n",
                mb / plainS, mb / blocksS, plainS / blocksS);
}

// The key setup's substitution table the plain way (step until the two CRC bytes meet), as
// the baseline of the key setup's figure.
void plainKeyTable(const char* password, const std::uint8_t (&initial)[256], std::uint8_t (&table)[256]) {
    std::uint8_t buffer[256] = {};
    std::size_t n = std::strlen(password);
    std::memcpy(buffer, password, n);
    std::memcpy(table, initial, sizeof table);
    for (unsigned j = 0; j < 256; ++j) {
        for (std::size_t i = 0; i < n; i += 2) {
            unsigned x = rarextract::crcTable[(buffer[i] - j) & 0xFF] & 0xFF;
            unsigned y = rarextract::crcTable[(buffer[i + 1] + j) & 0xFF] & 0xFF;
            for (unsigned m = 1; x != y; x = (x + 1) & 0xFF, ++m) std::swap(table[x], table[(x + i + m) & 0xFF]);
        }
    }
}

void benchKeySetup() {
    const char* password = "corpus pass";
    rarextract::buildCrcTable();
    rarextract::CipherState cipher;
    rarextract::deriveKeys(cipher, "", 20);  // no characters, no swaps: the initial table
    std::uint8_t initial[256], plain[256];
    std::memcpy(initial, cipher.table, sizeof initial);
    const int n = 200;
    double plainS = bestSeconds(5, [&] {
        for (int i = 0; i < n; ++i) plainKeyTable(password, initial, plain);
    });
    double oursS = bestSeconds(5, [&] {
        for (int i = 0; i < n; ++i) rarextract::deriveKeys(cipher, password, 20);
    });
    if (std::memcmp(plain, cipher.table, sizeof plain) != 0) std::printf("KEY TABLE MISMATCH\n");
    rarextract::wipeCipher(cipher);
    std::printf("key setup, 11 characters: plain %.0f us, deriveKeys %.0f us (ratio %.2f)\n", plainS / n * 1e6,
                oursS / n * 1e6, plainS / oursS);
}

struct Member {
    const char* archive;
    const char* name;
    const char* password;
};

bool benchMember(const Member& m, double& oursTotal, double& zlibTotal, double& bytesTotal) {
    std::string path = std::string(DEMO_SHARED_DIR) + "/test-data/rar/" + m.archive;
    unsigned char* data = nullptr;
    std::uint32_t size = 0;
    // One context for every run, as the player's data access keeps one.
    static rarextract::ExtractionContext context;
    if (rarextract::extract(context, m.name, path.c_str(), m.password, data, size) != rarextract::ExtractReason::Ok) {
        std::printf("%-40s could not be extracted\n", m.name);
        return false;
    }
    std::vector<unsigned char> plain(data, data + size);
    std::free(data);
    uLongf packedSize = compressBound(size);
    std::vector<unsigned char> packed(packedSize), out(size);
    compress2(packed.data(), &packedSize, plain.data(), size, 9);

    const int reps = std::max(3, static_cast<int>(8000000 / std::max<std::uint32_t>(size, 1)));
    double ours = bestSeconds(reps, [&] {
        unsigned char* d = nullptr;
        std::uint32_t n = 0;
        rarextract::extract(context, m.name, path.c_str(), m.password, d, n);
        std::free(d);
    });
    double theirs = bestSeconds(reps, [&] {
        uLongf n = size;
        uncompress(out.data(), &n, packed.data(), packedSize);
    });
    double mb = size / 1e6;
    std::printf("%-34s %8u bytes: extract %6.1f MB/s, zlib inflate %6.1f MB/s, ratio %.2f\n",
                (std::string(m.archive) + ":" + m.name).c_str(), size, mb / ours, mb / theirs, theirs / ours);
    oursTotal += ours;
    zlibTotal += theirs;
    bytesTotal += size;
    return true;
}

void benchDecompression() {
    const Member members[] = {
        {"generated/corpus-lz.rar", "text.txt", nullptr},
        {"generated/corpus-lz.rar", "records.bin", nullptr},
        {"generated/corpus-audio.rar", "tone.pcm", nullptr},
        {"generated/corpus-enc.rar", "text.txt", "corpus pass"},
        {"junrar/audio__BoatModernEnglish-audio-text-unpack20.rar", "BoatModernEnglish.wav", nullptr},
        {"sharpcompress/Rar2.rar", "exe\\test.exe", nullptr},
        {"sharpcompress/Rar2.rar", "jpg\\test.jpg", nullptr},
        {"zxtune/test_v2.rar", "p5.bin", nullptr},
    };
    double ours = 0, theirs = 0, bytes = 0;
    for (const auto& m : members) benchMember(m, ours, theirs, bytes);
    std::printf("all members, time-weighted: extract %.1f MB/s, zlib inflate %.1f MB/s, ratio %.2f\n",
                bytes / 1e6 / ours, bytes / 1e6 / theirs, theirs / ours);
}

}  // namespace

int main() {
    benchCrc();
    benchDecipher();
    benchKeySetup();
    benchDecompression();
    return 0;
}
