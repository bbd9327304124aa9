// The engine's own cost of a frame: the player's DemoApp over the null device, which draws
// nothing, so what is measured is the show's logic, layer and effect code and the overlay.
#pragma once
#include <string>

namespace bench {

struct NullFrames {
    bool ok = false;
    int frames = 0;
    double cpuMsPerFrame = 0;  // CPU time of the main thread per frame
    long allocations = 0;      // heap allocations over all measured frames
    double drawsPerFrame = 0;  // draw calls the device received
};

// Plays the show in `folder` (the working directory for its run) over `seconds` of show
// time in `frames` steps, after the start-up frames.
NullFrames measureNullFrames(const std::string& folder, double seconds, int frames);

}  // namespace bench
