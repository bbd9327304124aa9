/*
 * Rebuilds a scene file with the settings it was first imported with. sceneImportOf reads the
 * import record in the scene's head and turns it into a job: folder, source path and arguments.
 * runSceneImport then runs the importer on that job and blocks until it exits, reporting success
 * only for exit status 0.
 */
#include "app/demo/scene_reimport.h"

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "scene/y3d_import_record.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// y3d-import writes its record first in the root chunk: the head of the file holds it.
constexpr std::size_t kRecordSearch = 64 * 1024;

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
// The environment setting wins, then a copy beside the running program; the bare name left
// otherwise makes runSceneImport search PATH.
std::string importProgram() {
    if (const char* set = std::getenv("DEMO_Y3D_IMPORT"); set && *set) return set;
    std::error_code ec;
    const fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path() / "y3d-import";
    return !ec && fs::exists(beside, ec) ? beside.string() : "y3d-import";
}
#endif

}  // namespace

bool sceneImportOf(const std::string& scenePath, SceneImport& out) {
    std::ifstream in(scenePath, std::ios::binary);
    std::vector<std::uint8_t> head(kRecordSearch);
    // A scene shorter than the buffer ends this read early, so gcount, not the stream's state,
    // tells how much of the head is real.
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    y3d::ImportRecord record;
    if (!y3d::findImportRecord(head.data(), head.size(), record)) return false;
    const fs::path scene(scenePath);
    out.scenePath = scenePath;
    out.folder = scene.parent_path().empty() ? "." : scene.parent_path().string();
    const fs::path source(record.source);
    // A relative source counts from the scene's folder: data/scenes/a.y3d with source ../src/a.obj
    // gives data/src/a.obj.
    out.sourcePath = source.is_absolute() ? source.string() : (fs::path(out.folder) / source).lexically_normal().string();
    out.arguments = record.arguments;
    // Both names stay relative to the scene's folder, because the importer is started there.
    out.arguments.insert(out.arguments.end(), {record.source, scene.filename().string()});
    return true;
}

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
// y3d-import is a Linux tool: scenes are imported there (and a page has no data/ to watch).
bool runSceneImport(const SceneImport& job) {
    std::printf("%s changed: import %s again with the Linux build's y3d-import\n", job.sourcePath.c_str(),
                job.scenePath.c_str());
    std::fflush(stdout);
    return false;
}
#else
bool runSceneImport(const SceneImport& job) {
    const std::string program = importProgram();
    std::printf("Importing %s again from %s\n", job.scenePath.c_str(), job.sourcePath.c_str());
    std::fflush(stdout);
    std::vector<std::string> words{program};
    words.insert(words.end(), job.arguments.begin(), job.arguments.end());
    // These pointers lead into the strings of `words`, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, job.folder.c_str());
    pid_t child = 0;
    const int spawned = program.find('/') == std::string::npos
                            ? posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ)
                            : posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // A signal can interrupt the wait, so EINTR tries again.
    if (spawned == 0)
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    if (spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (spawned != 0) std::printf("Could not run %s to import %s again\n", program.c_str(), job.scenePath.c_str());
    else std::printf("Importing %s again failed (exit status %d)\n", job.scenePath.c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::fflush(stdout);
    return false;
}
#endif
