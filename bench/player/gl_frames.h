// The example show on the OpenGL device through demo-capture's own session (the player's
// DemoApp with a fixed-step clock, each frame read back), and the hand-written OpenGL
// renderer of bench/gl as the baseline, scaled to the show's number of draws.
#pragma once
#include <string>

#include "resources/data/archive_password.h"

namespace bench {

struct ShowFrames {
    bool ok = false;
    double startupMs = 0;      // player created, script run, first frame drawn and read back
    double msPerFrame = 0;     // median
    double meanMsPerFrame = 0;
    double drawsPerFrame = 0;  // GL draw calls
};

// The show in `folder` at 640 x 480, `frames` frames spread over `seconds` of show time; a
// packed show's archive read with `password`.
ShowFrames measureShowFrames(const std::string& folder, double seconds, int frames,
                             const ArchivePassword& password = {});

struct BaselineFrames {
    bool ok = false;
    int draws = 0;            // draws in one of its frames
    double startupMs = 0;     // window, context, program, buffers, textures, first frame
    double msPerFrame = 0;    // median frame of `draws` draws, cleared and read back
    double fixedMsPerFrame = 0;  // median of the clear and read-back alone, same context
    // Frame time for `draws` draws, the fixed part plus the measured cost per draw.
    double msFor(double drawCount) const {
        return fixedMsPerFrame + (msPerFrame - fixedMsPerFrame) * drawCount / draws;
    }
};

BaselineFrames measureBaselineFrames(int frames);

}  // namespace bench
