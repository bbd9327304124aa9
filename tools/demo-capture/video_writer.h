// What a video writer does, between demo-capture and the module that writes videos through
// FFmpeg's libraries (video_writer_ffmpeg.cpp), which it loads by name (VideoEncoder).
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

// The calls of VideoEncoder (video_encoder.h, which says what each does).
class VideoWriter {
public:
    virtual ~VideoWriter() = default;
    virtual bool open(const VideoSettings& settings, std::string& error) = 0;
    virtual bool addFrame(const std::uint32_t* argb, std::string& error) = 0;
    virtual bool addAudio(const std::int16_t* samples, std::size_t frames, std::string& error) = 0;
    virtual bool finish(std::string& error) = 0;
    virtual bool hasAudio() const = 0;
    virtual bool openedFile() const = 0;
};

// The module's one entry: a new writer, owned by the caller.
extern "C" VideoWriter* demoCreateVideoWriter();
using CreateVideoWriter = VideoWriter* (*)();
constexpr const char* kVideoWriterEntry = "demoCreateVideoWriter";
constexpr const char* kVideoWriterModule = "libdemo-video.so";
