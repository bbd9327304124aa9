// demo-capture: renders a show to PNG files exactly as the player draws it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "platform/lua4/script_stop.h"
#include "tools/demo-capture/capture_options.h"
#include "tools/demo-capture/capture_session.h"
#include "tools/demo-capture/wav_writer.h"

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "demo-capture: %s\n", why.c_str());
    return 1;
}

// SIGINT or SIGTERM during the capture: its name, else null.
const char* stopSignal() {
    switch (lua4::scriptStopCause()) {
        case lua4::STOP_SIGINT: return "SIGINT";
        case lua4::STOP_SIGTERM: return "SIGTERM";
        default: return nullptr;
    }
}

// The --reset-at times in order; each one is used once, before the first frame at or after it.
class ResetSchedule {
public:
    explicit ResetSchedule(std::vector<double> times) : times_(std::move(times)) {
        std::sort(times_.begin(), times_.end());
    }
    // Resets the device for every time up to `showTime` not yet used; false when one fails.
    bool before(CaptureSession& session, double showTime) {
        for (; next_ < times_.size() && times_[next_] <= showTime; ++next_) {
            if (!session.resetDevice()) return false;
            std::fprintf(stderr, "demo-capture: device reset before show time %.3f\n", showTime);
        }
        return true;
    }
    // Says so when times after the last frame were never used.
    void reportUnused() const {
        if (next_ < times_.size())
            std::fprintf(stderr, "demo-capture: %zu reset time(s) after the last frame: no reset\n",
                         times_.size() - next_);
    }

private:
    std::vector<double> times_;
    std::size_t next_ = 0;
};

int captureTimes(CaptureSession& session, const CaptureOptions& o, const std::string& dir) {
    ResetSchedule resets(o.resetAt);
    for (std::size_t i = 0; i < o.at.size(); ++i) {
        const double t = o.at[i];
        if (const char* signal = stopSignal()) return fail(std::string("stopped by ") + signal);
        if (!session.canStepTo(t))
            return fail("show time " + timeText(t) + " lies too far from the show's start time " +
                        timeText(session.show().startTime) + " to step to");
        if (!resets.before(session, t)) return fail("the device could not be reset");
        if (!session.renderAt(t))
            return fail("nothing to capture at show time " + std::to_string(t) +
                        ": the show is over");
        const std::string name = atFileName(t);
        if (!session.savePng(dir + "/" + name)) return fail("cannot write " + dir + "/" + name);
        std::fprintf(stderr, "demo-capture: %zu/%zu %s\n", i + 1, o.at.size(), name.c_str());
    }
    resets.reportUnused();
    return 0;
}

// One line rewritten in place on a terminal; elsewhere a line per second of show time.
void progress(unsigned done, unsigned count, double showTime) {
    static const bool terminal = isatty(2);
    if (terminal) {
        std::fprintf(stderr, "\rdemo-capture: frame %u/%u (show time %.3f)%s", done, count,
                     showTime, done == count ? "\n" : "");
    } else if (done == count || done % 30 == 1) {
        std::fprintf(stderr, "demo-capture: frame %u/%u (show time %.3f)\n", done, count,
                     showTime);
    }
}

int captureFrames(CaptureSession& session, const CaptureOptions& o, const std::string& dir) {
    const double from = o.hasFrom ? o.from : session.show().startTime;
    const double to = o.hasTo ? o.to : session.show().endTime;
    if (!std::isfinite(to))
        return fail("the show's end time (setendtime) is " + timeText(to) +
                    ": give --to to say where the capture ends");
    if (to < from)
        return fail(std::string(o.hasTo ? "--to" : "the show's end time") + " " + timeText(to) +
                    " lies before " + (o.hasFrom ? "--from" : "the show's start time") + " " +
                    timeText(from));
    if (!session.canStepTo(from) || !session.canStepTo(to))
        return fail("the span from " + timeText(from) + " to " + timeText(to) +
                    " lies too far from the show's start time to step through");
    const unsigned count = frameCount(from, to, o.fps);
    if (count == 0)
        return fail("the span from " + timeText(from) + " to " + timeText(to) + " at " +
                    timeText(o.fps) + " frames per second has too many frames");
    unsigned rendered = 0;
    ResetSchedule resets(o.resetAt);
    for (unsigned k = 0; k < count; ++k, ++rendered) {
        const double t = from + k / o.fps;
        if (const char* signal = stopSignal()) return fail(std::string("stopped by ") + signal);
        if (!resets.before(session, t)) return fail("the device could not be reset");
        if (!session.renderAt(t)) {
            if (k == 0) return fail("nothing to capture: the show is over at the first time");
            std::fprintf(stderr, "demo-capture: the show ended after %u frames\n", k);
            break;
        }
        const std::string name = frameFileName(k);
        if (!session.savePng(dir + "/" + name)) return fail("cannot write " + dir + "/" + name);
        progress(k + 1, count, t);
    }
    resets.reportUnused();
    const std::vector<std::int16_t> music = session.music(from, rendered / o.fps);
    if (!music.empty()) {
        const auto frames = static_cast<std::uint32_t>(music.size() / 2);
        if (!writeWav(dir + "/music.wav", music.data(), frames, 2, 44100))
            return fail("cannot write " + dir + "/music.wav");
        std::fprintf(stderr, "demo-capture: music.wav, %.3f s\n", music.size() / 2 / 44100.0);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    CaptureOptions options;
    std::string error;
    if (!parseCaptureOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "demo-capture: %s\n%s", error.c_str(), kCaptureUsage);
        return 1;
    }
    if (options.help) {
        std::fputs(kCaptureUsage, stdout);
        return 0;
    }
    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
    if (!std::filesystem::is_directory(options.outDir))
        return fail("cannot create the folder " + options.outDir);

    // No display is needed, and the show's music must not play aloud.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    // Installed before the video system starts, which then leaves these signals alone.
    lua4::stopScriptsOnSignals();
    lua4::setScriptTimeLimit(options.scriptTime);
    CaptureSession session(options.width, options.height, options.overlay);
    if (!session.start(error)) return fail(error);
    return options.at.empty() ? captureFrames(session, options, options.outDir)
                              : captureTimes(session, options, options.outDir);
}
