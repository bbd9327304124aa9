// demo-capture: renders a show to PNG files or a video exactly as the player draws it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/lua4/script_stop.h"
#include "tools/demo-capture/capture_options.h"
#include "tools/demo-capture/capture_sequence.h"
#include "tools/demo-capture/capture_session.h"
#include "tools/demo-capture/reset_schedule.h"

namespace {

// The result is the exit code, so callers can report and leave in one statement.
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

// Two --at times that would write the same file: the reason, else "".
std::string sameFileNames(const std::vector<double>& times) {
    // Compares each name with the earlier ones, so the message gives the clashing times in the
    // order they were asked for.
    for (std::size_t i = 0; i < times.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (atFileName(times[i]) == atFileName(times[j]))
                return "--at " + timeText(times[j]) + " and --at " + timeText(times[i]) +
                       " would both be written as " + atFileName(times[i]);
    return "";
}

// Takes the times in the order given. A time outside the show is skipped and the rest are still
// captured, but the exit code is then 1; other failures end the run at once and leave the pictures
// already written.
int captureTimes(CaptureSession& session, const CaptureOptions& o, const std::string& dir) {
    const std::string clash = sameFileNames(o.at);
    if (!clash.empty()) return fail(clash);
    // Sorted, and moves only forward: with a reset at 3 and pictures at 5 and then 2, the reset
    // comes before the picture at 5 and is not repeated for 2.
    ResetSchedule resets(o.resetAt);
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < o.at.size(); ++i) {
        const double t = o.at[i];
        const ShowState& show = session.show();
        if (const char* signal = stopSignal()) return fail(std::string("stopped by ") + signal);
        // Checked ahead of renderAt(), which returns false both for an unreachable time and for a
        // show that is over; past this point its false can only mean the latter.
        if (!session.canStepTo(t))
            return fail("show time " + timeText(t) + " lies too far from the show's start time " +
                        timeText(show.startTime) + " to step to");
        // Comes before the test against the show's limits, so a skipped time still uses up the
        // resets due by then.
        if (!resets.before(session, t)) return fail("the device could not be reset");
        std::string outside;
        if (t < show.startTime)
            outside = "lies before the show's start time " + timeText(show.startTime);
        else if (!session.renderAt(t))
            outside = "lies past the show's end time " + timeText(show.endTime);
        if (!outside.empty()) {
            std::fprintf(stderr, "demo-capture: show time %s %s: skipped\n", timeText(t).c_str(),
                         outside.c_str());
            ++skipped;
            continue;
        }
        const std::string name = atFileName(t);
        if (!session.savePng(dir + "/" + name)) return fail("cannot write " + dir + "/" + name);
        // Counts positions in the list, skipped times included, so the numbers may have gaps.
        std::fprintf(stderr, "demo-capture: %zu/%zu %s\n", i + 1, o.at.size(), name.c_str());
    }
    resets.reportUnused();
    if (skipped > 0)
        return fail(std::to_string(skipped) + " of " + std::to_string(o.at.size()) +
                    " --at time(s) outside the show: no picture for them");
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
    if (!options.outDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.outDir, ec);
        if (!std::filesystem::is_directory(options.outDir))
            return fail("cannot create the folder " + options.outDir);
    }

    // No display is needed, and the show's music must not play aloud.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    // Past a file size limit a write fails (and the output is finished or removed) instead
    // of the process being killed with the file half written.
    std::signal(SIGXFSZ, SIG_IGN);
    // Installed before the video system starts, which then leaves these signals alone.
    lua4::stopScriptsOnSignals();
    lua4::setScriptTimeLimit(options.scriptTime);
    CaptureSession session(options.width, options.height, options.overlay, options.fps, options.stretch);
    if (!session.start(error)) return fail(error);
    if (!options.at.empty()) return captureTimes(session, options, options.outDir);
    return captureSequence(session, options, stopSignal);
}
