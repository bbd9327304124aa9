// Edits of the running show, applied at once: the track is re-sorted and the layer
// prepared again, so the next frame draws the edit. Every edit can be undone and redone;
// a group (one drag) undoes as one step. An edit that touches a locked argument (a
// computed time or value) is refused with the reason and nothing changes.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "studio/show_model.h"

namespace studio {

struct EditResult {
    bool ok = false;
    std::string message;  // why it was refused: the lock reason and the line
};

class Editor {
public:
    explicit Editor(ShowModel& model);

    // Moves each key to its time + `delta`.
    EditResult moveKeys(std::span<const KeyId> keys, float delta);
    EditResult setTime(const KeyId& key, float time);
    // Component `component` (0 for x, red, the value...) of the key.
    EditResult setValue(const KeyId& key, int component, float value);
    // A new key on the track at `time` with the track's value there; `added` gets its id.
    EditResult addKey(std::uint32_t layer, std::uint32_t track, float time, KeyId* added = nullptr);
    // As above with the given component values (as many as the track's components).
    EditResult addKey(std::uint32_t layer, std::uint32_t track, float time,
                      std::span<const float> values, KeyId* added = nullptr);
    EditResult deleteKeys(std::span<const KeyId> keys);
    // Interval `interval` of the layer, in the layer's start order.
    EditResult setIntervalStart(std::uint32_t layer, std::size_t interval, float start);
    EditResult setIntervalEnd(std::uint32_t layer, std::size_t interval, float end);

    // Edits between begin and end undo as one step (a drag); groups do not nest.
    void beginGroup();
    void endGroup();

    bool canUndo() const;
    bool canRedo() const;
    bool undo();
    bool redo();
    // True when there are edits not undone since the last reset (the save's write-back
    // compares the show with the script itself).
    bool dirty() const;
    // After a save and a reload: the history goes (the script is the new starting point).
    void reset();

    // One change of one key or interval, as undo keeps it.
    struct Change {
        enum What : std::uint8_t { Key, IntervalStart, IntervalEnd } what = Key;
        std::uint32_t layer = 0, track = 0, origin = 0;
        bool existedBefore = false, existsAfter = false;
        float before[5] = {}, after[5] = {};  // time, then the components
    };

private:
    EditResult apply(std::vector<Change> changes);
    ShowModel* model_;
    std::vector<std::vector<Change>> done_, undone_;
    bool grouping_ = false;
    bool groupOpen_ = false;  // the group's step is done_.back()
};

}  // namespace studio
