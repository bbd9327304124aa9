#include "tools/demo-check/key_listing.h"

#include "anim/tracks.h"
#include "script/effect.h"
#include "script/layers.h"
#include "script/show_state.h"

namespace {

template <class Track, class Print>
void printTrack(std::FILE* out, const KeyTrack& track, Print print) {
    for (const auto& key : static_cast<const Track&>(track).keys()) {
        std::fprintf(out, "    %g:", key.time);
        print(key);
        std::fprintf(out, "\n");
    }
}

void printKeysOf(std::FILE* out, std::size_t layer, const NamedTrack& named) {
    if (!named.track) return;
    std::fprintf(out, "  layer %zu %s:\n", layer, named.name);
    switch (named.track->kind()) {
        case 0:
            printTrack<FloatTrack>(out, *named.track, [&](const FloatKey& k) { std::fprintf(out, " %g", k.value); });
            break;
        case 1:
            printTrack<VectorTrack>(out, *named.track,
                                    [&](const VectorKey& k) { std::fprintf(out, " %g, %g, %g", k.x, k.y, k.z); });
            break;
        case 2:
            printTrack<QuaternionTrack>(out, *named.track, [&](const QuaternionKey& k) {
                std::fprintf(out, " %g, %g, %g, %g", k.x, k.y, k.z, k.w);
            });
            break;
        case 6:
            printTrack<ColourTrack>(out, *named.track, [&](const ColourKey& k) {
                std::fprintf(out, " %g, %g, %g, %g", k.red, k.green, k.blue, k.alpha);
            });
            break;
        default: std::fprintf(out, "    (keys of another kind)\n"); break;
    }
}

}  // namespace

void printAllKeys(std::FILE* out, const Show& show) {
    std::fprintf(out, "--- keys ---\n");
    for (std::size_t i = 0; i < layerCount(show); ++i) {
        const Layer* layer = findLayer(show, static_cast<std::int32_t>(i));
        if (!layer || !layer->effect()) continue;
        for (const NamedTrack& t : layer->effect()->tracks()) printKeysOf(out, i, t);
    }
}
