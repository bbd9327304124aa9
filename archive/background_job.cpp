/*
 * Runs handed-over jobs one after another on a single worker thread that sleeps in between. start,
 * wait, run and the destructor meet through two flags, one mutex and one condition variable.
 */
#include "archive/background_job.h"

#include <system_error>

namespace rarextract {

BackgroundJob::~BackgroundJob() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool BackgroundJob::start(std::function<void()> job) {
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(&BackgroundJob::run, this);
        } catch (const std::system_error&) {
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = std::move(job);
        pending_ = true;
    }
    changed_.notify_all();
    return true;
}

void BackgroundJob::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !pending_; });
}

void BackgroundJob::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || (pending_ && job_); });
        // A job already pending when stop_ is set still runs before the thread ends.
        if (stop_ && !pending_) return;
        std::function<void()> job = std::move(job_);
        job_ = nullptr;
        // Released while the job runs, or wait and the destructor would block on the mutex itself.
        lock.unlock();
        job();
        lock.lock();
        pending_ = false;
        changed_.notify_all();
        if (stop_) return;
    }
}

}  // namespace rarextract
