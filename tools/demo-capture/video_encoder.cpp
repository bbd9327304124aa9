#include "tools/demo-capture/video_encoder.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace {

// The folder of the running program, with a trailing slash ("" if unknown).
std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    const std::string program(path, std::size_t(n));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? "" : program.substr(0, slash + 1);
}

struct VideoWriterModule {
    CreateVideoWriter entry = nullptr;
    std::string failure;  // why there is no entry
};

// Looks for the module beside the program (the build tree), then where `cmake --install`
// puts it, relative to the program's folder. Only those two fixed places: no search path or
// variable chooses what code the tool loads.
VideoWriterModule loadVideoWriterModule() {
    const std::string folder = programFolder();
    std::string reasons;
    for (const std::string& place : {folder, folder + DEMO_VIDEO_MODULE_FROM_BIN "/"}) {
        const std::string path = place + kVideoWriterModule;
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            if (void* symbol = dlsym(module, kVideoWriterEntry)) return {reinterpret_cast<CreateVideoWriter>(symbol), ""};
            reasons += "\n  " + path + ": no " + kVideoWriterEntry;
            dlclose(module);
        } else if (const char* why = dlerror()) {
            reasons += std::string("\n  ") + why;
        }
    }
    return {nullptr, std::string("cannot load the video writer ") + kVideoWriterModule + ":" + reasons};
}

// The module, loaded on the first call and kept for the process's life.
const VideoWriterModule& videoWriterModule() {
    static const VideoWriterModule module = loadVideoWriterModule();
    return module;
}

}  // namespace

VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;  // the writer completes a file nobody finished

bool VideoEncoder::open(const VideoSettings& settings, std::string& error) {
    writer_.reset();
    const VideoWriterModule& module = videoWriterModule();
    if (!module.entry) return error = module.failure, false;
    writer_.reset(module.entry());
    if (!writer_) return error = "out of memory", false;
    return writer_->open(settings, error);
}

bool VideoEncoder::addFrame(const std::uint32_t* argb, std::string& error) {
    if (!writer_) return error = "no video is open", false;
    return writer_->addFrame(argb, error);
}

bool VideoEncoder::addAudio(const std::int16_t* samples, std::size_t frames, std::string& error) {
    if (!writer_) return error = "no video is open", false;
    return writer_->addAudio(samples, frames, error);
}

bool VideoEncoder::finish(std::string& error) {
    if (!writer_) return false;
    return writer_->finish(error);
}

bool VideoEncoder::hasAudio() const { return writer_ && writer_->hasAudio(); }
bool VideoEncoder::openedFile() const { return writer_ && writer_->openedFile(); }
