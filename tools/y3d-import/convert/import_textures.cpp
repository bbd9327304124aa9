// --textures: the referenced images copied into the show's data folder.
#include <assimp/scene.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "tools/y3d-import/convert/import_scene.h"

namespace fs = std::filesystem;

namespace {

// What the player's image loader reads.
bool readable(const std::string& name) {
    std::string ext = fs::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
    for (const char* known : {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".gif", ".pcx", ".tif", ".tiff", ".webp"})
        if (ext == known) return true;
    return false;
}

bool writeBytes(const fs::path& to, const void* data, std::size_t size) {
    std::ofstream out(to, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

}  // namespace

bool copyTextures(const aiScene& scene, const std::string& inputFolder, const std::string& folder,
                  const ImportOptions& options, ImportReport& report) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) return false;
    std::set<std::string> done;
    for (const auto& [source, written] : report.textures) {
        const std::string name = written.substr(std::min(options.texturePrefix.size(), written.size()));
        if (!done.insert(name).second) continue;
        const fs::path to = fs::path(folder) / name;
        if (!readable(name)) {
            report.dropped.push_back("image \"" + source + "\": not copied, the player cannot read this kind of image (convert it to PNG)");
            continue;
        }
        if (!source.empty() && source[0] == '*') {
            const aiTexture* t = scene.GetEmbeddedTexture(source.c_str());
            if (!t || t->mHeight != 0 || !t->pcData) {
                report.dropped.push_back("image \"" + source + "\": an uncompressed image inside the file is not written");
                continue;
            }
            if (!writeBytes(to, t->pcData, t->mWidth)) report.dropped.push_back("image \"" + source + "\": cannot write " + to.string());
            else report.converted.push_back("image \"" + name + "\" written from the file");
            continue;
        }
        std::string relative = source;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const fs::path from = fs::path(relative).is_absolute() ? fs::path(relative) : fs::path(inputFolder) / relative;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        if (ec) report.dropped.push_back("image \"" + source + "\": cannot copy: " + ec.message());
        else report.converted.push_back("image \"" + name + "\" copied");
    }
    return true;
}
