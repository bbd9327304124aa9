// The development-mode watcher: notices edits of the script and of the files it
// loaded between restarts, polling their modification times every 100 ms.
#include <chrono>
#include <filesystem>

#include "app/demo/demo_app.h"

std::int64_t fileModificationTime(const char* path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) return -1;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

void DemoApp::startWatcher() {
    if (watcher_.joinable()) return;
    try {
        watcher_ = std::thread(&DemoApp::watch, this);
    } catch (const std::system_error&) {
        // Without the thread, script edits are simply never noticed.
    }
}

void DemoApp::watch() {
    using namespace std::chrono_literals;
    std::unique_lock<std::mutex> lock(watcherMutex_);
    while (!stopWatcher_) {
        lock.unlock();
        // A scene's source edited: the import runs first; its new scene file is then an
        // edit like any other.
        for (const SceneImport& job : watched_.changedImports()) runSceneImport(job);
        watched_.poll(reloadRequested_);
        lock.lock();
        // The application's destruction wakes the wait, so it never waits for a poll.
        watcherWake_.wait_for(lock, 100ms, [this] { return stopWatcher_.load(); });
    }
}

void DemoApp::stopWatcher() {
    {
        std::lock_guard<std::mutex> lock(watcherMutex_);
        stopWatcher_ = true;
    }
    watcherWake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
}
