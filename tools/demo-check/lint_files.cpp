#include "tools/demo-check/lint_files.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "resources/data/data_access.h"
#include "resources/textures/texture_library.h"

namespace {

// The first bytes of the formats the texture loader reads (TGA has no signature).
bool looksLikeImage(const unsigned char* b, std::size_t n, const std::string& name) {
    auto starts = [&](const char* magic, std::size_t at = 0) {
        const std::size_t len = std::strlen(magic);
        return n >= at + len && std::memcmp(b + at, magic, len) == 0;
    };
    const std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : "";
    return starts("\x89PNG") || starts("\xFF\xD8\xFF") || starts("BM") || starts("GIF8") ||
           (starts("RIFF") && starts("WEBP", 8)) || ext == ".tga" || ext == ".TGA";
}

bool exists(const std::string& name, DataSource::DataBuffer& bytes) {
    return DataSource::readAll(name, bytes);
}

// Why one image file does not load, or "" when it looks loadable.
std::string imageFailure(const std::string& name) {
    DataSource::DataBuffer bytes;
    if (!exists(name, bytes))
        return DataSource::developmentMode() ? "it is missing" : "it cannot be unpacked from the archive";
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.chars());
    if (!looksLikeImage(b, bytes.size(), name)) return "it is not an image";
    return "";
}

}  // namespace

std::string textureFailure(const std::string& name, const std::string& alpha) {
    if (TextureLibrary::findTexture(name) >= 0) return "";
    std::string why = imageFailure(name);
    if (why.empty() && !alpha.empty()) {
        why = imageFailure(alpha);
        if (!why.empty()) why = "its alpha image \"" + alpha + "\": " + why;
    }
    return "fails to load: " + (why.empty() ? std::string("it is damaged or too large") : why);
}

const char* fileFailure(const std::string& name, bool inDataFolder) {
    if (inDataFolder && !DataSource::developmentMode()) return nullptr;
    std::error_code error;
    if (std::filesystem::is_regular_file(inDataFolder ? DataSource::dataPath(name) : name, error))
        return nullptr;
    return "fails to load: it is missing";
}
