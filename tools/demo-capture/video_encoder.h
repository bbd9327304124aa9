// A video file of the captured frames and the show's music, written through FFmpeg's
// libraries. They are loaded only once a video is opened, from the module libdemo-video.so
// beside the program (or in the installed library folder): a capture of pictures, and every
// other start of the tool, does without them and their many dependencies.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/demo-capture/video_writer.h"

class VideoEncoder {
public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Loads the module, finds the encoders, opens the file and writes its header. False
    // with the reason.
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
    std::unique_ptr<VideoWriter> writer_;
};
