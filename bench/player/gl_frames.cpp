/*
 * Times a show and a hand-written renderer by the wall clock, one frame at a time. The show runs
 * through a CaptureSession inside its own folder, while the fixed workload goes through Baseline.
 * Each run times its start-up to the first frame, draws five untimed frames, then takes the median
 * of the timed ones.
 */
#include "bench/player/gl_frames.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "app/demo/demo_app.h"
#include "bench/gl/gl_baseline.h"
#include "bench/gl/gl_workload.h"
#include "bench/timing.h"
#include "platform/d3d/gl/gl_d3d.h"
#include "tools/demo-capture/capture_session.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

ShowFrames measureShowFrames(const std::string& folder, double seconds, int frames,
                             const ArchivePassword& password) {
    ShowFrames result;
    const auto previous = std::filesystem::current_path();
    // The working directory belongs to the whole process. The inner block destroys the session
    // while the show's folder is still current, and only then is the old directory restored.
    std::filesystem::current_path(folder);
    {
        const auto t0 = Clock::now();
        CaptureSession session(640, 480, true);
        session.app().dataSettings.password = password;
        std::string error;
        const bool started = session.start(error) && session.renderAt(session.show().startTime);
        result.startupMs = msSince(t0);
        IDirect3DDevice8* device = session.app().device();
        if (started && device) {
            for (int i = 0; i < 5; ++i) session.renderAt(i * 0.1);  // programs compiled
            // Reset after the warm-up, so the draw count divided by `drawn` covers the timed loop
            // alone.
            glDeviceResetStats(device);
            std::vector<double> times;
            int drawn = 0;
            for (; drawn < frames; ++drawn) {
                const auto t = Clock::now();
                // The times start at 0 and stop one step short of `seconds`: 200 frames over 20 s
                // are 0.1 s apart, the last at 19.9 s. A frame that fails ends the loop untimed
                // and leaves `ok` false.
                if (!session.renderAt(seconds * drawn / frames)) break;
                times.push_back(msSince(t));
            }
            GLDeviceStats stats{};
            glDeviceStats(device, &stats);
            result.ok = drawn == frames;
            result.msPerFrame = median(times);
            for (double t : times) result.meanMsPerFrame += t / double(times.size());
            result.drawsPerFrame = drawn ? double(stats.draws) / drawn : 0;
        }
    }
    std::filesystem::current_path(previous);
    return result;
}

BaselineFrames measureBaselineFrames(int frames) {
    BaselineFrames result;
    const Workload w = makeWorkload();
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    Baseline baseline;
    const auto t0 = Clock::now();
    if (!baseline.open(w)) return result;
    baseline.frame(w, pixels.data());
    result.startupMs = msSince(t0);
    for (int i = 0; i < 5; ++i) baseline.frame(w, pixels.data());
    std::vector<double> full, fixed;
    for (int i = 0; i < frames; ++i) {
        auto t = Clock::now();
        baseline.frame(w, pixels.data());
        full.push_back(msSince(t));
        // The baseline's context is current: the same clear and read-back without draws.
        t = Clock::now();
        // This is the cost that does not grow with the draws, which msFor() keeps apart. With a
        // full frame of 3 ms, 1 ms of it fixed, and 200 draws, 400 draws come to 1 + 2 * 400 / 200
        // = 5 ms.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glReadPixels(0, 0, GLsizei(kWidth), GLsizei(kHeight), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     pixels.data());
        fixed.push_back(msSince(t));
    }
    baseline.close();
    result.ok = true;
    result.draws = kDraws;
    result.msPerFrame = median(full);
    result.fixedMsPerFrame = median(fixed);
    return result;
}

}  // namespace bench
