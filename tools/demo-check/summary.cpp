/*
 * Writes the text summary of a show in a fixed order, from the script's result down to the scenes.
 * The times and the music come in as arguments, while the clear colour, layers, textures and
 * scenes are read from program-wide state. The summary therefore has to be printed while that
 * state still holds what the script left there. Each helper ends its own lines except
 * printInterval, which adds to the line printLayer has begun.
 */
#include "tools/demo-check/summary.h"

#include <limits>

#include "anim/tracks.h"
#include "platform/d3dx/d3dx8.h"
#include "resources/textures/texture_library.h"
#include "scene/scene_list.h"
#include "script/clear.h"
#include "script/effect.h"
#include "script/layers.h"
#include "script/show_state.h"
#include "tools/demo-check/effect_arguments.h"
#include "tools/demo-check/music_info.h"

namespace {

const char* textureKindName(int kind) {
    switch (kind) {
    case TEXTURE_FILE: return "file";
    case TEXTURE_WITH_ALPHA: return "file with alpha image";
    case TEXTURE_CAPTURE: return "capture";
    default: return "?";
    }
}

void printInterval(std::FILE* out, const LayerInterval& interval) {
    std::fprintf(out, "[%g, ", interval.start);
    // An open interval carries infinity as its end, so a start of 5 prints as "[5, end of show]"
    // and not with "inf".
    if (interval.end == std::numeric_limits<float>::infinity())
        std::fprintf(out, "end of show]");
    else
        std::fprintf(out, "%g]", interval.end);
    if (interval.clear) {
        // Bit 0 is the target and bit 1 the depth buffer: flags 3 print "target and depth", 2
        // prints "depth". Other bits are not looked at, so 4 alone prints "nothing".
        const bool target = interval.clearFlags & 1u, depth = interval.clearFlags & 2u;
        std::fprintf(out, " clears %s", target && depth ? "target and depth"
                                        : target       ? "target"
                                        : depth        ? "depth"
                                                       : "nothing");
    }
}

void printLayer(std::FILE* out, std::size_t index, const Layer& layer) {
    // Used below without a null test, so a layer must have its effect by the time it is printed.
    const Effect* effect = layer.effect();
    std::fprintf(out, "  layer %zu: kind %d (%s)\n", index, effect->kindId(),
                 effectKindName(effect->kindId()));
    printEffectArguments(out, *effect);
    std::fprintf(out, "    intervals:");
    if (layer.intervals().empty()) std::fprintf(out, " none (never drawn)");
    for (const LayerInterval& interval : layer.intervals()) {
        std::fprintf(out, " ");
        printInterval(out, interval);
    }
    std::fprintf(out, "\n");
    // Tested only after the line break, so a layer without tracks still gets a finished intervals
    // line and just lacks the keys line.
    if (effect->tracks().empty()) return;
    std::fprintf(out, "    keys:");
    // A track that is named but not set is still listed, with 0 keys.
    for (const NamedTrack& t : effect->tracks())
        std::fprintf(out, " %s %zu", t.name, t.track ? t.track->keyCount() : 0);
    std::fprintf(out, "\n");
}

void printTextures(std::FILE* out) {
    const int count = TextureLibrary::textureCount();
    std::fprintf(out, "textures: %d\n", count);
    for (int i = 0; i < count; ++i) {
        const D3DXIMAGE_INFO* info = TextureLibrary::imageInfoAt(i);
        // A texture without image info keeps its line and shows its size as 0x0.
        std::fprintf(out, "  texture %d: \"%s\" %s %ux%u\n", i,
                     TextureLibrary::textureName(i).c_str(),
                     textureKindName(TextureLibrary::textureKind(i)), info ? info->Width : 0,
                     info ? info->Height : 0);
    }
}

void printScenes(std::FILE* out) {
    const auto scenes = SceneList::scenes();
    std::fprintf(out, "scenes: %zu\n", scenes.size());
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const Y3dScene& s = *scenes[i];
        std::fprintf(out, "  scene %zu: \"%s\" nodes %zu (meshes %zu, lights %zu, cameras %zu, dummies %zu)\n",
                     i, s.name.c_str(), s.nodes.size(), s.meshes.size(), s.lights.size(),
                     s.cameras.size(), s.dummies.size());
        std::fprintf(out, "    cameras:");
        if (s.cameras.empty()) std::fprintf(out, " none");
        for (const CameraNode* c : s.cameras) std::fprintf(out, " \"%s\"", c->name.c_str());
        std::fprintf(out, "\n");
    }
}

}  // namespace

void printShowSummary(std::FILE* out, const ShowState& state, const ShowMusic& music, bool scriptRan,
                      const std::string& scriptProblem) {
    std::fprintf(out, "--- summary ---\n");
    // The problem text counts only when the script did not run; without a text the line says
    // "failed".
    std::fprintf(out, "script: %s\n", scriptRan ? "ran" : !scriptProblem.empty() ? scriptProblem.c_str() : "failed");
    std::fprintf(out, "start time: %g\n", state.startTime);
    std::fprintf(out, "end time: %g\n", state.endTime);
    std::fprintf(out, "music start time: %g\n", state.musicStartTime);
    printShowMusic(out, music);
    std::fprintf(out, "clear colour: 0x%08X\n", static_cast<unsigned>(clearColour()));
    std::fprintf(out, "layers: %zu%s\n", layerCount(),
                 scriptRan || layerCount() == 0
                     ? ""
                     : " (created before the error; the player draws none)");
    // The layer is dereferenced at once, so findLayer has to know every index below layerCount().
    for (std::size_t i = 0; i < layerCount(); ++i)
        printLayer(out, i, *findLayer(static_cast<std::int32_t>(i)));
    printTextures(out);
    printScenes(out);
}
