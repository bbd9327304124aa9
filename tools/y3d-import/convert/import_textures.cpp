// --textures: the referenced images copied into the show's data folder.
#include <assimp/scene.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "tools/y3d-import/convert/import_images.h"
#include "tools/y3d-import/convert/import_scene.h"

namespace fs = std::filesystem;

namespace {

// Lower case, without the dot.
std::string extension(const std::string& name) {
    // path::extension keeps the dot and the case, so "Wood.JPG" gives ".JPG", then ".jpg", then
    // "jpg". A name without an extension gives an empty string.
    std::string ext = fs::path(name).extension().string();
    // The lambda takes an unsigned char because std::tolower is undefined for the negative values
    // a plain char can hold.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return ext.empty() ? ext : ext.substr(1);
}

bool writeBytes(const fs::path& to, const void* data, std::size_t size) {
    std::ofstream out(to, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// On failure `why` holds the reason; the comma expressions below set it and return false in one
// statement.
bool readBytes(const fs::path& from, std::vector<std::uint8_t>& bytes, std::string& why) {
    std::error_code ec;
    const auto size = fs::file_size(from, ec);
    if (ec) return why = ec.message(), false;
    if (size > 0x7FFFFFFF) return why = "the file is too big", false;
    std::ifstream in(from, std::ios::binary);
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read sets the stream's fail state, so a file that shrank after its size was taken
    // counts as unreadable. An empty file passes, with `bytes` empty.
    return in ? true : (why = "cannot read " + from.string(), false);
}

// An image stored inside the source file, written to `to` (as PNG when `png`).
void embedded(const aiScene& scene, const std::string& source, const fs::path& to, bool png, ImportReport& report) {
    // In assimp an embedded texture with mHeight 0 is a whole compressed file of mWidth bytes;
    // otherwise it is mWidth by mHeight raw texels. Texels go through the PNG writer whatever
    // `png` says, since they have no file format of their own.
    const aiTexture* t = scene.GetEmbeddedTexture(source.c_str());
    std::string why;
    bool ok = false;
    if (!t || !t->pcData) why = "the file does not hold it";
    else if (t->mHeight != 0) ok = texelsToPng(reinterpret_cast<const std::uint8_t*>(t->pcData), t->mWidth, t->mHeight, to.string(), why);
    else if (png && std::string(t->achFormatHint) != "png") ok = imageToPng(std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(t->pcData),
                                                            reinterpret_cast<const std::uint8_t*>(t->pcData) + t->mWidth),
                                  t->achFormatHint, to.string(), why);
    else ok = writeBytes(to, t->pcData, t->mWidth) || (why = "cannot write " + to.string(), false);
    if (ok) report.converted.push_back("image \"" + to.filename().string() + "\" written from the file");
    else report.dropped.push_back("image \"" + source + "\": " + why);
}

}  // namespace

// False means only that the folder is not there. A failed image adds a line to report.dropped and
// the loop goes on, so the caller still gets true.
bool copyTextures(const aiScene& scene, const std::string& inputFolder, const std::string& folder,
                  const ImportOptions& options, ImportReport& report) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) return false;
    std::set<std::string> done;
    for (const auto& [source, written] : report.textures) {
        // The scene's names carry the prefix, the files on disk do not: with prefix "tex/",
        // "tex/wood.png" is written as "wood.png". The min keeps substr from throwing when a name
        // is shorter than the prefix.
        const std::string name = written.substr(std::min(options.texturePrefix.size(), written.size()));
        // Several sources may map to one file name; the first in report.textures is used. The name
        // is marked before the copy, so a failure is not tried again.
        if (!done.insert(name).second) continue;
        const fs::path to = fs::path(folder) / name;
        // "wood.tga" written as "wood.png" is converted; "wood.jpg" kept as "wood.jpg" is copied
        // byte for byte. An embedded source such as "*0" has no extension, so embedded() also
        // looks at the format hint before it converts.
        const bool convert = extension(name) == "png" && extension(fs::path(source).filename().string()) != "png";
        if (!source.empty() && source[0] == '*') {
            embedded(scene, source, to, convert, report);
            continue;
        }
        std::string relative = source, why;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const fs::path from = fs::path(relative).is_absolute() ? fs::path(relative) : fs::path(inputFolder) / relative;
        std::vector<std::uint8_t> bytes;
        if (!convert) {
            // copy_file clears `ec` when it succeeds, so an error left by create_directories or an
            // earlier image is not reported against this one.
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
            if (ec) report.dropped.push_back("image \"" + source + "\": cannot copy: " + ec.message());
            else report.converted.push_back("image \"" + name + "\" copied");
        } else if (!readBytes(from, bytes, why) || !imageToPng(bytes, extension(relative), to.string(), why)) {
            report.dropped.push_back("image \"" + source + "\": cannot convert it to PNG: " + why);
        } else {
            report.converted.push_back("image \"" + source + "\" converted to \"" + name + "\"");
        }
    }
    return true;
}
