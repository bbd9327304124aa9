/*
 * Keeps, for one load of the show, a list of paths with the modification time each was last known
 * to have, and reports those whose time now differs. A load goes through beginLoad, the script's
 * run with its noteRead calls, then fill, which builds the new list from the old one's times.
 * Between and during loads the watcher thread calls poll and changedImports, and the mutex keeps
 * it from seeing a half-built list.
 */
#include "app/demo/watched_files.h"

#include <algorithm>

#include "app/demo/demo_app.h"
#include "music/music.h"
#include "resources/data/data_access.h"
#include "resources/textures/texture_library.h"
#include "scene/scene_list.h"

// With the lock held. A texture's image is one entry per texture that uses it; any other
// file is watched once.
void WatchedFiles::add(std::string path, int texture, const std::string& textureName,
                       const std::vector<File>& before) {
    // An image shared by textures 2 and 5 gets two entries, so both are reloaded. A later add of
    // the same path with -1 matches either one and adds nothing.
    for (const File& f : files_)
        if (f.path == path && (texture < 0 || f.texture == texture)) return;
    File file;
    file.recorded = seenTime(path, before);
    file.path = std::move(path);
    file.texture = texture;
    file.textureName = textureName;
    files_.push_back(std::move(file));
}

// The earliest time taken wins. A file recorded at 100 by beginLoad and saved at 130 during the
// run keeps 100, so the next poll sees the difference; taking the time afresh would hide that
// edit.
std::int64_t WatchedFiles::seenTime(const std::string& path, const std::vector<File>& before) const {
    for (const File& f : before)
        if (f.path == path) return f.recorded;
    for (const Read& r : read_)
        if (r.path == path) return r.time;
    return fileModificationTime(path.c_str());
}

int WatchedFiles::beginLoad(Show& show, const char* script, std::atomic<bool>& pending) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Must come before the times below are renewed, since it finds changed images by comparing
    // with the old ones.
    const int reloaded = reloadChangedTextures(show);
    for (File& f : files_) f.recorded = fileModificationTime(f.path.c_str());
    scriptRecorded_ = fileModificationTime(script);
    pending = false;
    read_.clear();
    // With 3 music names listed now and 5 after the run, fill adds only those at indexes 3 and 4.
    firstMusic_ = show.music.scriptFiles().size();
    return reloaded;
}

void WatchedFiles::noteRead(const char* path) {
    // A file read twice keeps the time of its first read, so an edit between the two reads still
    // counts.
    for (const Read& r : read_)
        if (r.path == path) return;
    read_.push_back({path, fileModificationTime(path)});
}

void WatchedFiles::fill(const Show& show, const char* script) {
    const TextureLibrary& textures = show.textures;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<File> before = std::move(files_);
    files_.clear();
    File scriptFile;
    scriptFile.path = script;
    scriptFile.recorded = scriptRecorded_;
    files_.push_back(std::move(scriptFile));
    for (int i = 0; i < textures.textureCount(); ++i) {
        const int kind = textures.textureKind(i);
        if (kind != TEXTURE_FILE && kind != TEXTURE_WITH_ALPHA) continue;
        const std::string name = textures.textureName(i);
        add(DataSource::dataPath(name), i, name, before);
        if (kind == TEXTURE_WITH_ALPHA)
            add(DataSource::dataPath(textures.textureAlphaName(i)), i, name, before);
    }
    const std::vector<Import> importsBefore = std::move(imports_);
    imports_.clear();
    for (const auto& scene : show.scenes.scenes()) {
        const std::string path = DataSource::dataPath(scene->name);
        add(path, -1, {}, before);
        Import import;
        if (!sceneImportOf(path, import.job)) continue;
        import.recorded = fileModificationTime(import.job.sourcePath.c_str());
        // A source known from the last list keeps its time, so an edit made during the load still
        // starts an import; a new source counts as seen from now.
        for (const Import& old : importsBefore)
            if (old.job.sourcePath == import.job.sourcePath) import.recorded = old.recorded;
        imports_.push_back(std::move(import));
    }
    const std::vector<std::string>& music = show.music.scriptFiles();
    for (std::size_t i = std::min(firstMusic_, music.size()); i < music.size(); ++i)
        add(music[i], -1, {}, before);
    // dofile's files and every name that failed to open.
    for (const Read& r : read_) add(r.path, -1, {}, before);

    read_.clear();
}

// Only ever raises the flag. The recorded times stay as they are, so it is raised again at each
// poll until beginLoad renews them.
void WatchedFiles::poll(std::atomic<bool>& pending) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool changed = std::any_of(files_.begin(), files_.end(), [](const File& f) {
        return fileModificationTime(f.path.c_str()) != f.recorded;
    });
    if (changed) pending = true;
}

// With the lock held.
int WatchedFiles::reloadChangedTextures(Show& show) {
    int reloaded = 0;
    // One remembered index is enough because fill adds a texture's image and alpha image one after
    // the other.
    int last = -1;  // an alpha entry has two files; reload it once
    for (File& f : files_) {
        if (f.texture < 0 || f.texture == last) continue;
        if (fileModificationTime(f.path.c_str()) == f.recorded) continue;
        // After a device change the library was filled anew: only the same entry is reloaded.
        if (show.textures.textureName(f.texture) != f.textureName) continue;
        last = f.texture;
        if (show.textures.reloadTexture(show.device, f.texture)) ++reloaded;
    }
    return reloaded;
}

std::vector<std::string> WatchedFiles::paths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const File& f : files_) out.push_back(f.path);
    return out;
}

// The time is recorded before the caller runs the import, so a failed import is not tried again
// until the source's time changes once more. Copies are returned, which lets the import run
// without the lock. A source that is missing for a moment keeps its old time, and its return with
// a different one is reported.
std::vector<SceneImport> WatchedFiles::changedImports() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SceneImport> changed;
    for (Import& i : imports_) {
        const std::int64_t now = fileModificationTime(i.job.sourcePath.c_str());
        if (now == i.recorded || now == -1) continue;  // unchanged, or gone
        i.recorded = now;
        changed.push_back(i.job);
    }
    return changed;
}
