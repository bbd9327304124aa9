/*
 * Turns demo-capture's command line into a CaptureOptions, and holds the rules for frame counts,
 * file names and video containers that go with it. The parser walks the arguments once, checking
 * each value by itself, and leaves the rules that involve several options to a final check, so
 * options may come in any order. Errors come back as one line of text for the caller to print;
 * nothing here prints or touches a file. The container is derived from the video's file extension
 * whenever it is needed and is not stored in the options.
 */
#include "tools/demo-capture/capture_options.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// The header's extern declaration gives this constant external linkage; without that include a
// const at this level would be private to the file.
const char* const kCaptureUsage =
    "usage: demo-capture --out DIR [--size WxH] [--stretch] [--fps N] [--from S] [--to S]\n"
    "                    [--at S]... [--reset-at S]... [--no-overlay] [--script-time S]\n"
    "       demo-capture --video FILE [--crf N | --bitrate RATE] [--out DIR] [--size WxH]\n"
    "                    [--stretch] [--fps N] [--from S] [--to S] [--reset-at S]...\n"
    "                    [--no-overlay]\n"
    "Run in a show's folder: plays the show on the OpenGL device without a display and\n"
    "writes what the player shows as PNG files in DIR.\n"
    "  --out DIR     folder for the files (created if missing)\n"
    "  --size WxH    size of the picture, 100x100 to 8192x8192 (default 640x480); another\n"
    "                aspect than the show's 4:3 gets black bars, the show's aspect kept\n"
    "  --stretch     stretch the show over a --size of another aspect instead\n"
    "  --fps N       frames per second of show time (default 30)\n"
    "  --from S      first show time in seconds (default: the script's start time)\n"
    "  --to S        last show time (default: the script's end time), included in a PNG\n"
    "                sequence; a video ends at it (its last frame lies one step before)\n"
    "  --at S        one picture at show time S, as at-S.png; may be repeated; with --at\n"
    "                no frame sequence and no music are written\n"
    "  --reset-at S  a device reset (device objects invalidated, the device reset and its\n"
    "                objects restored, as Alt+Enter does in the player) just before the\n"
    "                first frame at or after show time S; may be repeated\n"
    "  --no-overlay  leave out the development overlay\n"
    "  --video FILE  the frame sequence and the music as one video: .mp4 (H.264, AAC),\n"
    "                .mkv (H.264, FLAC) or .webm (VP9, Opus); up to 3840x2160, even sides;\n"
    "                with --out the PNG files and music.wav are written as well\n"
    "  --crf N       the video's constant quality, lower is better (H.264 0-51, default\n"
    "                18; VP9 0-63, default 31)\n"
    "  --bitrate R   the video's bits per second instead, e.g. 8M or 2500k\n"
    "  --script-time S  stop the script when it runs longer than S seconds (default\n"
    "                10; 0: no limit); SIGINT and SIGTERM stop it and the capture too\n"
    "Frames are frame-NNNNNN.png; music.wav holds the music of the captured span when the\n"
    "show loads music. Exit status 0 on success, 1 on failure.\n";

namespace {

// Takes finite numbers only and the text must end where the number does. Ranges are left to the
// callers, since a show time may be negative while a frame rate may not. `value` can be changed
// even on failure.
bool parseNumber(const char* text, double& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *end == '\0' && std::isfinite(value);
}

// Exactly three conversions must succeed: "640x480" gives 3, while "640x480p" fills `extra` as
// well, gives 4 and is refused. The limits are tested on the unsigned long values, before the
// narrowing casts, and w and h are written only on success.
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

// Rules between options, run once all of them are known. The first rule broken sets the message
// and falls out to the final false; the two branches that return true are a capture without video
// and a video that passes everything.
bool checkVideoOptions(const CaptureOptions& o, std::string& error) {
    if (o.outDir.empty() && o.video.empty()) {
        error = "--out DIR or --video FILE is required";
    } else if (o.video.empty() && (o.crf >= 0 || o.bitrate > 0)) {
        // A quality of 0 is a real setting, so "not given" is -1 and the test is >= 0; for the bit
        // rate 0 means not given.
        error = std::string(o.crf >= 0 ? "--crf" : "--bitrate") + " needs --video";
    } else if (o.video.empty()) {
        // The rules below concern video only, so a PNG capture may have odd sides or use --at.
        return true;
    } else if (o.crf >= 0 && o.bitrate > 0) {
        error = "--crf and --bitrate exclude each other";
    } else if (!o.at.empty()) {
        error = "--video writes the frame sequence; it does not go with --at";
    } else if (o.width % 2 || o.height % 2) {
        error = "--video needs an even width and height";
    } else if (o.width > kMaxVideoSide || o.height > kMaxVideoSide ||
               static_cast<unsigned long>(o.width) * o.height > kMaxVideoPixels) {
        // Both limits count: 2160x3840 is accepted, but 3840x3840 keeps to the side limit and
        // still has too many pixels.
        error = "--video is written at most 3840x2160";
    } else if (videoContainerOf(o.video) == VideoContainer::Unknown) {
        error = "cannot tell the kind of video from the name " + o.video +
                ": use .mp4, .mkv or .webm";
    } else if (o.crf > kMaxH264Crf && videoContainerOf(o.video) != VideoContainer::Webm) {
        // The parser lets through any quality up to VP9's 63, because --video may come after
        // --crf. Here 55 passes for a .webm and fails for a .mkv.
        error = "--crf " + std::to_string(o.crf) + " is out of H.264's range 0 to " +
                std::to_string(kMaxH264Crf) + " (." + videoExtensionOf(o.video) +
                " videos are H.264; 0 to 63 is VP9's, for .webm)";
    } else {
        return true;
    }
    return false;
}

}  // namespace

// The suffix scales by powers of ten: "2500k" becomes 2500000. The range applies after scaling, so
// "0.5k" is refused as 500. `bitsPerSecond` is written only on success.
bool parseBitrate(const char* text, long long& bitsPerSecond) {
    if (!text || !*text) return false;
    char* end = nullptr;
    double rate = std::strtod(text, &end);
    if (*end == 'k' || *end == 'K') rate *= 1e3, ++end;
    else if (*end == 'M' || *end == 'm') rate *= 1e6, ++end;
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. The upper limit also keeps llround within a long long.
    if (*end != '\0' || !(rate >= 1000 && rate <= 1e10)) return false;
    bitsPerSecond = std::llround(rate);
    return true;
}

// A repeated option overwrites the earlier value, except --at and --reset-at, which collect
// theirs. On failure `o` keeps whatever was parsed before the error.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& o,
                         std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Always returns false, so a branch can set the message and leave with one return
        // statement.
        auto needs = [&](const char* what) {
            error = arg + " needs " + what;
            return false;
        };
        // Leaves at once, so --help works without --out or --video; arguments after it are not
        // looked at.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return true;
        } else if (arg == "--no-overlay") {
            o.overlay = false;
        } else if (arg == "--stretch") {
            o.stretch = true;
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
        } else if (arg == "--video") {
            if (!value || !*value) return needs("a file name");
            o.video = value;
            ++i;
        } else if (arg == "--crf") {
            double q = 0;
            if (!parseNumber(value, q) || q < 0 || q > kMaxVp9Crf || q != std::floor(q))
                return needs("a whole number from 0 to 63");
            o.crf = static_cast<int>(q);
            ++i;
        } else if (arg == "--bitrate") {
            if (!parseBitrate(value, o.bitrate)) return needs("a rate such as 8M or 2500k");
            ++i;
        } else if (arg == "--script-time") {
            if (!parseNumber(value, o.scriptTime) || o.scriptTime < 0)
                return needs("seconds, 0 or more");
            ++i;
        } else if (arg == "--from" || arg == "--to" || arg == "--at" || arg == "--reset-at") {
            double t = 0;
            if (!parseNumber(value, t)) return needs("a show time in seconds");
            // The flags are needed because 0 is a valid show time and cannot stand for "not
            // given".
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
    return checkVideoOptions(o, error);
}

// Six digits with leading zeros make names sort in frame order: 42 gives frame-000042.png. From
// 1000000 on the number simply grows wider.
std::string frameFileName(unsigned index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", index);
    return name;
}

// Rounded to the millisecond, so 1.5 gives at-1.500.png and times that round alike share one name.
std::string atFileName(double showTime) {
    char name[64];
    std::snprintf(name, sizeof name, "at-%.3f.png", showTime);
    return name;
}

// From 0 to 2 at 30 frames per second the span is 60 steps: 61 frames with the end included, 60
// without. When `to` equals `from` that is one picture or none.
unsigned frameCount(double from, double to, double fps, bool endIncluded) {
    // A small tolerance so that a span of exactly n frame steps keeps (or, for a video,
    // drops) its last frame.
    const double span = (to - from) * fps;
    const double frames = endIncluded ? std::floor(span + 1e-6) + 1 : std::ceil(span - 1e-6);
    // Also false for NaN: no span to step through.
    if (!(frames >= 1 && frames <= static_cast<double>(std::numeric_limits<unsigned>::max())))
        return 0;
    // The range was tested as a double because converting a value that does not fit an unsigned is
    // undefined.
    return static_cast<unsigned>(frames);
}

// A dot counts only after the last slash, so "takes.v2/clip" has no extension. Only the last dot
// matters: "show.final.MKV" gives "mkv".
std::string videoExtensionOf(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    // tolower is undefined for negative values other than EOF, and a plain char of a UTF-8 name
    // can be negative; hence the cast.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// A name without an extension compares as "" and ends as Unknown, which checkVideoOptions refuses.
VideoContainer videoContainerOf(const std::string& path) {
    const std::string ext = videoExtensionOf(path);
    if (ext == "mp4") return VideoContainer::Mp4;
    if (ext == "mkv") return VideoContainer::Mkv;
    if (ext == "webm") return VideoContainer::Webm;
    return VideoContainer::Unknown;
}

