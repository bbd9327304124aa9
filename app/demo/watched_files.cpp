#include "app/demo/watched_files.h"

#include <algorithm>

#include "app/demo/demo_app.h"
#include "music/music.h"
#include "resources/data/data_access.h"
#include "resources/textures/texture_library.h"
#include "scene/scene_list.h"

void WatchedFiles::add(std::string path, int texture, const std::string& textureName) {
    for (const File& f : files_)
        if (f.path == path && f.texture == texture) return;
    File file;
    file.recorded = fileModificationTime(path.c_str());
    file.path = std::move(path);
    file.texture = texture;
    file.textureName = textureName;
    files_.push_back(std::move(file));
}

int WatchedFiles::beginLoad(const char* script, std::atomic<bool>& pending) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int reloaded = reloadChangedTextures();
    for (File& f : files_) f.recorded = fileModificationTime(f.path.c_str());
    scriptRecorded_ = fileModificationTime(script);
    pending = false;
    return reloaded;
}

void WatchedFiles::fill(const char* script) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.clear();
    File scriptFile;
    scriptFile.path = script;
    scriptFile.recorded = scriptRecorded_;
    files_.push_back(std::move(scriptFile));
    for (int i = 0; i < TextureLibrary::textureCount(); ++i) {
        const int kind = TextureLibrary::textureKind(i);
        if (kind != TEXTURE_FILE && kind != TEXTURE_WITH_ALPHA) continue;
        const std::string name = TextureLibrary::textureName(i);
        add(DataSource::dataPath(name), i, name);
        if (kind == TEXTURE_WITH_ALPHA)
            add(DataSource::dataPath(TextureLibrary::textureAlphaName(i)), i, name);
    }
    for (const auto& scene : SceneList::scenes()) add(DataSource::dataPath(scene->name), -1, {});
    for (const std::string& music : scriptMusicFiles()) add(music, -1, {});
}

void WatchedFiles::poll(std::atomic<bool>& pending) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool changed = std::any_of(files_.begin(), files_.end(), [](const File& f) {
        return fileModificationTime(f.path.c_str()) != f.recorded;
    });
    if (changed) pending = true;
}

// With the lock held.
int WatchedFiles::reloadChangedTextures() {
    int reloaded = 0;
    int last = -1;  // an alpha entry has two files; reload it once
    for (File& f : files_) {
        if (f.texture < 0 || f.texture == last) continue;
        if (fileModificationTime(f.path.c_str()) == f.recorded) continue;
        // After a device change the library was filled anew: only the same entry is reloaded.
        if (TextureLibrary::textureName(f.texture) != f.textureName) continue;
        last = f.texture;
        if (TextureLibrary::reloadTexture(f.texture)) ++reloaded;
    }
    return reloaded;
}

std::vector<std::string> WatchedFiles::paths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const File& f : files_) out.push_back(f.path);
    return out;
}
