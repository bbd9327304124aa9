// The show as the studio shows and edits it: the running show's layers in drawing order,
// each with its name, kind, resource and intervals, and its key tracks with their keys as
// they are now (edits included), and for each key and interval the script call it came from.
//
// The model reads the live show: keys are never copied, so whatever the editor (key_edit.h)
// changes is what the next frame draws and what the model shows. It needs a show that ran
// with call sites recorded (ShowRunnerOptions::callSites); without them every key is locked.
// After every reload of the script call refresh() (layer and track lists are rebuilt).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class KeyTrack;
struct Show;

namespace studio {

// A key, the same for as long as the show is not reloaded: its layer, its track (index in
// the layer's track list) and its origin id (unique in the show, kept through sorting).
struct KeyId {
    std::uint32_t layer = 0;
    std::uint32_t track = 0;
    std::uint32_t origin = 0;
    friend bool operator==(const KeyId&, const KeyId&) = default;
};

// A stretch of a script file: byte offsets [begin, end) and the line and column (from 1)
// of `begin`.
struct TextSpan {
    std::uint32_t file = 0;  // index in ShowModel::files()
    std::size_t begin = 0, end = 0;
    int line = 0, column = 0;
};

// Where a key (or an interval's start or stop) came from. `known` false: made by the
// effect itself (a default key) or by the studio (a new key, written at the next save).
struct Source {
    bool known = false;
    std::string function;          // the script function called
    std::string file;              // its file, as the show ran it
    int line = 0;
    TextSpan call;                 // the call, from the function's name to `)`
    std::vector<TextSpan> args;    // every argument
    std::vector<bool> literal;     // per argument: a plain number that can be rewritten
    // True when the time or a value is computed (an expression, a variable, a loop), or
    // the call made more than one key: such a key is shown but never written back.
    bool locked = false;
    std::string lockReason;        // "its time is computed: t + 1", ...
    std::string lineText;          // the whole line of the call, without its line end
};

struct IntervalView {
    float start = 0, end = 0;      // end is infinity without a stop
    bool clear = false;
    std::uint32_t clearFlags = 0;  // 1 target, 2 depth
    Source startSource, stopSource;
};

struct TrackView {
    std::string name;                     // the effect's name: position, colour, fogdensity...
    std::string function;                 // the key function: setimagepos, setimagecolor...
    std::vector<std::string> components;  // the values the function sets: x y / value / r g b a
    int kind = 0;                         // KeyTrack::kind()
    KeyTrack* track = nullptr;
};

struct LayerView {
    std::uint32_t index = 0;  // the layer's script id (drawing order)
    std::string name;         // the variable the script assigned it to, else "layer N"
    std::string kind;         // image, scene, capture, muglu, other
    std::string resource;     // texture, capture texture or scene name ("" when none)
    std::vector<IntervalView> intervals;
    std::vector<TrackView> tracks;
    Source source;            // the layer call
};

// A key as it is now: time and component values (as many as the track's components).
struct KeyValue {
    KeyId id;
    float time = 0;
    float values[4] = {0, 0, 0, 0};
};

// What finds the same key after a reload: layer, track name, time, values, and which of
// the equal keys it was. See ShowModel::mark and ShowModel::find.
struct KeyMark {
    std::uint32_t layer = 0;
    std::string track;
    KeyValue value;
    std::uint32_t occurrence = 0;
};

class ShowModel {
public:
    explicit ShowModel(Show& show);
    // Rebuilds the layer and track lists from the show (after a reload).
    void refresh();

    Show& show() const { return *show_; }
    std::span<const LayerView> layers() const { return layers_; }
    // The script files the show ran (their text as read), in the order they ran.
    std::vector<std::string> files() const;

    // The keys of a track in time order, as the show draws them now.
    std::size_t keyCount(std::uint32_t layer, std::uint32_t track) const;
    KeyValue key(std::uint32_t layer, std::uint32_t track, std::size_t index) const;
    // The key's index in its track now; none when it no longer exists.
    std::optional<std::size_t> indexOf(const KeyId& id) const;
    std::optional<KeyValue> value(const KeyId& id) const;
    Source source(const KeyId& id) const;

    KeyMark mark(const KeyId& id) const;
    // The key of the reloaded show that matches a mark taken before the reload.
    std::optional<KeyId> find(const KeyMark& mark) const;

    // The layer's interval list as it is now (edits included).
    std::span<const IntervalView> intervals(std::uint32_t layer) const;

    // The layer's intervals again from the show (the editor calls it after each change).
    void refreshIntervals(std::uint32_t layer);
    // Where the key or interval end of origin id `origin` came from: argument `timeArg` is
    // its time, `valueCount` values follow from `firstValue` (all of them must be plain
    // numbers for it to be writable; kNoArgument: no time to check).
    static constexpr std::size_t kNoArgument = ~std::size_t{0};
    Source sourceOf(std::uint32_t origin, std::size_t timeArg, std::size_t firstValue,
                    std::size_t valueCount) const;

private:
    void describe(std::uint32_t index, LayerView& view) const;
    friend class Editor;
    Show* show_;
    std::vector<LayerView> layers_;
};

}  // namespace studio
