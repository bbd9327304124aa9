// A stream's samples decoded ahead of its play position on a thread of its own, into a ring
// of output frames of fixed size that the audio callback takes from without waiting.
//
// The decoder runs through the music as playback does, wrapping at the end. A seek has it
// go to the new place in the file while the callback goes on with the frames it already
// has; once the first frames from there are ready, the main thread switches playback over
// (under the device lock), so a seek neither falls silent nor skips.
//
// Where no thread can be made (a page in the browser, which has no shared memory for them)
// the same work is done in line: the audio callback decodes what it took, and a seek is
// prepared at once.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/decode.h"

class StreamBuffer {
public:
    static constexpr std::size_t kRingFrames = 1 << 16;  // about 1.5 s at 44100 Hz
    static constexpr std::size_t kAheadFrames = 1 << 15;  // what the decoder keeps ready
    static constexpr std::size_t kSeekFrames = 4096;      // ready before a seek switches over

    // Starts decoding from the first frame.
    explicit StreamBuffer(std::unique_ptr<AudioDecoder> decoder);
    ~StreamBuffer();  // stops the thread
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    const AudioFormat& format() const { return format_; }

    struct Seek {
        std::uint64_t ringStart = 0;    // ring count of the first frame from the new place
        std::uint64_t outputFrame = 0;  // the output frame it plays
    };
    // Main thread: the decoder goes to `sourceFrame` and this waits until kSeekFrames from
    // there are ready. False when they are not within a few seconds (then nothing changes).
    bool prepareSeek(std::uint64_t sourceFrame, Seek& seek);
    // Main thread, under the device lock: playback goes on from the prepared frames.
    void commitSeek(const Seek& seek);

    // Audio callback: adds the next frames, up to `frames` of them, to `out` (saturated) and
    // returns how many it had ready.
    std::size_t mixInto(std::int16_t* out, std::size_t frames);

private:
    void run();
    void decode(std::size_t frames);

    std::unique_ptr<AudioDecoder> decoder_;  // the decoding thread's only
    AudioFormat format_;
    std::vector<std::int16_t> ring_;
    std::vector<std::int16_t> piece_;  // decoded before it goes into the ring
    // Frame counts since the start; the ring holds frames [read_, written_).
    std::atomic<std::uint64_t> written_{0}, read_{0};
    // While a seek is being prepared the callback stops at the frames before it.
    std::atomic<std::uint64_t> limit_{UINT64_MAX};

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool seekWanted_ = false, seekDone_ = false;
    std::uint64_t seekFrame_ = 0;
    Seek seekResult_;
    bool threaded_ = false;  // a decoding thread runs; else the work is done in line
    std::thread thread_;
};
