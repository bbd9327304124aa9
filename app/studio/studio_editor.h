// What the studio's timeline asks of the show's edits: the panel draws and selects, the
// editor changes keys and intervals (with undo) and writes them back into the script. Keys
// are named by layer, track and index in the track's sorted keys; an edit that reorders a
// track says where the keys it was given went.
#pragma once
#include <compare>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

struct KeyRef {
    int layer = 0, track = 0;
    std::size_t key = 0;
    auto operator<=>(const KeyRef&) const = default;
};

class StudioEditor {
public:
    virtual ~StudioEditor() = default;
    // Null when the key can be edited; else why not ("made in a loop: data/script.lua:12").
    virtual const char* locked(const KeyRef& key) const = 0;
    // A drag begins: the edits until endDrag are one step of undo.
    virtual void beginDrag() = 0;
    virtual void endDrag() = 0;
    // Moves the keys by `seconds` (from where they were when the drag began, when in one);
    // `keys` is updated to where they went. False with `why` when refused (nothing moves).
    virtual bool moveKeys(std::vector<KeyRef>& keys, double seconds, std::string* why) = 0;
    virtual bool setValue(const KeyRef& key, int component, float value, std::string* why) = 0;
    virtual bool setTime(KeyRef& key, float time, std::string* why) = 0;
    // A key at `time` with the track's value there; where it went.
    virtual bool addKey(int layer, int track, float time, KeyRef* made, std::string* why) = 0;
    virtual bool deleteKeys(std::span<const KeyRef> keys, std::string* why) = 0;
    // Moves interval `interval` of a layer (index in its sorted intervals) by `seconds`;
    // `edge` 0 moves both ends, -1 the start, 1 the stop.
    virtual bool moveInterval(int layer, std::size_t interval, int edge, double seconds, std::string* why) = 0;
    virtual bool undo(std::vector<KeyRef>* selection) = 0;
    virtual bool redo(std::vector<KeyRef>* selection) = 0;
    // Writes the edits into the script's files; false with `why` when nothing was written.
    virtual bool save(std::string* why) = 0;
    virtual bool unsaved() const = 0;
    // Around a reload after a save: the selected keys are noted before, and found again in
    // the reloaded show after (`selection` then names them there).
    virtual void reloading(const std::vector<KeyRef>& selection) = 0;
    virtual void reloaded(std::vector<KeyRef>* selection) = 0;
    // The script's name for a layer ("logo"); "" when it has none.
    virtual std::string layerName(int layer) const = 0;
};
