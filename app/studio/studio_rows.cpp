/*
 * Turns a show's layers and key tracks into a flat list of timeline rows with content positions
 * and value ranges. StudioRows::build must run first, since it sizes the labels and the open flags
 * by which layout stacks the rows; toggle and openAll then change flags and lay out again. Rows
 * touch without gaps, and rowAt relies on that for its binary search. Layout replaces the row
 * vector, so a span taken from rows() must not be used across it. An edit of values alone needs
 * only updateRanges, which leaves positions as they are.
 */
#include "app/studio/studio_rows.h"

#include <algorithm>
#include <cmath>

#include "app/studio/track_keys.h"
#include "script/effect.h"
#include "script/layers.h"
#include "script/show_state.h"

namespace {

std::span<const NamedTrack> tracksOf(const Show& show, int layer) {
    const Layer* l = findLayer(show, layer);
    return l && l->effect() ? l->effect()->tracks() : std::span<const NamedTrack>{};
}

std::string sourceOf(const Show& show, const Effect& effect) {
    if (effect.sceneName()) return effect.sceneName();
    const int texture = effect.textureIndex();
    return texture >= 0 ? show.textures.textureName(texture) : std::string();
}

}  // namespace

const NamedTrack* rowTrack(const Show& show, int layer, int track) {
    const auto tracks = tracksOf(show, layer);
    return track >= 0 && std::size_t(track) < tracks.size() ? &tracks[std::size_t(track)] : nullptr;
}

// A range 0 to 10 becomes -0.8 to 10.8; a flat track at 50 becomes 45 to 55, and one at 0 becomes
// -1 to 1. The margin keeps high above low, as rowValueY divides by their difference.
void trackValueRange(const Show& show, int layer, int track, float* low, float* high) {
    const auto tracks = tracksOf(show, layer);
    float lo = INFINITY, hi = -INFINITY;
    if (track >= 0 && std::size_t(track) < tracks.size()) {
        const TrackKeys keys = trackKeys(tracks[std::size_t(track)].track);
        for (std::size_t i = 0; i < keys.count; ++i)
            for (int c = 0; c < keys.components; ++c) {
                const float v = keys.value(i, c);
                if (!std::isfinite(v)) continue;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    }
    // Still infinite when there was no track, key or finite value; 0 to 1 stands in and is widened
    // like the rest.
    if (!(lo <= hi)) lo = 0.0f, hi = 1.0f;
    // A flat track is drawn in the middle of its row.
    const float margin = hi > lo ? (hi - lo) * 0.08f : std::max(1.0f, std::fabs(lo) * 0.1f);
    *low = lo - margin;
    *high = hi + margin;
}

void StudioRows::build(const Show& show, const std::vector<std::string>& names) {
    const std::size_t count = ::layerCount(show);
    labels_.assign(count, {});
    // Resized rather than assigned, so layers keep their open state by index across a reload; new
    // ones start closed.
    opened_.resize(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        StudioLayerLabel& l = labels_[i];
        l.name = i < names.size() && !names[i].empty() ? names[i] : "layer " + std::to_string(i);
        // Dereferenced without a test: layer ids must run from 0 to count - 1 without holes.
        const Effect* effect = findLayer(show, std::int32_t(i))->effect();
        l.kind = effect ? effectKindName(show, effect->kindId()) : "none";
        if (effect) l.source = sourceOf(show, *effect);
    }
    layout(show);
}

void StudioRows::toggle(const Show& show, int layer) {
    if (layer < 0 || std::size_t(layer) >= opened_.size()) return;
    opened_[std::size_t(layer)] ^= 1;
    layout(show);
}

void StudioRows::openAll(const Show& show, bool open) {
    std::fill(opened_.begin(), opened_.end(), open ? 1 : 0);
    layout(show);
}

bool StudioRows::opened(int layer) const {
    return layer >= 0 && std::size_t(layer) < opened_.size() && opened_[std::size_t(layer)];
}

void StudioRows::layout(const Show& show) {
    rows_.clear();
    float top = 0.0f;
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        rows_.push_back(StudioRow{int(i), -1, top, kLayerHeight});
        top += kLayerHeight;
        if (!opened_[i]) continue;
        const auto tracks = tracksOf(show, int(i));
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            StudioRow row{int(i), int(t), top, kTrackHeight};
            trackValueRange(show, int(i), int(t), &row.low, &row.high);
            rows_.push_back(row);
            top += kTrackHeight;
        }
    }
}

void StudioRows::updateRanges(const Show& show) {
    for (StudioRow& row : rows_)
        if (row.track >= 0) trackValueRange(show, row.layer, row.track, &row.low, &row.high);
}

// With bottoms at 22, 62 and 84, y = 22 gives row 1 and y = 84 gives 3, the row count. A negative
// y gives row 0.
std::size_t StudioRows::rowAt(float y) const {
    const auto it = std::upper_bound(rows_.begin(), rows_.end(), y,
                                     [](float v, const StudioRow& r) { return v < r.top + r.height; });
    return std::size_t(it - rows_.begin());
}
