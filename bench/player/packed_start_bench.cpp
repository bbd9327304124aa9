// Start to the first frame of a show that loads 100 textures of about 222 KB each, from
// its data/ folder against the same show packed as a release is (data.rar: solid, -m5 -mm,
// encrypted, members in the order the script loads them), measured in this run:
//   1. on the null device through the show runner (start, script, first frame): the
//      folder, the archive read through the show's data source, and the archive read as
//      the player read it before (each member a scan from the archive's start);
//   2. on the OpenGL device through demo-capture's session (player created, script run,
//      first frame drawn and read back): the folder and the archive.
// Usage: packed_start_bench [RUNS]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "app/runner/show_runner.h"
#include "archive/extraction.h"
#include "archive/writer/archive_writer.h"
#include "bench/player/gl_frames.h"
#include "bench/timing.h"
#include "platform/d3d/null/null_d3d.h"
#include "resources/data/data_access.h"
#include "tools/demo-capture/png_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTextures = 100;
constexpr unsigned kSide = 272;  // RGB noise: 272 x 272 x 3 bytes, about 222 KB as a PNG
constexpr const char* kPassword = "bench password";

std::string textureName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "t%03d.png", i);
    return name;
}

// data/script.lua and its textures in `folder`, with demo.ini for development mode.
void writeShow(const fs::path& folder) {
    fs::create_directories(folder / "data");
    std::mt19937 random(5);
    std::vector<std::uint32_t> pixels(kSide * kSide);
    std::ofstream script(folder / "data/script.lua");
    script << "setendtime(10)\n";
    for (int i = 0; i < kTextures; ++i) {
        for (auto& p : pixels) p = random();
        writePng(pixels.data(), kSide, kSide, (folder / "data" / textureName(i)).string());
        script << "loadtexture('" << textureName(i) << "')\n";
    }
    script << "l = layer(0, 't000.png', 2, 1, 1)\nstart(0, l)\n";
    std::ofstream(folder / "demo.ini") << "packed 0\nsetup 0\nzb24bit 0\n";
}

// The same show as a release: data.rar only, members in load order, demo.ini packed 1.
bool packShow(const fs::path& from, const fs::path& folder) {
    fs::create_directories(folder);
    std::vector<rarwriter::InputFile> files = {{(from / "data/script.lua").string(), "script.lua"}};
    for (int i = 0; i < kTextures; ++i) files.push_back({(from / "data" / textureName(i)).string(), textureName(i)});
    rarwriter::WriteOptions options;
    options.pack.method = 5;
    options.pack.solid = true;
    options.pack.multimedia = true;
    options.password = kPassword;
    std::string error;
    if (!rarwriter::writeArchive((folder / "data.rar").string(), files, options, error)) {
        std::fprintf(stderr, "packed_start_bench: %s\n", error.c_str());
        return false;
    }
    std::ofstream(folder / "demo.ini") << "packed 1\nsetup 0\nzb24bit 0\n";
    return true;
}

// Milliseconds from the runner's start to the end of the first frame on the null device,
// the show reading through `source`; negative when the script did not run.
double nullFirstFrame(const fs::path& folder, DataSource source) {
    const auto previous = fs::current_path();
    fs::current_path(folder);
    IDirect3D8* d3d = createNullDirect3D8();
    IDirect3DDevice8* device = d3d ? createNullWindowedDevice(d3d) : nullptr;
    double ms = -1;
    if (device) {
        const auto t0 = Clock::now();
        ShowRunner runner;
        runner.open(device, ShowRunnerOptions{});
        runner.data() = std::move(source);  // in place of the folder the default settings open
        const bool ran = runner.loadScript();
        if (runner.beginFrame(0.0f)) runner.endFrame();
        if (ran) ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        runner.close();
        device->Release();
    }
    if (d3d) d3d->Release();
    fs::current_path(previous);
    return ms;
}

double medianOf(int runs, const std::function<double()>& once) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(once());
    for (double t : times)
        if (t < 0) return -1;
    return bench::median(times);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path root = fs::temp_directory_path() / ("packed-start-bench-" + std::to_string(getpid()));
    const fs::path folder = root / "folder", packed = root / "packed";
    writeShow(folder);
    if (!packShow(folder, packed)) return 1;
    const ArchivePassword password(kPassword);
    std::uint64_t textureBytes = 0;
    for (int i = 0; i < kTextures; ++i) textureBytes += fs::file_size(folder / "data" / textureName(i));
    std::printf("%d textures of %.0f KB on average, data.rar %.1f MB (solid, -m5 -mm, encrypted, load order)\n",
                kTextures, textureBytes / 1024.0 / kTextures, fs::file_size(packed / "data.rar") / 1e6);

    // The baseline of the archive's own cost: every member decoded, deciphered and checked
    // in one pass.
    const double pass = medianOf(runs, [&] {
        const auto previous = fs::current_path();
        fs::current_path(packed);
        rarextract::ExtractionContext context;
        const auto t0 = Clock::now();
        rarextract::extractEach(context, DataSource::kArchiveFile, kPassword,
                                [](const rarextract::BlockHeader&, rarextract::ExtractReason) {});
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        fs::current_path(previous);
        return ms;
    });
    std::printf("one pass over data.rar (every member decoded, deciphered, checked): %.1f ms\n", pass);

    using Kind = DataSource::Kind;
    // In turns, so that both see the same load of the machine.
    std::vector<double> folderTimes, archiveTimes;
    for (int i = 0; i < runs; ++i) {
        folderTimes.push_back(nullFirstFrame(folder, DataSource(Kind::Folder)));
        archiveTimes.push_back(nullFirstFrame(packed, DataSource(Kind::Archive, password)));
    }
    const double fromFolder = bench::median(folderTimes), fromArchive = bench::median(archiveTimes);
    const double before = medianOf(1, [&] {
        return nullFirstFrame(packed, DataSource(Kind::Archive, password, DataSource::ArchiveReads::EachFromStart));
    });
    std::printf("null device, start to first frame (median of %d): data/ %.1f ms; data.rar %.1f ms = %.2f x data/ "
                "(goal <= 1.2); before, each member from the archive's start: %.1f ms = %.2f x data/\n",
                runs, fromFolder, fromArchive, fromArchive / fromFolder, before, before / fromFolder);

    std::vector<double> glFolder, glArchive;
    for (int i = 0; i < runs; ++i) {
        glFolder.push_back(bench::measureShowFrames(folder.string(), 1, 1).startupMs);
        glArchive.push_back(bench::measureShowFrames(packed.string(), 1, 1, password).startupMs);
    }
    const double a = bench::median(glFolder), b = bench::median(glArchive);
    std::printf("OpenGL device, start to first frame read back (median of %d): data/ %.1f ms; data.rar %.1f ms = "
                "%.2f x data/ (goal <= 1.2)\n", runs, a, b, b / a);
    fs::remove_all(root);
    return 0;
}
