// The show's key tracks as a sync editor sees them: every component of every key track of
// every layer is one editor track named "LAYER.TRACK.COMPONENT" ("layer 2.position.x",
// "layer 0.colour.a"; a float track has no component: "layer 3.fogdensity"), and the
// editor's keys lie over the script's for the components it has keys for.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "anim/tracks.h"
#include "app/sync/sync_bake.h"

struct Show;
class SyncSession;

// One component of one track of one layer.
struct SyncBinding {
    std::int32_t layer = 0;
    std::uint32_t namedTrack = 0;  // index into the effect's tracks()
    int component = 0;             // 0 for a float track
    long sessionTrack = -1;        // the session's track, -1 when not offered
    std::uint32_t overrideIndex = 0;
};

// The name a layer goes by in track names: the studio's name for it (the script variable
// it was assigned to) when `names` has one, else "layer N" with its script id. (ShowSync
// numbers the layers that share a name too.)
std::string syncLayerName(std::span<const std::string> names, std::int32_t layer);
// The components a track offers (x, y for vector tracks; r, g, b, a for colours; one
// unnamed one for float tracks; none for rotations kept as quaternions).
int syncComponentCount(int trackKind);
const char* syncComponentName(int trackKind, int component);

// A key a script's track gets when the editor's keys are written back: its show time and
// the track's components (as KeyTrack::readKey gives them after the time).
struct SavedKey {
    float time = 0;
    float values[4] = {};
};

// A track of the show that has an override, and where it is.
struct BoundTrack {
    const KeyTrack* track = nullptr;
    std::int32_t layer = 0;
    std::uint32_t namedTrack = 0;
};

class ShowSync {
public:
    // After every load: names every component, asks the session for the tracks and lays an
    // override over every track that has them. The show's tracks must outlive the binding
    // or be bound again.
    void bind(const Show& show, SyncSession& session, std::span<const std::string> layerNames = {});
    // Once a frame: each component takes the editor's value at `row` while the editor has
    // keys for it, the script's otherwise. Never allocates.
    void apply(const SyncSession& session, double row);

    const std::vector<SyncBinding>& bindings() const { return bindings_; }
    const std::vector<BoundTrack>& tracks() const { return tracks_; }

    // The keys bound track `index` gets when written back: each component the editor has
    // keys for from the editor's track (bakeSyncTrack), the others from the script's keys,
    // at every time where either has a key. The track's keys whose indices `kept` lists
    // (ascending: the effect's own starting keys, which no call made) stay as they are and
    // take no part. Empty when the editor has no keys for the track.
    std::vector<SavedKey> savedKeys(const SyncSession& session, std::size_t index, const BakeRules& rules,
                                    std::span<const std::size_t> kept = {}) const;

private:
    std::vector<SyncBinding> bindings_;
    std::vector<BoundTrack> tracks_;
    std::vector<TrackOverride> overrides_;
};
