// A video file of the captured frames and the show's music, written through FFmpeg's
// libraries. Their headers stay in video_encoder.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/demo-capture/capture_options.h"

struct VideoSettings {
    std::string path;
    unsigned width = 0, height = 0;  // even, as 4:2:0 pictures need
    double fps = 30.0;
    int crf = -1;              // constant quality; -1: the tool's default for the codec
    std::int64_t bitrate = 0;  // bits per second instead of constant quality; 0: none
    unsigned audioRate = 0;    // interleaved 16-bit stereo at this rate; 0: no sound
    // Encoder names; empty: the container's (H.264 + AAC, H.264 + FLAC, VP9 + Opus).
    std::string videoCodec, audioCodec;
};

class VideoEncoder {
public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Finds the encoders, opens the file and writes its header. False with the reason.
    bool open(const VideoSettings& settings, std::string& error);
    // The next picture: A8R8G8B8 words, rows top down, `width * height` of them. Full-range
    // RGB becomes limited-range BT.709 4:2:0.
    bool addFrame(const std::uint32_t* argb, std::string& error);
    // The next `frames` stereo frames of sound, continuing the ones before.
    bool addAudio(const std::int16_t* samples, std::size_t frames, std::string& error);
    // Drains the encoders and completes the file (its index): a playable file of every
    // frame added. Once only; the destructor does it when nobody did.
    bool finish(std::string& error);

    bool hasAudio() const;
    // Whether open() got as far as creating (or emptying) the file.
    bool openedFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
