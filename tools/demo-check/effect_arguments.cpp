#include "tools/demo-check/effect_arguments.h"

#include <string>

#include "effects/capture/capture_effect.h"
#include "effects/muglu/muglu_effect.h"
#include "resources/textures/texture_library.h"

namespace {

std::string textureText(const TextureLibrary& textures, int index) {
    if (index < 0) return "none";
    return "\"" + textures.textureName(index) + "\" (" + std::to_string(index) + ")";
}

const char* filterName(DWORD filter) {
    return filter == D3DTEXF_LINEAR ? "linear" : filter == D3DTEXF_POINT ? "point" : "other";
}

// Texture, blend factors and filtering, as the muglu layers take them.
void printDrawing(std::FILE* out, const TextureLibrary& textures, int texture, DWORD source,
                  DWORD dest, DWORD filter) {
    std::fprintf(out, "    arguments: texture %s, blend %u, %u, filter %s\n",
                 textureText(textures, texture).c_str(), static_cast<unsigned>(source),
                 static_cast<unsigned>(dest), filterName(filter));
}

}  // namespace

void printEffectArguments(std::FILE* out, const TextureLibrary& textures, const Effect& effect) {
    if (const auto* muglu = dynamic_cast<const MugluEffect*>(&effect)) {
        printDrawing(out, textures, muglu->texture(), muglu->sourceBlend(), muglu->destBlend(),
                     muglu->minFilter());
    } else if (const auto* capture = dynamic_cast<const CaptureEffect*>(&effect)) {
        std::fprintf(out, "    arguments: %s, capture texture %s%s\n",
                     capture->beginMode() ? "begin" : "end",
                     textureText(textures, capture->texture()).c_str(),
                     capture->texture() < 0 ? " (draws nothing)" : "");
    }
}
