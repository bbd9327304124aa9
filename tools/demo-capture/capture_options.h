// Command line of demo-capture.
#pragma once
#include <string>
#include <vector>

constexpr unsigned kMinCaptureSide = 100;

struct CaptureOptions {
    std::string outDir;
    unsigned width = 640, height = 480;
    double fps = 30.0;
    bool hasFrom = false, hasTo = false;
    double from = 0.0, to = 0.0;  // show times; default: the script's start and end times
    std::vector<double> at;       // single show times; when given, no frame sequence
    std::vector<double> resetAt;  // a device reset just before the first frame at or after each
    // A script running longer than this many seconds is stopped; 0: no limit.
    double scriptTime = 10.0;
    bool overlay = true;
    bool help = false;
};

// Parses argv[1..]; on failure returns false with a one-line reason in `error`.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options,
                         std::string& error);

extern const char* const kCaptureUsage;

// File names of the captures: frame-NNNNNN.png and at-S.png (S with three decimals).
std::string frameFileName(unsigned index);
std::string atFileName(double showTime);

// Number of frames from `from` to `to` inclusive at `fps`; 0 when `to` is before `from`, when
// either is not finite, and when there are more frames than an unsigned counts.
unsigned frameCount(double from, double to, double fps);
