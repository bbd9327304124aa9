// Capture work off the drawing thread: a fixed set of frame buffers cycles between the
// drawing loop and worker threads that write them out (PNG files, a video), so at most
// `slots` frames are in flight and the next frame is drawn while the last ones are written.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CaptureFrame {
    std::vector<std::uint32_t> pixels;  // A8R8G8B8, rows top down
    unsigned index = 0;                 // position in the sequence
    double showTime = 0.0;
};

// What the workers do with each frame. With one worker, frames arrive in sequence order.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual bool consume(const CaptureFrame& frame, std::string& error) = 0;
};

class FrameWorkers {
public:
    FrameWorkers(FrameSink& sink, unsigned threads, unsigned slots, std::size_t pixelsPerFrame);
    ~FrameWorkers();
    FrameWorkers(const FrameWorkers&) = delete;
    FrameWorkers& operator=(const FrameWorkers&) = delete;

    // A free frame to draw into; waits while every frame is in flight.
    CaptureFrame& acquire();
    // Hands a frame from acquire() to the workers.
    void submit(CaptureFrame& frame);
    // Gives a frame from acquire() back unused.
    void release(CaptureFrame& frame);
    // Waits until every submitted frame is done and ends the workers. False with the first
    // failure's reason; after a failure the remaining frames are dropped.
    bool finish(std::string& error);
    // Whether a worker failed (the drawing loop may stop early).
    bool failed() const;
    // Frames the sink has consumed so far.
    unsigned done() const;

private:
    void work();

    FrameSink& sink_;
    std::vector<CaptureFrame> frames_;
    std::vector<CaptureFrame*> free_;
    std::deque<CaptureFrame*> queue_;
    std::vector<std::thread> threads_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string error_;
    bool failed_ = false, closing_ = false;
    unsigned done_ = 0;
};

// The CPUs this process may run on (its affinity mask, as taskset or a benchmark sets it).
unsigned usableCores();
// Worker threads for PNG compression (all usable cores but the drawing one's, at most 8).
unsigned pngWorkerCount();
