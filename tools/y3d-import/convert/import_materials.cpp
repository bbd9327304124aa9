// Materials: colours, shininess, transparency, two-sided and additive flags, and the colour,
// alpha and reflection maps with their file names as the show's data folder will hold them.
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/y3d-import/convert/import_images.h"
#include "tools/y3d-import/convert/import_internal.h"

namespace y3dimport {
namespace {

// Writes the scene's materials in their source order. For each one writeMaterials fills a
// description from the library's properties, opens the material in the writer, lets maps add the
// texture maps while it is open, then closes it. forEachMap decides which maps count and in what
// order, and defaultTextureName gives the name used when the options choose none. The report
// gathers the texture name pairs, the maps left out and the materials converted.
constexpr std::uint32_t kAdditive = 1, kTwoSided = 4;

// A missing property gives `fallback` and leaves `alpha` untouched, so the caller must set it
// beforehand. Values that are not finite become 0 for a colour channel and 1 for alpha.
Y3dRgb colour(const aiMaterial& m, const char* key, unsigned type, unsigned index, Y3dRgb fallback, float* alpha = nullptr) {
    aiColor4D c;
    if (m.Get(key, type, index, c) != AI_SUCCESS) return fallback;
    auto clean = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    if (alpha) *alpha = std::isfinite(c.a) ? c.a : 1.0f;
    return {clean(c.r), clean(c.g), clean(c.b)};
}

// Backslashes count as separators on every platform, so "maps\wood.tga" gives "wood.tga".
std::string baseName(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string defaultTextureName(const aiScene& scene, const std::string& source, bool convertImages) {
    std::string name = baseName(source);
    // A path such as "*3" refers to an image inside the file. Height 0 marks one stored in
    // compressed form, whose hint serves as the extension: "*3" with hint "jpg" gives
    // "texture3.jpg". Raw pixels, or no hint, give "png".
    if (!source.empty() && source[0] == '*') {
        const aiTexture* t = scene.GetEmbeddedTexture(source.c_str());
        std::string hint = t && t->mHeight == 0 && t->achFormatHint[0] ? t->achFormatHint : "png";
        name = "texture" + source.substr(1) + "." + hint;
    }
    // "bricks.dds" becomes "bricks.png"; a name without a dot just gains the ending.
    if (convertImages && !playerReadsImageKind(name)) {
        const std::size_t dot = name.rfind('.');
        name = (dot == std::string::npos ? name : name.substr(0, dot)) + ".png";
    }
    return name;
}

void forEachMap(const aiMaterial& m, const std::function<void(std::uint16_t slot, const std::string& path)>& use) {
    struct Slot {
        aiTextureType type;
        std::uint16_t slot;
    };
    // Diffuse and base colour share slot 0, and the first with a path wins, so a material that
    // names both still gets one colour map.
    bool colourDone = false;
    for (const Slot s : {Slot{aiTextureType_DIFFUSE, 0}, Slot{aiTextureType_BASE_COLOR, 0},
                         Slot{aiTextureType_OPACITY, 1}, Slot{aiTextureType_REFLECTION, 2}}) {
        aiString path;
        // An empty path counts as no map and leaves colourDone unset, so base colour can still
        // fill the slot.
        if (m.GetTexture(s.type, 0, &path) != AI_SUCCESS || path.length == 0) continue;
        if (s.slot == 0 && colourDone) continue;
        colourDone = colourDone || s.slot == 0;
        use(s.slot, path.C_Str());
    }
}

namespace {

// The written name: the one --textures chose, else the image's own file name (or one made
// for an image inside the file).
std::string textureName(const Converter& c, const std::string& source) {
    // Looked up by the path exactly as the source spells it, not by its base name. The prefix goes
    // before a chosen name as well as a default one.
    const auto chosen = c.options.textureNames.find(source);
    return c.options.texturePrefix +
           (chosen != c.options.textureNames.end() ? chosen->second : defaultTextureName(c.scene, source, c.options.convertImages));
}

void maps(Converter& c, const aiMaterial& m, const std::string& name) {
    forEachMap(m, [&](std::uint16_t slot, const std::string& path) {
        const std::string written = textureName(c, path);
        c.writer.textureMap(slot, written);
        c.report.textures.emplace_back(path, written);
    });
    // These kinds have no slot in the format; they are reported instead of vanishing silently.
    for (aiTextureType t : {aiTextureType_NORMALS, aiTextureType_SPECULAR, aiTextureType_EMISSIVE,
                            aiTextureType_HEIGHT, aiTextureType_LIGHTMAP, aiTextureType_METALNESS,
                            aiTextureType_DIFFUSE_ROUGHNESS, aiTextureType_AMBIENT_OCCLUSION})
        if (m.GetTextureCount(t) > 0)
            c.report.dropped.push_back(std::string(aiTextureTypeToString(t)) + " map of " + name +
                                       ": the format holds colour, alpha and reflection maps only");
}

}  // namespace

bool writeMaterials(Converter& c) {
    for (unsigned i = 0; i < c.scene.mNumMaterials && c.scene.mMaterials; ++i) {
        const aiMaterial* src = c.scene.mMaterials[i];
        Y3dMaterialDesc d;
        // An empty material still gets its chunk: faces refer to materials by their number in the
        // source, and skipping one would shift all those after it.
        if (!src) {
            c.writer.beginMaterial(d);
            c.writer.end();
            continue;
        }
        const aiMaterial& m = *src;
        aiString name;
        if (m.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) d.name = name.C_Str();
        float alpha = 1;
        d.diffuse = colour(m, AI_MATKEY_COLOR_DIFFUSE, {1, 1, 1});
        // Base colour overrides diffuse when present, since diffuse is passed as the fallback.
        // Only base colour supplies alpha; diffuse's own is ignored.
        d.diffuse = colour(m, AI_MATKEY_BASE_COLOR, d.diffuse, &alpha);
        d.ambient = colour(m, AI_MATKEY_COLOR_AMBIENT, {0, 0, 0});
        d.specular = colour(m, AI_MATKEY_COLOR_SPECULAR, {0, 0, 0});
        d.emissive = colour(m, AI_MATKEY_COLOR_EMISSIVE, {0, 0, 0});
        float shininess = 0, opacity = 1;
        // Scaled down by 100, so 32 becomes 0.32. Negative values become 0, but there is no upper
        // limit.
        if (m.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && std::isfinite(shininess))
            d.shininess = std::max(shininess, 0.0f) / 100.0f;
        if (m.Get(AI_MATKEY_OPACITY, opacity) != AI_SUCCESS || !std::isfinite(opacity)) opacity = 1;
        // The lower of the two decides and they are not multiplied: opacity 0.5 with alpha 0.8
        // gives transparency 0.5, not 0.6. The clamp catches source values outside 0 to 1.
        d.transparency = std::clamp(1.0f - std::min(opacity, alpha), 0.0f, 1.0f);
        int twoSided = 0, blend = 0;
        if (m.Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS && twoSided) d.flags |= kTwoSided;
        if (m.Get(AI_MATKEY_BLEND_FUNC, blend) == AI_SUCCESS && blend == aiBlendMode_Additive) d.flags |= kAdditive;
        // Named as the report names it: a material without a name by its number.
        const std::string label = d.name.empty() ? "unnamed material " + std::to_string(i) : "material \"" + d.name + "\"";
        c.writer.beginMaterial(d);
        // Must stay between beginMaterial and end, so that the maps land inside this material.
        maps(c, m, label);
        c.writer.end();
        c.report.converted.push_back(label);
    }
    return true;
}

}  // namespace y3dimport
