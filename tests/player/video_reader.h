// Video files read back through FFmpeg's libraries, as a player would decode them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/player/picture.h"

namespace player {

struct DecodedVideo {
    std::string error;                 // why the file could not be read; "" when it could
    std::string videoCodec, audioCodec;  // decoder names; audioCodec "" without sound
    int width = 0, height = 0;
    double frameRate = 0;              // the stream's average rate
    double duration = 0;               // the container's, in seconds
    bool bt709 = false;                // tagged BT.709 primaries, transfer and matrix
    bool limitedRange = false;
    std::vector<Picture> frames;       // every picture, converted back to full-range RGB
    int sampleRate = 0;
    std::vector<float> samples;        // interleaved stereo, in the stream's own rate
};

DecodedVideo decodeVideo(const std::filesystem::path& path);

}  // namespace player
