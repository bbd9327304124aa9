// The archive writer against zlib, in one run, on two corpora:
//   the mixed corpus: text, binary records, 16-bit audio, a recorded WAV, the example show's
//   images, random bytes and many small files, generated or taken from the test archives;
//   real files: licence and copyright texts, PNG images and shared libraries from the
//   system, the recorded WAV and a 16-bit stereo WAV of the example show's music.
// Prints these ratios:
//   size:        on the mixed corpus, our archive at -m5 -mm and at -m5 against the zlib
//                level 9 streams of the same files (goals: at most 0.95 and 0.92), and -m3
//                against zlib level 6 (goal: at most 1);
//   compression: our -m3 throughput against zlib level 6 (goal: at least 1);
//   decompression: the reader's pass over the -m3 archive against zlib's inflate of the
//                level 6 streams;
//   real files:  -m5 -mm against zstd -19 of each file (goal: at most 0.95), and the solid
//                archive against zstd -19, xz -6 and gzip -9 of all files in one stream.
// Each time is the best of three runs.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/extraction.h"
#include "archive/writer/archive_writer.h"
#include "bench/writer/real_corpus.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Calls f three times and keeps the shortest time, the one least disturbed by other work on the
// machine. What f does must therefore be repeatable.
template <typename F>
double bestSeconds(F&& f) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

Bytes member(const std::string& archive, const char* name, const char* password = nullptr) {
    rarextract::ExtractionContext context;
    unsigned char* data = nullptr;
    std::uint32_t size = 0;
    std::string path = std::string(DEMO_SHARED_DIR) + "/test-data/rar/" + archive;
    if (rarextract::extract(context, name, path.c_str(), password, data, size) != rarextract::ExtractReason::Ok) {
        std::fprintf(stderr, "writer_bench: cannot read %s from %s\n", name, path.c_str());
        std::exit(1);
    }
    // The bytes are copied out so that the buffer extract handed over can be freed here. A member
    // that cannot be read ends the program, as an incomplete corpus would change every ratio.
    Bytes out(data, data + size);
    std::free(data);
    return out;
}

Bytes fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& p, const Bytes& b) {
    // Corpus names such as "images/..." and "many/..." need their subdirectory before the file can
    // be opened.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The corpus, written under `dir`; returns every file's bytes.
std::vector<Bytes> makeCorpus(const fs::path& dir) {
    // text.txt has to stay first: the small files below are cut from files[0].
    std::vector<std::pair<std::string, Bytes>> files = {
        {"text.txt", member("generated/corpus-lz.rar", "text.txt")},
        {"records.bin", member("generated/corpus-lz.rar", "records.bin")},
        {"tone.pcm", member("generated/corpus-audio.rar", "tone.pcm")},
        {"speech.wav", member("junrar/audio__BoatModernEnglish-regular-unpack20.rar", "BoatModernEnglish.wav")},
        {"test.exe", member("sharpcompress/Rar2.rar", "exe\\test.exe")},
    };
    for (const auto& e : fs::directory_iterator(EXAMPLE_DATA_DIR))
        if (e.path().extension() == ".png") files.push_back({"images/" + e.path().filename().string(), fileBytes(e.path())});
    Bytes noise(200000);
    std::uint32_t x = 12345;
    // The fixed seed gives the same bytes on every run. The product wraps at 32 bits, and the top
    // byte is taken because the low bits of such a generator repeat after short periods.
    for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    files.push_back({"random.bin", noise});
    // A copy, not a reference, because the push_back calls in the loop may reallocate the vector
    // that holds the original.
    const Bytes text = files[0].second;
    for (int i = 0; i < 200; ++i) {
        // Keeping the start 2000 bytes short of the end leaves room for the longest slice, 100 +
        // 199 * 7 = 1493 bytes. The text must be longer than 2000 bytes for the remainder to work.
        std::size_t from = (i * 7919u) % (text.size() - 2000);
        files.push_back({"many/f" + std::to_string(i) + ".txt", Bytes(text.begin() + from, text.begin() + from + 100 + i * 7)});
    }
    std::vector<Bytes> out;
    for (auto& [name, bytes] : files) {
        // Written to disk before the bytes are moved into the result, which leaves the entry
        // empty.
        put(dir / name, bytes);
        out.push_back(std::move(bytes));
    }
    return out;
}

std::size_t writeOurs(const fs::path& in, const fs::path& archive, const rarwriter::PackOptions& pack) {
    std::vector<rarwriter::InputFile> files;
    std::string error;
    // Removing the previous archive makes each timed repetition start from the same state.
    fs::remove(archive);
    rarwriter::WriteOptions options;
    options.pack = pack;
    if (!rarwriter::collectInputs({in.string()}, files, error) ||
        !rarwriter::writeArchive(archive.string(), files, options, error)) {
        std::fprintf(stderr, "writer_bench: %s\n", error.c_str());
        std::exit(1);
    }
    return fs::file_size(archive);
}

// Compresses each file into a stream of its own, so nothing is shared between files.
std::vector<Bytes> zlibStreams(const std::vector<Bytes>& files, int level) {
    std::vector<Bytes> out;
    for (const Bytes& f : files) {
        // compressBound gives the worst-case size, so the output always has room. n goes in as the
        // capacity and comes back as the stream's length, to which the buffer is then cut so that
        // totalSize counts only compressed bytes.
        uLongf n = compressBound(static_cast<uLong>(f.size()));
        Bytes z(n);
        compress2(z.data(), &n, f.data(), static_cast<uLong>(f.size()), level);
        z.resize(n);
        out.push_back(std::move(z));
    }
    return out;
}

std::size_t totalSize(const std::vector<Bytes>& v) {
    std::size_t t = 0;
    for (const Bytes& b : v) t += b.size();
    return t;
}

// The real files, each alone (zstd -19 per file against the non-solid archive) and as one
// stream (the files one after the other, against the solid archive).
void benchRealFiles(const fs::path& dir) {
    std::vector<bench::NamedFile> real = bench::realFiles(
        EXAMPLE_DATA_DIR, member("junrar/audio__BoatModernEnglish-regular-unpack20.rar", "BoatModernEnglish.wav"),
        3u << 20, 1u << 20);
    Bytes all;
    std::size_t zstdEach = 0;
    for (const auto& [name, bytes] : real) {
        put(dir / "in" / name, bytes);
        all.insert(all.end(), bytes.begin(), bytes.end());
        zstdEach += bench::commandOutputSize("zstd -19 -q -c --", dir / "in" / name);
    }
    put(dir / "all.bin", all);
    std::printf("real files: %zu files, %.2f MB\n", real.size(), all.size() / 1e6);
    std::size_t ours = writeOurs(dir / "in", dir / "real.rar", {5, false, true});
    std::size_t solid = writeOurs(dir / "in", dir / "real-solid.rar", {5, true, true});
    std::size_t zstdAll = bench::commandOutputSize("zstd -19 -q -c --", dir / "all.bin");
    std::size_t xzAll = bench::commandOutputSize("xz -6 -c --", dir / "all.bin");
    std::size_t gzipAll = bench::commandOutputSize("gzip -9 -c --", dir / "all.bin");
    if (!zstdEach || !zstdAll || !xzAll || !gzipAll) {
        std::printf("real files: zstd, xz or gzip did not run (scripts/install-deps.sh installs them)\n");
        return;
    }
    std::printf("real files, each alone: zstd -19 %zu, ours -m5 -mm %zu; ratio %.3f (goal <= 0.95)\n", zstdEach, ours,
                static_cast<double>(ours) / zstdEach);
    std::printf("real files, one stream: ours -m5 -s -mm %zu; zstd -19 %zu (ratio %.3f), xz -6 %zu (%.3f), "
                "gzip -9 %zu (%.3f)\n",
                solid, zstdAll, static_cast<double>(solid) / zstdAll, xzAll, static_cast<double>(solid) / xzAll,
                gzipAll, static_cast<double>(solid) / gzipAll);
}

}  // namespace

int main() {
    fs::path dir = fs::temp_directory_path() / ("writer-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::vector<Bytes> files = makeCorpus(dir / "in");
    const double mb = totalSize(files) / 1e6;
    std::printf("corpus: %zu files, %.2f MB\n", files.size(), mb);

    // Size.
    std::size_t zlib9 = totalSize(zlibStreams(files, 9));
    std::size_t best = writeOurs(dir / "in", dir / "best.rar", {5, false, true});
    std::size_t bestSolid = writeOurs(dir / "in", dir / "solid.rar", {5, true, true});
    std::size_t m5 = writeOurs(dir / "in", dir / "m5.rar", {5, false, false});
    std::printf("size: zlib -9 %zu, ours -m5 -mm %zu (-m5 -s -mm %zu, -m5 %zu)\n", zlib9, best, bestSolid, m5);
    std::printf("size ratio (-m5 -mm / zlib -9): %.3f (goal <= 0.95)\n", static_cast<double>(best) / zlib9);
    std::printf("size ratio (-m5 / zlib -9): %.3f (goal <= 0.92)\n", static_cast<double>(m5) / zlib9);

    // Compression speed.
    double zlib6 = bestSeconds([&] { zlibStreams(files, 6); });
    std::size_t m3 = 0;
    double ours = bestSeconds([&] { m3 = writeOurs(dir / "in", dir / "m3.rar", {3, false, false}); });
    std::printf("compression: zlib -6 %.1f MB/s, ours -m3 %.1f MB/s (%zu bytes)\n", mb / zlib6, mb / ours, m3);
    std::printf("compression speed ratio (ours -m3 / zlib -6): %.2f (goal >= 1)\n", zlib6 / ours);
    std::size_t zlib6Size = totalSize(zlibStreams(files, 6));
    std::printf("size ratio (-m3 / zlib -6): %.3f (goal <= 1)\n", static_cast<double>(m3) / zlib6Size);

    // Decompression speed.
    std::vector<Bytes> z6 = zlibStreams(files, 6);
    double inflate = bestSeconds([&] {
        for (std::size_t i = 0; i < files.size(); ++i) {
            Bytes out(files[i].size());
            uLongf n = static_cast<uLongf>(out.size());
            uncompress(out.data(), &n, z6[i].data(), static_cast<uLong>(z6[i].size()));
        }
    });
    int bad = 0;
    rarextract::ExtractionContext context;
    std::string archive = (dir / "m3.rar").string();
    double reader = bestSeconds([&] {
        rarextract::extractEach(context, archive.c_str(), nullptr, [&](const rarextract::BlockHeader&, rarextract::ExtractReason r) {
            bad += r != rarextract::ExtractReason::Ok;
        });
    });
    std::printf("decompression: zlib inflate %.1f MB/s, our reader %.1f MB/s%s\n", mb / inflate, mb / reader,
                bad ? " (MEMBERS FAILED)" : "");
    std::printf("decompression speed ratio (reader / inflate): %.2f\n", inflate / reader);
    benchRealFiles(dir / "real");
    fs::remove_all(dir);
    return bad ? 1 : 0;
}
