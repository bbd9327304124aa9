// The show's key tracks as a sync editor sees them: every component of every key track of
// every layer is one editor track named "LAYER.TRACK.COMPONENT" ("layer 2.position.x",
// "layer 0.colour.a"; a float track has no component: "layer 3.fogdensity"), and the
// editor's keys lie over the script's for the components it has keys for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "anim/tracks.h"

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

// The name a layer goes by in track names.
std::string syncLayerName(const Show& show, std::int32_t layer);
// The components a track offers (x, y for vector tracks; r, g, b, a for colours; one
// unnamed one for float tracks; none for rotations kept as quaternions).
int syncComponentCount(int trackKind);
const char* syncComponentName(int trackKind, int component);

class ShowSync {
public:
    // After every load: names every component, asks the session for the tracks and lays an
    // override over every track that has them. The show's tracks must outlive the binding
    // or be bound again.
    void bind(const Show& show, SyncSession& session);
    // Once a frame: each component takes the editor's value at `row` while the editor has
    // keys for it, the script's otherwise. Never allocates.
    void apply(const SyncSession& session, double row);

    const std::vector<SyncBinding>& bindings() const { return bindings_; }

private:
    std::vector<SyncBinding> bindings_;
    std::vector<TrackOverride> overrides_;
};
