/*
 * Passes frame buffers between a drawing loop and worker threads through two lists, one of free
 * frames and one of queued frames. A frame is taken with acquire(), goes through submit() to a
 * worker, and returns to the free list once the sink has consumed it. One mutex guards the lists,
 * flags and counter, and one condition variable signals every change. The first failure is kept
 * for good and empties the queue.
 */
#include "tools/demo-capture/frame_workers.h"

#include <sched.h>

#include <algorithm>

FrameWorkers::FrameWorkers(FrameSink& sink, unsigned threads, unsigned slots,
                           std::size_t pixelsPerFrame)
    : sink_(sink), frames_(std::max(slots, 1u)) {
    // The lists hold pointers into frames_, so that vector must not be resized after this.
    for (CaptureFrame& f : frames_) {
        f.pixels.resize(pixelsPerFrame);
        free_.push_back(&f);
    }
    free_.reserve(frames_.size());
    // Started last, when the free list is filled and the mutex and condition variable, declared
    // after threads_, exist.
    for (unsigned i = 0; i < std::max(threads, 1u); ++i) threads_.emplace_back([this] { work(); });
}

FrameWorkers::~FrameWorkers() {
    std::string ignored;
    // Harmless after an earlier finish(): threads_ is then empty and nothing is left to join.
    finish(ignored);
}

CaptureFrame& FrameWorkers::acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty(); });
    CaptureFrame* f = free_.back();
    free_.pop_back();
    return *f;
}

void FrameWorkers::submit(CaptureFrame& frame) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) {
            // After a failure the frame goes straight back, so a drawing loop that has not noticed
            // yet does not wait for ever in acquire().
            free_.push_back(&frame);
        } else {
            queue_.push_back(&frame);
        }
    }
    // Workers and acquire() wait on the same variable for different things; waking just one thread
    // could pick one that cannot go on.
    changed_.notify_all();
}

void FrameWorkers::release(CaptureFrame& frame) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(&frame);
    }
    changed_.notify_all();
}

void FrameWorkers::work() {
    std::string error;
    for (;;) {
        CaptureFrame* f = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
            // An empty queue here means closing_ is set. While frames are queued the worker
            // carries on, so closing still writes them out.
            if (queue_.empty()) return;
            f = queue_.front();
            queue_.pop_front();
        }
        // Runs without the lock, so that other workers and the drawing loop go on meanwhile.
        const bool ok = sink_.consume(*f, error);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (ok) {
                ++done_;
            } else if (!failed_) {
                failed_ = true;
                error_ = error;
            }
            if (failed_) {
                for (CaptureFrame* rest : queue_) free_.push_back(rest);
                queue_.clear();
            }
            free_.push_back(f);
        }
        changed_.notify_all();
    }
}

bool FrameWorkers::finish(std::string& error) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) error = error_;
    return !failed_;
}

bool FrameWorkers::failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

unsigned FrameWorkers::done() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned pngWorkerCount() {
    const unsigned cores = usableCores();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 8u);
}
