// --textures: the images the materials name, checked, converted where needed and named so
// that nothing in the show's data folder is overwritten, then written there.
#include <assimp/scene.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "tools/y3d-import/convert/import_images.h"
#include "tools/y3d-import/convert/import_internal.h"

namespace fs = std::filesystem;

namespace {

// Lower case, without the dot.
std::string extension(const std::string& name) {
    std::string ext = fs::path(name).extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold in names outside ASCII.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    // The dot counts as part of the extension here: "Wood.TIF" gives ".tif" and then "tif", while
    // "wood." gives "." and then an empty string.
    return ext.empty() ? ext : ext.substr(1);
}

bool readBytes(const fs::path& from, std::vector<std::uint8_t>& bytes, std::string& why) {
    std::error_code ec;
    // The comma form used for failures here and below assigns the reason to `why` first and then
    // returns false.
    if (!fs::is_regular_file(from, ec)) return why = "it is not a file here", false;
    const auto size = fs::file_size(from, ec);
    if (ec) return why = ec.message(), false;
    if (size > 0x7FFFFFFF) return why = "the file is too big", false;
    std::ifstream in(from, std::ios::binary);
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One test covers both a file that could not be opened and one that delivered fewer bytes than
    // its size promised, since a short read sets the fail bit. An empty file passes with no bytes.
    return in ? true : (why = "cannot read " + from.string(), false);
}

// Whether `path` lies inside `folder` (both as the file system resolves them, links included).
bool inside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec), file = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path relative = file.lexically_relative(base);
    // The test goes by path components, not by string prefix. With base /show/in, the file
    // /show/in/tex/a.png becomes tex/a.png and passes, whereas /show/in2/a.png becomes
    // ../in2/a.png and is refused for its leading "..". An empty result means that no relative
    // path exists, as between two drives.
    return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute();
}

// An image stored inside the source file, as the bytes of the file to write.
bool embedded(const aiScene& scene, const std::string& source, bool png, std::vector<std::uint8_t>& out, std::string& why) {
    const aiTexture* t = scene.GetEmbeddedTexture(source.c_str());
    if (!t || !t->pcData) return why = "the file does not hold it", false;
    // The library uses a height of 0 to mark an image kept as a compressed file, with mWidth as
    // its length in bytes. Any other height means raw texels, which have no file form of their own
    // and so become PNG whatever `png` says.
    if (t->mHeight != 0) return texelsToPng(reinterpret_cast<const std::uint8_t*>(t->pcData), t->mWidth, t->mHeight, out, why);
    const auto* data = reinterpret_cast<const std::uint8_t*>(t->pcData);
    std::vector<std::uint8_t> bytes(data, data + t->mWidth);
    // Data already hinted as "png" skips the conversion and goes through the same check as an
    // image that keeps its format.
    if (png && std::string(t->achFormatHint) != "png") return imageToPng(bytes, t->achFormatHint, out, why);
    if (!playerDecodes(bytes)) return why = "it is not an image the player reads", false;
    out = std::move(bytes);
    return true;
}

// A file the material names, as the bytes to write: a copy of an image the player reads, or
// the PNG of one it does not.
bool external(const std::string& source, const std::string& inputFolder, bool png, bool allowOutside,
              std::vector<std::uint8_t>& out, std::string& why) {
    std::string relative = source;
    // Backslashes become slashes first, so that paths stored by Windows programs split into
    // folders on other systems too.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const fs::path from = fs::path(relative).is_absolute() ? fs::path(relative) : fs::path(inputFolder) / relative;
    // This comes before the read, so the contents of a refused file are never loaded.
    if (!allowOutside && !inside(from, inputFolder))
        return why = "it lies outside the folder of the input (--allow-outside copies it)", false;
    std::vector<std::uint8_t> bytes;
    if (!readBytes(from, bytes, why)) return false;
    // The name chosen for the output decides: "wood.tif" planned as "wood.png" is converted, while
    // a source already ending in .png is copied byte for byte if the player reads it.
    if (png && extension(relative) != "png") {
        if (imageToPng(bytes, extension(relative), out, why)) return true;
        return why = "cannot convert it to PNG: " + why, false;
    }
    if (!playerDecodes(bytes)) return why = "it is not an image the player reads", false;
    out = std::move(bytes);
    return true;
}

// `name` itself or "stem-N.ext" for the first N from 2 that no other image of this import
// takes and that the folder does not hold with other bytes.
std::string freeName(const std::string& name, const std::vector<std::uint8_t>& bytes, const fs::path& folder,
                     const std::map<std::string, const std::vector<std::uint8_t>*>& taken, bool& present) {
    const fs::path p(name);
    const std::string stem = p.stem().string(), ext = p.extension().string();
    for (int n = 1;; ++n) {
        const std::string candidate = n == 1 ? name : stem + "-" + std::to_string(n) + ext;
        const auto other = taken.find(candidate);
        // Names planned earlier are looked up before the folder, because nothing has been written
        // yet and the folder cannot show them. Equal bytes share the name and count as present, so
        // the later entry is not written again; the earlier one stands before it in the list.
        if (other != taken.end() && *other->second == bytes) return present = true, candidate;  // the same image
        if (other != taken.end()) continue;
        std::vector<std::uint8_t> there;
        std::string why;
        std::error_code ec;
        if (!fs::exists(folder / candidate, ec)) return present = false, candidate;
        // A file with other bytes, or one that cannot be read for comparison, leaves the name
        // occupied and the loop tries the next number: "wood.png", then "wood-2.png", then
        // "wood-3.png".
        if (readBytes(folder / candidate, there, why) && there == bytes) return present = true, candidate;
    }
}

}  // namespace

std::vector<TextureFile> planTextures(const aiScene& scene, const std::string& inputFolder, const std::string& folder,
                                      ImportOptions& options, ImportReport& report) {
    std::vector<TextureFile> files;
    std::set<std::string> sources;
    std::map<std::string, const std::vector<std::uint8_t>*> taken;
    files.reserve(scene.mNumMaterials * 3u);  // `taken` points into it
    for (unsigned i = 0; i < scene.mNumMaterials && scene.mMaterials; ++i) {
        if (!scene.mMaterials[i]) continue;
        y3dimport::forEachMap(*scene.mMaterials[i], [&](std::uint16_t, const std::string& source) {
            // A source used by several materials is planned once. It is entered before the
            // attempt, so an image that fails is also reported only once.
            if (!sources.insert(source).second) return;
            const std::string name = y3dimport::defaultTextureName(scene, source, options.convertImages);
            const bool png = extension(name) == "png";
            TextureFile f{source, name, {}, false};
            std::string why;
            // A leading '*' marks a reference to an image stored in the scene; everything else is
            // taken as a path.
            const bool ok = !source.empty() && source[0] == '*' ? embedded(scene, source, png, f.bytes, why)
                                                                : external(source, inputFolder, png, options.allowOutside, f.bytes, why);
            if (!ok) {
                report.dropped.push_back("image \"" + source + "\": " + why);
                return;
            }
            f.name = freeName(name, f.bytes, folder, taken, f.present);
            // Only a name that differs from the default is recorded. The note can tell the two
            // causes apart because this image is not yet in `taken`: a hit on the default name
            // must come from an earlier one.
            if (f.name != name) {
                options.textureNames[source] = f.name;
                report.notes.push_back("image \"" + source + "\" is written as \"" + f.name + "\": \"" + name + "\" is " +
                                       (taken.count(name) ? "another image of this scene" : "another file in " + folder));
            }
            files.push_back(std::move(f));
            // The key and the pointer come from the stored element, since `f` has been moved from.
            // When two sources share a name and bytes, try_emplace keeps the first entry.
            taken.try_emplace(files.back().name, &files.back().bytes);
        });
    }
    return files;
}

bool writeTextures(const std::vector<TextureFile>& files, const std::string& folder, ImportReport& report, std::string& why) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The outcome is judged by whether the folder is there now, because create_directories also
    // returns false when it already existed.
    if (!fs::is_directory(folder)) return why = "cannot make the folder " + folder, false;
    for (const TextureFile& f : files) {
        // Extensions are compared in lower case, so "WOOD.PNG" written as "wood.png" is reported
        // as copied, not converted.
        const bool converted = f.source[0] != '*' && extension(f.source) != extension(f.name);
        const std::string what = f.source[0] == '*' ? "written from the file" : converted ? "converted to PNG" : "copied";
        if (f.present) {
            report.converted.push_back("image \"" + f.name + "\": already in " + folder);
            continue;
        }
        const fs::path to = fs::path(folder) / f.name;
        std::ofstream out(to, std::ios::binary);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
        if (!out) return why = "cannot write " + to.string(), false;
        // The origin is added only when the file name changed: "tex/wood.png" written as
        // "wood.png" gets none, "wood.tif" written as "wood.png" does. Embedded images have no
        // path to show.
        report.converted.push_back("image \"" + f.name + "\" " + what + (f.name != fs::path(f.source).filename().string() &&
                                   f.source[0] != '*' ? " from \"" + f.source + "\"" : ""));
    }
    return true;
}
