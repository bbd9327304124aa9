// One job at a time on a thread of its own, which stays for the next job: the archive
// session decodes the next member there while the show works on the last one.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace rarextract {

class BackgroundJob {
public:
    BackgroundJob() = default;
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Runs `job` on the thread (made on the first call). The job before must have been
    // waited for. False when no thread could be made: the caller runs the job itself.
    bool start(std::function<void()> job);
    // Returns when the job started last has finished (at once when there is none).
    void wait();

private:
    void run();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool pending_ = false;  // a job started and not finished
    bool stop_ = false;
};

}  // namespace rarextract
