/*
 * Carries out the panel's edits on the studio core, turning key indexes into ids on the way in and
 * back into indexes on the way out, because an edit can reorder a track while an id stays with its
 * key. Edits pass through result, which rebuilds the lock table after each success; undo and redo
 * rebuild it themselves. Around a reload, reloading has to run while the old show is still there,
 * and reloaded once the new one is.
 */
#include "app/studio/model_editor.h"

#include <algorithm>

#include "studio/write_back.h"

// editor_ works on model_, so model_ has to stay declared first. The lock table is empty until
// noteLocks first runs, and locked answers "no such key" until then.
ModelEditor::ModelEditor(Show& show) : model_(show), editor_(model_) {}

studio::KeyId ModelEditor::idOf(const KeyRef& k) const {
    return model_.key(std::uint32_t(k.layer), std::uint32_t(k.track), k.key).id;
}

// Keys whose index lies past the end of their track are left out, so the result can be shorter
// than `keys`.
std::vector<studio::KeyId> ModelEditor::idsOf(std::span<const KeyRef> keys) const {
    std::vector<studio::KeyId> ids;
    for (const KeyRef& k : keys)
        if (k.key < model_.keyCount(std::uint32_t(k.layer), std::uint32_t(k.track))) ids.push_back(idOf(k));
    return ids;
}

void ModelEditor::placesOf(const std::vector<studio::KeyId>& ids, std::vector<KeyRef>* keys) const {
    keys->clear();
    for (const studio::KeyId& id : ids)
        if (const auto i = model_.indexOf(id)) keys->push_back(KeyRef{int(id.layer), int(id.track), *i});
}

// `why` may be null and is written only on failure. A success renews the locks, since the edit may
// have shifted the indexes they are stored under.
bool ModelEditor::result(const studio::EditResult& r, std::string* why) {
    if (!r.ok && why) *why = r.message;
    if (r.ok) noteLocks();
    return r.ok;
}

// The tracks of all layers lie in one list. With 2 tracks in layer 0 and 3 in layer 1, firstTrack_
// holds 0 and 2, and layer 1's track 2 is locks_[4].
void ModelEditor::noteLocks() {
    locks_.clear();
    firstTrack_.clear();
    reasons_.clear();
    const auto layers = model_.layers();
    for (std::uint32_t l = 0; l < layers.size(); ++l) {
        firstTrack_.push_back(locks_.size());
        for (std::uint32_t t = 0; t < layers[l].tracks.size(); ++t) {
            std::vector<std::uint32_t>& track = locks_.emplace_back(model_.keyCount(l, t), 0u);
            for (std::size_t k = 0; k < track.size(); ++k) {
                const studio::Source s = model_.source(model_.key(l, t, k).id);
                if (!s.locked && s.known) continue;
                reasons_.push_back(!s.known ? "not made by a script call" : s.lockReason + " (" + s.file + ":" +
                                                                                std::to_string(s.line) + ": " + s.lineText + ")");
                // Taken after the push, the size is the reason's index plus one: the first reason
                // gives 1, which leaves 0 to mean editable.
                track[k] = std::uint32_t(reasons_.size());
            }
        }
    }
}

// A reason's text belongs to reasons_ and lasts only until noteLocks runs again, so callers must
// not keep the pointer past an edit.
const char* ModelEditor::locked(const KeyRef& k) const {
    if (k.layer < 0 || std::size_t(k.layer) >= firstTrack_.size()) return "no such key";
    const std::size_t t = firstTrack_[std::size_t(k.layer)] + std::size_t(k.track);
    if (t >= locks_.size() || k.key >= locks_[t].size()) return "no such key";
    const std::uint32_t r = locks_[t][k.key];
    return r ? reasons_[r - 1].c_str() : nullptr;
}

// Emptying dragFrom_ and intervalNoted_ makes the first move of the drag note the starting times
// afresh.
void ModelEditor::beginDrag() {
    editor_.beginGroup();
    dragging_ = true;
    dragFrom_.clear();
    intervalNoted_ = false;
}

void ModelEditor::endDrag() {
    editor_.endGroup();
    dragging_ = false;
}

bool ModelEditor::moveKeys(std::vector<KeyRef>& keys, double seconds, std::string* why) {
    // Ids are taken before any time changes: setTime can reorder a track, and the indexes in
    // `keys` would then name other keys.
    const std::vector<studio::KeyId> ids = idsOf(keys);
    if (!dragging_ || dragFrom_.empty())
        for (const studio::KeyId& id : ids)
            if (const auto v = model_.value(id)) dragFrom_.emplace_back(id, v->time);
    // Locked keys refuse the whole move, with their reason.
    for (const KeyRef& k : keys)
        if (const char* lock = locked(k)) {
            if (why) *why = lock;
            return false;
        }
    bool ok = true;
    // In a drag `seconds` is the whole distance from the start, not a step. A key that began at
    // 2.0 goes to 2.1 for 0.1 and then to 2.3 for 0.3, so rounding does not pile up over the
    // frames.
    for (const auto& [id, from] : dragFrom_) ok = result(editor_.setTime(id, float(from + seconds)), why) && ok;
    placesOf(ids, &keys);
    if (!dragging_) dragFrom_.clear();
    return ok;
}

bool ModelEditor::setValue(const KeyRef& key, int component, float value, std::string* why) {
    return result(editor_.setValue(idOf(key), component, value), why);
}

bool ModelEditor::setTime(KeyRef& key, float time, std::string* why) {
    const studio::KeyId id = idOf(key);
    const bool ok = result(editor_.setTime(id, time), why);
    // The new time may have given the key another index, so the caller's reference is brought up
    // to date.
    if (const auto i = model_.indexOf(id)) key.key = *i;
    return ok;
}

bool ModelEditor::addKey(int layer, int track, float time, KeyRef* made, std::string* why) {
    studio::KeyId id{};
    if (!result(editor_.addKey(std::uint32_t(layer), std::uint32_t(track), time, &id), why)) return false;
    const auto i = model_.indexOf(id);
    if (made && i) *made = KeyRef{layer, track, *i};
    return i.has_value();
}

bool ModelEditor::deleteKeys(std::span<const KeyRef> keys, std::string* why) {
    return result(editor_.deleteKeys(idsOf(keys)), why);
}

bool ModelEditor::moveInterval(int layer, std::size_t interval, int edge, double seconds, std::string* why) {
    const auto intervals = model_.intervals(std::uint32_t(layer));
    if (interval >= intervals.size()) return false;
    // In a drag the ends are noted once and later calls count from them; outside a drag they are
    // read again at each call.
    if (!intervalNoted_ || !dragging_) {
        intervalFrom_[0] = intervals[interval].start, intervalFrom_[1] = intervals[interval].end;
        intervalNoted_ = true;
    }
    bool ok = true;
    // Edge 0 passes both tests: an interval from 2 to 5 moved by 1.5 becomes 3.5 to 6.5. The stop
    // is tried only when the start was accepted.
    if (edge <= 0) ok = result(editor_.setIntervalStart(std::uint32_t(layer), interval, float(intervalFrom_[0] + seconds)), why);
    if (edge >= 0 && ok)
        ok = result(editor_.setIntervalEnd(std::uint32_t(layer), interval, float(intervalFrom_[1] + seconds)), why);
    return ok;
}

bool ModelEditor::undo(std::vector<KeyRef>* selection) {
    // The selection is held by id across the undo, so it follows keys that change index and loses
    // those that the undo removes.
    const std::vector<studio::KeyId> ids = idsOf(*selection);
    const bool done = editor_.undo();
    if (done) noteLocks();
    placesOf(ids, selection);
    return done;
}

bool ModelEditor::redo(std::vector<KeyRef>* selection) {
    const std::vector<studio::KeyId> ids = idsOf(*selection);
    const bool done = editor_.redo();
    if (done) noteLocks();
    placesOf(ids, selection);
    return done;
}

bool ModelEditor::save(std::string* why) {
    const studio::WriteBack w = studio::saveEdits(model_);
    if (!w.ok && why) *why = w.refusals.empty() ? w.message : w.message + ": " + w.refusals.front();
    return w.ok;
}

// The selection crosses the reload as marks, which reloaded looks up in the refreshed model to get
// the ids there.
void ModelEditor::reloading(const std::vector<KeyRef>& selection) {
    marks_.clear();
    for (const studio::KeyId& id : idsOf(selection)) marks_.push_back(model_.mark(id));
}

void ModelEditor::reloaded(std::vector<KeyRef>* selection) {
    // The model comes first, because noteLocks and find read from it. Without marks the selection
    // is left as it is.
    model_.refresh();
    editor_.reset();
    noteLocks();
    if (marks_.empty()) return;
    std::vector<studio::KeyId> ids;
    for (const studio::KeyMark& m : marks_)
        if (const auto id = model_.find(m)) ids.push_back(*id);
    marks_.clear();
    placesOf(ids, selection);
}

std::string ModelEditor::layerName(int layer) const {
    const auto layers = model_.layers();
    return layer >= 0 && std::size_t(layer) < layers.size() ? layers[std::size_t(layer)].name : std::string();
}
