/*
 * Finds out an effect's concrete kind by dynamic_cast and reads its texture and drawing settings
 * through that class. The printing function and the name lookup each try the same three kinds, and
 * an effect of another kind falls through to no output or an empty name. Throughout, a negative
 * texture index means there is no texture.
 */
#include "tools/demo-check/effect_arguments.h"

#include <string>

#include "effects/capture/capture_effect.h"
#include "effects/image/image_effect.h"
#include "effects/muglu/muglu_effect.h"
#include "resources/textures/texture_library.h"

namespace {

std::string textureText(int index) {
    if (index < 0) return "none";
    // Index 3 with the name logo reads "logo" (3), so textures that share a name can still be told
    // apart.
    return "\"" + TextureLibrary::textureName(index) + "\" (" + std::to_string(index) + ")";
}

const char* filterName(DWORD filter) {
    return filter == D3DTEXF_LINEAR ? "linear" : filter == D3DTEXF_POINT ? "point" : "other";
}

// Texture, blend factors and filtering, as the image and muglu layers take them.
void printDrawing(std::FILE* out, int texture, DWORD source, DWORD dest, DWORD filter) {
    // DWORD is an unsigned long on Windows, so the factors are cast to match %u. The string from
    // textureText lives until the call ends, which keeps its c_str valid.
    std::fprintf(out, "    arguments: texture %s, blend %u, %u, filter %s\n",
                 textureText(texture).c_str(), static_cast<unsigned>(source),
                 static_cast<unsigned>(dest), filterName(filter));
}

// The texture index the effect draws with or into; -1 for none and for kinds without one.
int effectTexture(const Effect& effect) {
    if (const auto* image = dynamic_cast<const ImageEffect*>(&effect)) return image->texture();
    if (const auto* muglu = dynamic_cast<const MugluEffect*>(&effect)) return muglu->texture();
    if (const auto* capture = dynamic_cast<const CaptureEffect*>(&effect)) return capture->texture();
    return -1;
}

}  // namespace

std::string effectTextureName(const Effect& effect) {
    const int texture = effectTexture(effect);
    // The check comes first so that a negative index is never passed to the texture library.
    return texture < 0 ? "" : TextureLibrary::textureName(texture);
}

void printEffectArguments(std::FILE* out, const Effect& effect) {
    if (const auto* image = dynamic_cast<const ImageEffect*>(&effect)) {
        printDrawing(out, image->texture(), image->sourceBlend(), image->destBlend(), image->filter());
    } else if (const auto* muglu = dynamic_cast<const MugluEffect*>(&effect)) {
        // Only the minifying filter is shown for this kind.
        printDrawing(out, muglu->texture(), muglu->sourceBlend(), muglu->destBlend(),
                     muglu->minFilter());
    } else if (const auto* capture = dynamic_cast<const CaptureEffect*>(&effect)) {
        std::fprintf(out, "    arguments: %s, capture texture %s%s\n",
                     capture->beginMode() ? "begin" : "end",
                     textureText(capture->texture()).c_str(),
                     capture->texture() < 0 ? " (draws nothing)" : "");
    }
}
