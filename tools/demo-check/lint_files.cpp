/*
 * Words the reason for a failed load after the fact. The texture and capture checks first ask the
 * texture library for the name and look for a cause only when it is not there. A texture's bytes
 * are then read again through the show's data access, while scene and music files are looked up on
 * disk. The show must still be open, since its state tells whether data comes from a folder or an
 * archive. An empty string, or null from the disk check, means there is nothing to report.
 */
#include "tools/demo-check/lint_files.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/d3dx/image_size.h"
#include "resources/data/data_access.h"
#include "resources/textures/texture_library.h"
#include "script/show_state.h"

namespace {

// The first bytes of the formats the texture loader reads (TGA has no signature).
bool looksLikeImage(const unsigned char* b, std::size_t n, const std::string& name) {
    auto starts = [&](const char* magic, std::size_t at = 0) {
        const std::size_t len = std::strlen(magic);
        return n >= at + len && std::memcmp(b + at, magic, len) == 0;
    };
    const std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : "";
    // RIFF is a container other formats share, so WEBP must also stand at byte 8.
    return starts("\x89PNG") || starts("\xFF\xD8\xFF") || starts("BM") || starts("GIF8") ||
           (starts("RIFF") && starts("WEBP", 8)) || ext == ".tga" || ext == ".TGA";
}

bool exists(const std::string& name, DataSource::DataBuffer& bytes) {
    return showState().data.readAll(name, bytes);
}

// Why one image file does not load, or "" when it looks loadable.
std::string imageFailure(const std::string& name) {
    DataSource::DataBuffer bytes;
    if (!exists(name, bytes))
        return showState().data.folder() ? "it is missing" : "it cannot be unpacked from the archive";
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.chars());
    if (!looksLikeImage(b, bytes.size(), name)) return "it is not an image";
    // The zeros give the limit test below defined values even when no format claims a size.
    UINT width = 0, height = 0;
    for (D3DXIMAGE_FILEFORMAT f : {D3DXIFF_PNG, D3DXIFF_BMP, D3DXIFF_JPG, D3DXIFF_GIF, D3DXIFF_WEBP, D3DXIFF_TGA})
        if (claimedImageSize(b, bytes.size(), f, &width, &height)) break;
    if (width > kMaxImageSide || height > kMaxImageSide)
        return "it is too large: " + std::to_string(width) + " x " + std::to_string(height) +
               ", the limit is " + std::to_string(kMaxImageSide) + " a side";
    return "";
}

}  // namespace

// An image that looks loadable but is absent from the library leaves decoding as the remaining
// cause, hence the fallback to damaged. The alpha image is examined only when the main one shows
// no problem, so the first cause found is the one told.
std::string textureFailure(const std::string& name, const std::string& alpha) {
    if (TextureLibrary::findTexture(name) >= 0) return "";
    std::string why = imageFailure(name);
    if (why.empty() && !alpha.empty()) {
        why = imageFailure(alpha);
        if (!why.empty()) why = "its alpha image \"" + alpha + "\": " + why;
    }
    return "fails to load: " + (why.empty() ? std::string("it is damaged: it does not decode") : why);
}

std::string captureFailure(const std::string& name, double width, double height) {
    if (TextureLibrary::findTexture(name) >= 0) return "";
    char size[64];
    std::snprintf(size, sizeof size, "%.14g x %.14g", width, height);
    const double largest = kLargestTextureSide;
    // Negated so that NaN, for which both comparisons are false, lands here too, as 0.5 x 64 does;
    // an infinite side goes on to the next case.
    const std::string why = !(width >= 1 && height >= 1) ? "sides must be 1 or more"
                            : width > largest || height > largest
                                ? "larger than the device's largest texture side, " +
                                      std::to_string(kLargestTextureSide)
                                : "the device could not make it";
    return std::string("of ") + size + " could not be created: " + why;
}

const char* fileFailure(const std::string& name, bool inDataFolder) {
    // Members of an archive cannot be looked up on disk, so a packed show gets no verdict.
    if (inDataFolder && !showState().data.folder()) return nullptr;
    std::error_code error;
    // With the error code passed, a path that cannot be examined counts as missing instead of
    // throwing.
    if (std::filesystem::is_regular_file(inDataFolder ? DataSource::dataPath(name) : name, error))
        return nullptr;
    return "fails to load: it is missing";
}

std::string otherBaseHint(const std::string& name, const char* function, bool inDataFolder) {
    if (!showState().data.folder()) return "";
    std::error_code error;
    const std::string folder = DataSource::dataPath("");
    if (!inDataFolder) {
        if (!std::filesystem::is_regular_file(DataSource::dataPath(name), error)) return "";
        return std::string(": ") + function + " paths are relative to the show folder, not " + folder +
               "; \"" + DataSource::dataPath(name) + "\" names " + DataSource::dataPath(name);
    }
    if (!std::filesystem::is_regular_file(name, error)) return "";
    // The script wrote the folder itself, so it is applied twice: `data/a.x` is looked up as
    // `data/data/a.x`, and the hint offers `a.x`.
    if (name.rfind(folder, 0) == 0)
        return std::string(": ") + function + " reads from " + folder + ", so this is " + DataSource::dataPath(name) +
               "; \"" + name.substr(folder.size()) + "\" names " + name;
    return std::string(": ") + function + " reads from " + folder + ", and " + name +
           " lies in the show folder, outside " + folder;
}

int laterCallLine(const std::string& file, int after, const std::string& function, const std::string& name) {
    const std::string folder = DataSource::dataPath("");
    if (file.rfind(folder, 0) != 0) return 0;
    DataSource::DataBuffer text;
    if (!showState().data.readAll(file.substr(folder.size()), text)) return 0;
    const std::string_view source(text.chars(), text.size());
    int line = 1;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\n') ++line;
        // Newlines are counted before this test, so with `after` 3 matching starts once the third
        // newline is reached.
        if (line <= after || source.compare(i, function.size(), function) != 0) continue;
        std::size_t j = i + function.size();
        while (j < source.size() && (source[j] == ' ' || source[j] == '\t' || source[j] == '(')) ++j;
        // The closing quote must equal the opening one, so `a.jp` does not match a call naming
        // `a.jpg`. Bounds are tested before each index.
        if (j < source.size() && (source[j] == '\'' || source[j] == '"') &&
            source.compare(j + 1, name.size(), name) == 0 && j + 1 + name.size() < source.size() &&
            source[j + 1 + name.size()] == source[j])
            return line;
    }
    return 0;
}
