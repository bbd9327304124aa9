// Start-up against the music's length: the example show with its music replaced by a short
// and by a long Ogg Vorbis file, each started through demo-capture's session (script run,
// music loaded and started, first frame drawn and read back), alternately.
#pragma once
#include <string>

namespace bench {

struct MusicStart {
    bool ok = false;
    double shortMs = 0, longMs = 0;       // median start to first frame
    double shortRssMb = 0, longRssMb = 0;  // median resident memory at the first frame
};

// `shortSeconds` and `longSeconds` of music; `rounds` starts of each.
MusicStart measureMusicStart(const std::string& exampleShow, double shortSeconds,
                             double longSeconds, int rounds);

}  // namespace bench
