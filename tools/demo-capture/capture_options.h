// Command line of demo-capture.
#pragma once
#include <string>
#include <vector>

#include "framework/app/picture_fit.h"
#include "platform/lua4/script_stop.h"

constexpr unsigned kMinCaptureSide = 100;

struct CaptureOptions {
    std::string outDir;
    unsigned width = 640, height = 480;
    double fps = 30.0;
    bool hasFrom = false, hasTo = false;
    double from = 0.0, to = 0.0;  // show times; default: the script's start and end times
    std::vector<double> at;       // single show times; when given, no frame sequence
    std::vector<double> resetAt;  // a device reset just before the first frame at or after each
    std::string video;             // a video file of the frame sequence and the music
    int crf = -1;                  // the video's constant quality; -1: the codec's default
    long long bitrate = 0;         // the video's bits per second instead; 0: none
    // A script running longer than this many seconds is stopped; 0: no limit.
    double scriptTime = lua4::kDefaultScriptTimeLimit;
    bool overlay = true;
    // A size of another aspect than the show's stretches the picture instead of keeping
    // its aspect with black bars.
    bool stretch = false;
    bool help = false;
};

// Parses argv[1..]; on failure returns false with a one-line reason in `error`.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options,
                         std::string& error);

extern const char* const kCaptureUsage;

// A bit rate as "2500000", "2500k" or "2.5M"; false for anything else or 0.
bool parseBitrate(const char* text, long long& bitsPerSecond);

// File names of the captures: frame-NNNNNN.png and at-S.png (S with three decimals).
std::string frameFileName(unsigned index);
std::string atFileName(double showTime);

// Number of frames from `from` to `to` at `fps`, `to` included (a PNG sequence) or not (a
// video: its length is then exactly to - from); 0 when `to` is before `from` (for a video
// also when it equals it), when either is not finite, and when there are more frames than
// an unsigned counts.
unsigned frameCount(double from, double to, double fps, bool endIncluded = true);



// The container follows the file name's extension (any letter case).
enum class VideoContainer { Unknown, Mp4, Mkv, Webm };
VideoContainer videoContainerOf(const std::string& path);
// The extension in lower case, "" when there is none.
std::string videoExtensionOf(const std::string& path);

// Constant quality: H.264 (.mp4, .mkv) takes 0 to 51, VP9 (.webm) 0 to 63.
constexpr int kMaxH264Crf = 51;
constexpr int kMaxVp9Crf = 63;

// Largest picture a video is written at (in pixels; each side at most kMaxVideoSide).
constexpr unsigned kMaxVideoSide = 3840;
constexpr unsigned long kMaxVideoPixels = 3840ul * 2160ul;
