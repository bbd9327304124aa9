// The rows of the studio's timeline: one per layer in drawing order and, under an opened
// layer, one per key track. Made again when the show loads, a layer opens or closes, or an
// edit changes a track's values; never while a frame is drawn.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <vector>

struct NamedTrack;
struct Show;

struct StudioRow {
    int layer = 0;
    int track = -1;  // index into the effect's tracks(); -1 for the layer's own row
    float top = 0.0f, height = 0.0f;
    // Track rows: the range of the track's component values (low < high), for its curves.
    float low = 0.0f, high = 1.0f;
};

struct StudioLayerLabel {
    std::string name;    // the script's variable, or "layer N"
    std::string kind;    // "image", "scene", ...
    std::string source;  // texture, capture or scene name; "" for none
};

class StudioRows {
public:
    static constexpr float kLayerHeight = 22.0f, kTrackHeight = 40.0f;

    // The layer names come from `names` where it has one (index = layer id), else "layer N".
    void build(const Show& show, const std::vector<std::string>& names);
    // Opens or closes a layer's track rows.
    void toggle(const Show& show, int layer);
    bool opened(int layer) const;
    void openAll(const Show& show, bool open);
    // After an edit of a track's keys: its rows' value ranges again.
    void updateRanges(const Show& show);

    std::span<const StudioRow> rows() const { return rows_; }
    const StudioLayerLabel& label(int layer) const { return labels_[std::size_t(layer)]; }
    std::size_t layerCount() const { return labels_.size(); }
    float height() const { return rows_.empty() ? 0.0f : rows_.back().top + rows_.back().height; }
    // The first row whose bottom lies below `y` (rows().size() when none).
    std::size_t rowAt(float y) const;

private:
    void layout(const Show& show);

    std::vector<StudioRow> rows_;
    std::vector<StudioLayerLabel> labels_;
    std::vector<unsigned char> opened_;
};

// The smallest and largest component value of a track's keys, widened to a range that is
// never empty.
void trackValueRange(const Show& show, int layer, int track, float* low, float* high);

// The track `track` of a layer (an index into its effect's tracks()), or null.
const NamedTrack* rowTrack(const Show& show, int layer, int track);

// A track row's curves keep these margins free (the keys' marks lie in the lower one).
inline constexpr float kCurveTop = 4.0f, kCurveBottom = 12.0f;
// A drag on a curve over this many pixels changes the value by its row's whole range.
inline constexpr float kValuePixels = 200.0f;
// How near a mark or an edge a press takes it, in pixels.
inline constexpr float kGrab = 5.0f;
// Where value `v` lies in a track row whose top is at `y`.
inline float rowValueY(const StudioRow& row, float y, float v) {
    const float span = row.height - kCurveTop - kCurveBottom;
    return y + kCurveTop + span * (1.0f - (v - row.low) / (row.high - row.low));
}
