#include "app/sync/show_sync.h"

#include "app/sync/sync_session.h"
#include "script/effect.h"
#include "script/layers.h"
#include "script/show_state.h"

namespace {

constexpr int kFloatKind = 0, kVectorKind = 1, kColourKind = 6;

}  // namespace

std::string syncLayerName(const Show&, std::int32_t layer) { return "layer " + std::to_string(layer); }

int syncComponentCount(int kind) {
    switch (kind) {
        case kFloatKind: return 1;
        case kVectorKind: return 2;  // every vector key function of the effects sets x and y
        case kColourKind: return 4;
        default: return 0;
    }
}

const char* syncComponentName(int kind, int component) {
    static const char* const kVector[] = {"x", "y"};
    static const char* const kColour[] = {"r", "g", "b", "a"};
    if (kind == kVectorKind) return kVector[component];
    if (kind == kColourKind) return kColour[component];
    return "";
}

void ShowSync::bind(const Show& show, SyncSession& session) {
    bindings_.clear();
    std::size_t trackCount = 0;
    for (const auto& layer : show.layers) trackCount += layer->effect()->tracks().size();
    // Sized once: the tracks point into it.
    overrides_.assign(trackCount, TrackOverride{});
    std::uint32_t o = 0;
    for (std::size_t l = 0; l < show.layers.size(); ++l) {
        const auto tracks = show.layers[l]->effect()->tracks();
        const std::string layerName = syncLayerName(show, std::int32_t(l));
        for (std::uint32_t t = 0; t < tracks.size(); ++t, ++o) {
            const KeyTrack* track = tracks[t].track;
            const int kind = track->kind();
            for (int c = 0; c < syncComponentCount(kind); ++c) {
                std::string name = layerName + "." + tracks[t].name;
                if (kind != kFloatKind) name += std::string(".") + syncComponentName(kind, c);
                bindings_.push_back({std::int32_t(l), t, c, session.addTrack(name), o});
            }
            track->setOverride(&overrides_[o]);
        }
    }
}

void ShowSync::apply(const SyncSession& session, double row) {
    for (TrackOverride& o : overrides_) o.mask = 0;
    for (const SyncBinding& b : bindings_) {
        if (b.sessionTrack < 0) continue;
        const SyncTrack& t = session.track(std::size_t(b.sessionTrack));
        if (t.empty()) continue;
        TrackOverride& o = overrides_[b.overrideIndex];
        o.mask |= 1u << b.component;
        o.value[b.component] = float(t.valueAt(row));
    }
}
