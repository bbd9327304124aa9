// The development-mode list of files a show loaded besides its script: the texture and alpha
// images, the scenes and the music. Filled once after every run of the script; the watcher
// thread compares their modification times with the ones recorded then, and at a restart the
// textures whose images changed are loaded again in place.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class WatchedFiles {
public:
    // Before a run of the script: loads every texture whose image (or alpha image) changed
    // into its own index, takes the current modification times as seen (the run loads the
    // changed scenes and music again), records the script's time and clears `pending`, all
    // under the list's lock so that a watcher's poll cannot raise it again with the old
    // times. Returns how many textures were reloaded.
    int beginLoad(const char* script, std::atomic<bool>& pending);
    // After the run: the list becomes the script (with the time beginLoad recorded, so an
    // edit made while it ran is still noticed) and what the texture library, the scene list
    // and the music files hold now, each with its modification time.
    void fill(const char* script);
    // The watcher thread: raises `pending` when any file's modification time (or its
    // presence) differs from the recorded one.
    void poll(std::atomic<bool>& pending) const;
    // The watched paths, in list order.
    std::vector<std::string> paths() const;

private:
    struct File {
        std::string path;
        std::int64_t recorded = -1;
        int texture = -1;         // the texture library index this image belongs to, or -1
        std::string textureName;  // that entry's name when the list was filled
    };
    void add(std::string path, int texture, const std::string& textureName);
    int reloadChangedTextures();

    // Shared between the thread that loads the show and the watcher thread; the frame path
    // never takes it.
    mutable std::mutex mutex_;
    std::vector<File> files_;
    std::int64_t scriptRecorded_ = -1;
};
