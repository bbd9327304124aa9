/*
 * Measures how the length of a show's music affects the time and memory needed to reach the first
 * frame. It synthesizes a short and a long Ogg file, puts each into its own temporary copy of the
 * show, and starts the two copies in turn, keeping medians. The temporary names carry the process
 * id, so two benchmark processes running at once do not share folders. The folders are removed
 * once the rounds end.
 */
#include "bench/player/music_start.h"

#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/timing.h"
#include "tools/demo-capture/capture_session.h"

namespace bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A stereo 44100 Hz Vorbis file of a slowly changing chord, written a second at a time.
bool writeOgg(const fs::path& path, double seconds) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    double quality = 0.0;  // the encoder's quickest setting: the file only needs a length
    // Must come before the first write, because libsndfile sets up the Vorbis encoder then and the
    // quality can no longer change.
    sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    std::vector<float> second(2 * 44100);
    bool ok = true;
    const long total = std::lround(seconds * 44100);
    for (long at = 0; ok && at < total; at += 44100) {
        // The last block may be shorter: 2.5 s is 110250 frames, written as 44100, 44100 and
        // 22050.
        const long n = std::min(44100L, total - at);
        for (long i = 0; i < n; ++i) {
            // Taken from the position in the whole file, not in the block, so the wave runs on
            // without a jump from one block to the next.
            const double t = double(at + i) / 44100;
            // The phase grows with t squared, so the pitch rises by 0.2 Hz each second: 220 Hz at
            // the start, 222 Hz after 10 s.
            const float v = float(0.2 * std::sin(6.2831853 * (220 + t / 10) * t));
            second[2 * i] = v;
            second[2 * i + 1] = -v;
        }
        // Counts are in frames, one sample per channel, not in floats. A short write ends the loop
        // and makes the function return false.
        ok = sf_writef_float(f, second.data(), n) == n;
    }
    sf_close(f);
    return ok;
}

double residentMb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    // The second field of statm is the resident size in pages: 25600 pages of 4096 bytes give 100
    // MB. If the file cannot be read the result is 0.
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A copy of the example show with `music` as its data/music.ogg.
fs::path showWith(const std::string& exampleShow, const fs::path& music, const std::string& name) {
    const fs::path dir = fs::temp_directory_path() /
                         ("player-bench-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::copy(exampleShow, dir, fs::copy_options::recursive);
    // The copied show can already hold a music.ogg, and without overwrite_existing copy_file would
    // report an error instead of replacing it.
    fs::copy_file(music, dir / "data/music.ogg", fs::copy_options::overwrite_existing);
    return dir;
}

// Fills `ms` and `rssMb` even when the start fails, so the return value decides whether they mean
// anything.
bool startOnce(const fs::path& folder, double& ms, double& rssMb) {
    const auto previous = fs::current_path();
    fs::current_path(folder);
    bool ok = false;
    {
        const auto t0 = Clock::now();
        CaptureSession session(640, 480, true);
        std::string error;
        ok = session.start(error) && session.renderAt(session.show().startTime);
        ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // Read while the session is still alive, so its loaded music counts, and after `ms` is
        // taken, so reading /proc is not timed. The figure is for the whole process, not the
        // session alone.
        rssMb = residentMb();
    }
    fs::current_path(previous);
    return ok;
}

}  // namespace

MusicStart measureMusicStart(const std::string& exampleShow, double shortSeconds,
                             double longSeconds, int rounds) {
    MusicStart result;
    const fs::path work = fs::temp_directory_path() / ("player-bench-music-" + std::to_string(getpid()));
    fs::create_directories(work);
    const fs::path shortOgg = work / "short.ogg", longOgg = work / "long.ogg";
    if (writeOgg(shortOgg, shortSeconds) && writeOgg(longOgg, longSeconds)) {
        const fs::path shortShow = showWith(exampleShow, shortOgg, "short");
        const fs::path longShow = showWith(exampleShow, longOgg, "long");
        std::vector<double> shortMs, longMs, shortRss, longRss;
        result.ok = true;
        double ms = 0, rss = 0;
        startOnce(shortShow, ms, rss);  // libraries and driver loaded before anything counts
        // Short and long alternate so that a drift in the machine's speed affects both medians
        // alike. The first failed start clears `ok` and ends the rounds.
        for (int i = 0; i < rounds && result.ok; ++i) {
            result.ok = startOnce(shortShow, ms, rss);
            shortMs.push_back(ms);
            shortRss.push_back(rss);
            result.ok = result.ok && startOnce(longShow, ms, rss);
            longMs.push_back(ms);
            longRss.push_back(rss);
        }
        result.shortMs = median(shortMs);
        result.longMs = median(longMs);
        result.shortRssMb = median(shortRss);
        result.longRssMb = median(longRss);
        fs::remove_all(shortShow);
        fs::remove_all(longShow);
    }
    fs::remove_all(work);
    return result;
}

}  // namespace bench
