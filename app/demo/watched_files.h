// The development-mode list of files a show loaded besides its script: the texture and alpha
// images, the scenes, the music, the files run with dofile, and the names among them that
// failed to open (so creating one later counts as an edit). Filled once after every run of
// the script; the watcher thread compares their modification times with the ones recorded
// then, and at a restart the textures whose images changed are loaded again in place.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app/demo/scene_reimport.h"

class WatchedFiles {
public:
    // Before a run of the script: loads every texture whose image (or alpha image) changed
    // into its own index, takes the current modification times as seen (the run loads the
    // changed scenes and music again), records the script's time and clears `pending`, all
    // under the list's lock so that a watcher's poll cannot raise it again with the old
    // times. Returns how many textures were reloaded.
    int beginLoad(const char* script, std::atomic<bool>& pending);
    // During the run, on the thread that runs it: a file the script reads or tries to read
    // (dofile, an image, a scene). Its modification time (-1 when it is missing) is taken now,
    // so an edit made later in the run is still noticed.
    void noteRead(const char* path);
    // After the run: the list becomes the script (with the time beginLoad recorded), what the
    // texture library, the scene list and the run's music files hold now, and the files the
    // run read. Files of the last list keep the time beginLoad took, files first read in this
    // run the time noteRead took.
    void fill(const char* script);
    // The watcher thread: raises `pending` when any file's modification time (or its
    // presence) differs from the recorded one.
    void poll(std::atomic<bool>& pending) const;
    // The watched paths, in list order.
    std::vector<std::string> paths() const;
    // The watcher thread: the imports whose source changed since the list was filled or
    // since the last call (each then counts as seen), for scenes made by y3d-import.
    std::vector<SceneImport> changedImports();

private:
    struct File {
        std::string path;
        std::int64_t recorded = -1;
        int texture = -1;         // the texture library index this image belongs to, or -1
        std::string textureName;  // that entry's name when the list was filled
    };
    struct Read {
        std::string path;
        std::int64_t time = -1;
    };
    void add(std::string path, int texture, const std::string& textureName,
             const std::vector<File>& before);
    std::int64_t seenTime(const std::string& path, const std::vector<File>& before) const;
    int reloadChangedTextures();

    // Shared between the thread that loads the show and the watcher thread; the frame path
    // never takes it.
    mutable std::mutex mutex_;
    std::vector<File> files_;
    struct Import {
        SceneImport job;
        std::int64_t recorded = -1;  // the source's modification time
    };
    std::vector<Import> imports_;
    std::int64_t scriptRecorded_ = -1;
    // The loading thread's alone: what the current run read, and where its music names
    // begin in the music module's list.
    std::vector<Read> read_;
    std::size_t firstMusic_ = 0;
};
