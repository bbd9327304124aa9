/*
 * Lays a sync editor's values over a show's key tracks. bind names the components, asks the
 * session for their tracks and hands each show track a pointer into overrides_; apply then
 * rewrites those overrides for a row, and savedKeys merges the editor's keys with the script's for
 * writing back. bind has to run first, and again after a change of show, because bindings_,
 * tracks_ and overrides_ refer to one another by index and tracks_ keeps plain pointers to the
 * show's tracks.
 */
#include "app/sync/show_sync.h"

#include <algorithm>
#include <unordered_map>

#include "app/sync/sync_session.h"
#include "script/effect.h"
#include "script/layers.h"
#include "script/show_state.h"

namespace {

constexpr int kFloatKind = 0, kVectorKind = 1, kColourKind = 6;

}  // namespace

std::string syncLayerName(std::span<const std::string> names, std::int32_t layer) {
    // A negative layer becomes a huge index and so falls through to the numbered name.
    if (std::size_t(layer) < names.size() && !names[std::size_t(layer)].empty()) return names[std::size_t(layer)];
    return "layer " + std::to_string(layer);
}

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
    // The component is not range-checked here: it must lie below syncComponentCount(kind).
    if (kind == kVectorKind) return kVector[component];
    if (kind == kColourKind) return kColour[component];
    return "";
}

void ShowSync::bind(const Show& show, SyncSession& session, std::span<const std::string> layerNames) {
    bindings_.clear();
    tracks_.clear();
    std::size_t trackCount = 0;
    for (const auto& layer : show.layers) trackCount += layer->effect()->tracks().size();
    // Sized once: the tracks point into it.
    overrides_.assign(trackCount, TrackOverride{});
    // A name two layers share names neither: they go by their numbers.
    std::unordered_map<std::string, int> uses;
    for (const std::string& n : layerNames) ++uses[n];
    std::uint32_t o = 0;
    for (std::size_t l = 0; l < show.layers.size(); ++l) {
        const auto tracks = show.layers[l]->effect()->tracks();
        const bool shared = l < layerNames.size() && uses[layerNames[l]] > 1;
        // An empty span makes syncLayerName use the number: layers 1 and 4 both called "fog"
        // become "layer 1" and "layer 4".
        const std::string layerName = syncLayerName(shared ? std::span<const std::string>() : layerNames, std::int32_t(l));
        // o advances for tracks with no components too, so tracks_[i] and overrides_[i] belong
        // together; savedKeys relies on that when it compares its index with overrideIndex.
        for (std::uint32_t t = 0; t < tracks.size(); ++t, ++o) {
            const KeyTrack* track = tracks[t].track;
            const int kind = track->kind();
            for (int c = 0; c < syncComponentCount(kind); ++c) {
                std::string name = layerName + "." + tracks[t].name;
                if (kind != kFloatKind) name += std::string(".") + syncComponentName(kind, c);
                bindings_.push_back({std::int32_t(l), t, c, session.addTrack(name), o});
            }
            track->setOverride(&overrides_[o]);
            tracks_.push_back({track, std::int32_t(l), t});
        }
    }
}

void ShowSync::apply(const SyncSession& session, double row) {
    // Cleared first, so a component whose editor keys were all removed falls back to the script.
    for (TrackOverride& o : overrides_) o.mask = 0;
    for (const SyncBinding& b : bindings_) {
        if (b.sessionTrack < 0) continue;
        const SyncTrack& t = session.track(std::size_t(b.sessionTrack));
        if (t.empty()) continue;
        TrackOverride& o = overrides_[b.overrideIndex];
        // One bit per component: component 2 sets 4.
        o.mask |= 1u << b.component;
        o.value[b.component] = float(t.valueAt(row));
    }
}

std::vector<SavedKey> ShowSync::savedKeys(const SyncSession& session, std::size_t index, const BakeRules& rules,
                                          std::span<const std::size_t> kept) const {
    const KeyTrack& track = *tracks_[index].track;
    const int components = std::min(track.componentCount(), 4);
    // The script's keys, one linear list per component; then the editor's where it has keys.
    std::vector<std::vector<BakedKey>> lists(static_cast<std::size_t>(components));
    float key[5];
    for (std::size_t k = 0; k < track.keyCount(); ++k) {
        if (std::binary_search(kept.begin(), kept.end(), k)) continue;
        track.readKey(k, key);
        for (int c = 0; c < components; ++c) lists[std::size_t(c)].push_back({key[0], key[c + 1]});
    }
    bool fromEditor = false;

    for (const SyncBinding& b : bindings_) {
        if (b.overrideIndex != index || b.sessionTrack < 0 || b.component >= components) continue;
        const SyncTrack& t = session.track(std::size_t(b.sessionTrack));
        if (t.empty()) continue;
        // Replaces the script's keys for this component outright. A vector's z is not offered to
        // the editor, so its script keys stay.
        lists[std::size_t(b.component)] = bakeSyncTrack(t, rules);
        fromEditor = true;
    }
    std::vector<SavedKey> out;
    if (!fromEditor) return out;
    std::vector<double> times;
    for (const auto& list : lists)
        for (const BakedKey& k : list) times.push_back(k.time);
    // Sorted and made unique, the times of all lists give one merge step each.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // Keys of one list at the same time (a jump, as a track's default key and the script's
    // first one make) stay as many keys, in their order.
    std::vector<std::size_t> next(lists.size(), 0);
    for (double t : times) {
        std::size_t copies = 1;
        std::vector<std::pair<std::size_t, std::size_t>> at(lists.size());  // first, count
        for (std::size_t c = 0; c < lists.size(); ++c) {
            // times is ascending, so next moves forward and each list is walked once.
            std::size_t& i = next[c];
            while (i < lists[c].size() && lists[c][i].time < t) ++i;
            std::size_t n = 0;
            while (i + n < lists[c].size() && lists[c][i + n].time == t) ++n;
            at[c] = {i, n};
            copies = std::max(copies, n);
        }
        for (std::size_t j = 0; j < copies; ++j) {
            SavedKey k;
            k.time = float(t);
            for (std::size_t c = 0; c < lists.size(); ++c) {
                const auto [first, n] = at[c];
                // With two keys at t in one list (0, 1), one in another (5) and none in a third (3
                // by interpolation), the keys written are (0, 5, 3) and (1, 5, 3).
                k.values[c] = float(n ? lists[c][first + std::min(j, n - 1)].value : linearValueAt(lists[c], t));
            }
            out.push_back(k);
        }
    }
    return out;
}
