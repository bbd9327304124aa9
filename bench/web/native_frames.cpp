// The native player's frames of the show in FOLDER (a page's folder serves: its data.rar and
// demo.ini), 640 x 480 on the OpenGL device through demo-capture's session, FRAMES frames
// spread over the first SECONDS of show time, each read back:
//   web_native_frames FOLDER SECONDS FRAMES
// prints `startup_ms`, `frame_ms` (mean) and `median_frame_ms`, one a line, for
// bench/web/web_bench.mjs. Exit 1 when the show does not run.
#include <cstdio>
#include <cstdlib>

#include "bench/player/gl_frames.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: web_native_frames FOLDER SECONDS FRAMES\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    const int frames = std::atoi(argv[3]);
    if (!(seconds > 0) || frames < 1) {
        std::fprintf(stderr, "web_native_frames: SECONDS and FRAMES must be positive\n");
        return 2;
    }
    const bench::ShowFrames f = bench::measureShowFrames(argv[1], seconds, frames);
    if (!f.ok) {
        std::fprintf(stderr, "web_native_frames: the show in %s did not run on the OpenGL device\n", argv[1]);
        return 1;
    }
    std::printf("startup_ms %.3f\nframe_ms %.3f\nmedian_frame_ms %.3f\n", f.startupMs, f.meanMsPerFrame, f.msPerFrame);
    return 0;
}
