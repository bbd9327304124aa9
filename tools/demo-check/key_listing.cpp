/*
 * Turns tracks of several key types into plain lists of numbers and prints them for each layer. A
 * track's kind number selects the concrete track type, and small templates then read the key
 * through that type. Printing goes from layers to their effects' tracks to single keys, and relies
 * on the same value and time lookups that other tools can call.
 */
#include "tools/demo-check/key_listing.h"

#include "anim/tracks.h"
#include "script/effect.h"
#include "script/layers.h"

namespace {

// The cast is unchecked: Track must be the type that belongs to the track's kind, which the switch
// in keyValues settles. An index past the end gives an empty list.
template <class Track, class Values>
std::vector<double> valuesOf(const KeyTrack& track, std::size_t i, Values values) {
    const auto& keys = static_cast<const Track&>(track).keys();
    return i < keys.size() ? values(keys[i]) : std::vector<double>{};
}

template <class Track>
double timeOf(const KeyTrack& track, std::size_t i) {
    const auto& keys = static_cast<const Track&>(track).keys();
    return i < keys.size() ? keys[i].time : 0.0;
}

void printKeysOf(std::FILE* out, std::size_t layer, const NamedTrack& named) {
    if (!named.track) return;
    std::fprintf(out, "  layer %zu %s:\n", layer, named.name);
    // Each listed kind gives at least one value for an existing key, so an empty result for key 0
    // means the kind has no listing. The count is tested first because a track without keys also
    // gives an empty result; it prints just its heading.
    if (named.track->keyCount() > 0 && keyValues(*named.track, 0).empty()) {
        std::fprintf(out, "    (keys of another kind)\n");
        return;
    }
    for (std::size_t i = 0; i < named.track->keyCount(); ++i) {
        std::fprintf(out, "    %g:", keyTime(*named.track, i));
        // The first value follows a space and later ones a comma: a vector key at time 2 prints as
        // "2: 1, 0, 0.5".
        const char* separator = " ";
        for (double v : keyValues(*named.track, i)) {
            std::fprintf(out, "%s%g", separator, v);
            separator = ", ";
        }
        std::fprintf(out, "\n");
    }
}

}  // namespace

std::vector<double> keyValues(const KeyTrack& track, std::size_t i) {
    switch (track.kind()) {
        case 0: return valuesOf<FloatTrack>(track, i, [](const FloatKey& k) { return std::vector<double>{k.value}; });
        case 1:
            return valuesOf<VectorTrack>(track, i,
                                         [](const VectorKey& k) { return std::vector<double>{k.x, k.y, k.z}; });
        case 2:
            return valuesOf<QuaternionTrack>(
                track, i, [](const QuaternionKey& k) { return std::vector<double>{k.x, k.y, k.z, k.w}; });
        case 6:
            return valuesOf<ColourTrack>(track, i, [](const ColourKey& k) {
                return std::vector<double>{k.red, k.green, k.blue, k.alpha};
            });
        default: return {};
    }
}

// The cases must match those of keyValues: a kind added only there would list its values with
// every time as 0.
double keyTime(const KeyTrack& track, std::size_t i) {
    switch (track.kind()) {
        case 0: return timeOf<FloatTrack>(track, i);
        case 1: return timeOf<VectorTrack>(track, i);
        case 2: return timeOf<QuaternionTrack>(track, i);
        case 6: return timeOf<ColourTrack>(track, i);
        default: return 0.0;
    }
}

void printAllKeys(std::FILE* out) {
    std::fprintf(out, "--- keys ---\n");
    for (std::size_t i = 0; i < layerCount(); ++i) {
        const Layer* layer = findLayer(static_cast<std::int32_t>(i));
        // Layers that are not found or have no effect are skipped, but the printed numbers remain
        // the layers' own indices.
        if (!layer || !layer->effect()) continue;
        for (const NamedTrack& t : layer->effect()->tracks()) printKeysOf(out, i, t);
    }
}
