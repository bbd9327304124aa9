#include "tools/demo-capture/capture_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

const char* const kCaptureUsage =
    "usage: demo-capture --out DIR [--size WxH] [--fps N] [--from S] [--to S] [--at S]...\n"
    "                    [--reset-at S]... [--no-overlay] [--script-time S]\n"
    "Run in a show's folder: plays the show on the OpenGL device without a display and\n"
    "writes what the player shows as PNG files in DIR.\n"
    "  --out DIR     folder for the files (created if missing)\n"
    "  --size WxH    size of the picture, 100x100 to 8192x8192 (default 640x480)\n"
    "  --fps N       frames per second of show time (default 30)\n"
    "  --from S      first show time in seconds (default: the script's start time)\n"
    "  --to S        last show time (default: the script's end time)\n"
    "  --at S        one picture at show time S, as at-S.png; may be repeated; with --at\n"
    "                no frame sequence and no music are written\n"
    "  --reset-at S  a device reset (device objects invalidated, the device reset and its\n"
    "                objects restored, as Alt+Enter does in the player) just before the\n"
    "                first frame at or after show time S; may be repeated\n"
    "  --no-overlay  leave out the development overlay\n"
    "  --script-time S  stop the script when it runs longer than S seconds (default\n"
    "                10; 0: no limit); SIGINT and SIGTERM stop it and the capture too\n"
    "Frames are frame-NNNNNN.png; music.wav holds the music of the captured span when the\n"
    "show loads music. Exit status 0 on success, 1 on failure.\n";

namespace {

bool parseNumber(const char* text, double& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *end == '\0' && std::isfinite(value);
}

bool parseSize(const char* text, unsigned& w, unsigned& h) {
    unsigned long a = 0, b = 0;
    char x = 0, extra = 0;
    if (!text || std::sscanf(text, "%lu%c%lu%c", &a, &x, &b, &extra) != 3 || x != 'x')
        return false;
    // The player's window cannot be made smaller than 100 x 100 (its minimum tracking size).
    if (a < kMinCaptureSide || b < kMinCaptureSide || a > 8192 || b > 8192) return false;
    w = static_cast<unsigned>(a);
    h = static_cast<unsigned>(b);
    return true;
}

}  // namespace

bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& o,
                         std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto needs = [&](const char* what) {
            error = arg + " needs " + what;
            return false;
        };
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return true;
        } else if (arg == "--no-overlay") {
            o.overlay = false;
        } else if (arg == "--out") {
            if (!value || !*value) return needs("a folder");
            o.outDir = value;
            ++i;
        } else if (arg == "--size") {
            if (!parseSize(value, o.width, o.height)) return needs("a size WxH from 100x100, e.g. 640x480");
            ++i;
        } else if (arg == "--fps") {
            if (!parseNumber(value, o.fps) || o.fps <= 0 || o.fps > 1000)
                return needs("a rate above 0, at most 1000");
            ++i;
        } else if (arg == "--script-time") {
            if (!parseNumber(value, o.scriptTime) || o.scriptTime < 0)
                return needs("seconds, 0 or more");
            ++i;
        } else if (arg == "--from" || arg == "--to" || arg == "--at" || arg == "--reset-at") {
            double t = 0;
            if (!parseNumber(value, t)) return needs("a show time in seconds");
            if (arg == "--from") o.from = t, o.hasFrom = true;
            if (arg == "--to") o.to = t, o.hasTo = true;
            if (arg == "--at") o.at.push_back(t);
            if (arg == "--reset-at") o.resetAt.push_back(t);
            ++i;
        } else {
            error = "unknown argument " + arg;
            return false;
        }
    }
    if (o.outDir.empty()) {
        error = "--out DIR is required";
        return false;
    }
    return true;
}

std::string frameFileName(unsigned index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", index);
    return name;
}

std::string atFileName(double showTime) {
    char name[64];
    std::snprintf(name, sizeof name, "at-%.3f.png", showTime);
    return name;
}

unsigned frameCount(double from, double to, double fps) {
    // A small tolerance so that a span of exactly n frame steps keeps its last frame.
    const double steps = std::floor((to - from) * fps + 1e-6);
    // Also false for NaN: no span to step through.
    if (!(steps >= 0 && steps < static_cast<double>(std::numeric_limits<unsigned>::max())))
        return 0;
    return static_cast<unsigned>(steps) + 1;
}
