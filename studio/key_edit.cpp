/*
 * Edits a show's keys and interval times and keeps a history for undo and redo. Each edit checks
 * that its target may be changed, records the state before and after as a Change, and hands the
 * list to apply, which writes it with put, re-sorts and prepares the layers through settle, and
 * stores it as a step. Undo and redo move steps between done_ and undone_ and replay them through
 * the same two functions. Changes name their target by origin, not index, because sorting moves
 * keys and intervals about.
 */
#include "studio/key_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/tracks.h"
#include "script/call_sites.h"
#include "script/layers.h"
#include "script/show_state.h"

namespace studio {

namespace {

EditResult refused(std::string why) { return {false, std::move(why)}; }

// `what` is compared as well because a start edit and an end edit of one interval both carry its
// start origin; without it a group would merge the two.
bool sameTarget(const Editor::Change& a, const Editor::Change& b) {
    return a.what == b.what && a.layer == b.layer && a.track == b.track && a.origin == b.origin;
}

}  // namespace

// Only the address is kept, so the model must outlive the editor.
Editor::Editor(ShowModel& model) : model_(&model) {}

// Argument `arg` of the key's call must be a plain number of a call that made this key
// alone; a key the studio added is always free.
static EditResult writable(const ShowModel& model, const KeyId& key, std::size_t arg) {
    if (!model.indexOf(key)) return refused("no such key");
    const showsites::Origin& o = model.show().sites->origin(key.origin);
    if (o.maker == showsites::Origin::Studio) return {true, ""};
    const Source s = model.sourceOf(key.origin, ShowModel::kNoArgument, 0, 0);
    if (!s.known) return refused(s.lockReason);
    if (s.locked) return refused(s.lockReason);  // no file, or a call that made several keys
    const Source argument = model.sourceOf(key.origin, arg, 0, 0);
    if (argument.locked) return refused(argument.lockReason);
    return {true, ""};
}

// All keys are checked before anything is written, so one locked key refuses the whole move. Each
// change starts from the key's present time, so a key listed twice still moves by delta once.
EditResult Editor::moveKeys(std::span<const KeyId> keys, float delta) {
    std::vector<Change> changes;
    for (const KeyId& k : keys) {
        if (EditResult r = writable(*model_, k, 0); !r.ok) return r;
        Change c;
        c.layer = k.layer;
        c.track = k.track;
        c.origin = k.origin;
        c.existedBefore = c.existsAfter = true;
        const TrackView& t = model_->layers()[k.layer].tracks[k.track];
        t.track->readKey(*model_->indexOf(k), c.before);
        std::memcpy(c.after, c.before, sizeof c.after);
        c.after[0] = c.before[0] + delta;
        changes.push_back(c);
    }
    return apply(std::move(changes));
}

EditResult Editor::setTime(const KeyId& key, float time) {
    const auto v = model_->value(key);
    if (!v) return refused("no such key");
    if (EditResult r = writable(*model_, key, 0); !r.ok) return r;
    Change c;
    c.layer = key.layer;
    c.track = key.track;
    c.origin = key.origin;
    c.existedBefore = c.existsAfter = true;
    model_->layers()[key.layer].tracks[key.track].track->readKey(*model_->indexOf(key), c.before);
    std::memcpy(c.after, c.before, sizeof c.after);
    c.after[0] = time;
    return apply({c});
}

EditResult Editor::setValue(const KeyId& key, int component, float value) {
    if (key.layer >= model_->layers().size() || key.track >= model_->layers()[key.layer].tracks.size())
        return refused("no such key");
    const TrackView& t = model_->layers()[key.layer].tracks[key.track];
    if (component < 0 || static_cast<std::size_t>(component) >= t.components.size())
        return refused("the track has no component " + std::to_string(component));
    // The call reads (time, layer, values...), so component 2 is argument 4 counted from 0, while
    // in the key it sits in slot 3, after the time in slot 0.
    if (EditResult r = writable(*model_, key, 2 + static_cast<std::size_t>(component)); !r.ok) return r;
    Change c;
    c.layer = key.layer;
    c.track = key.track;
    c.origin = key.origin;
    c.existedBefore = c.existsAfter = true;
    t.track->readKey(*model_->indexOf(key), c.before);
    std::memcpy(c.after, c.before, sizeof c.after);
    c.after[1 + component] = value;
    return apply({c});
}

EditResult Editor::addKey(std::uint32_t layer, std::uint32_t track, float time, KeyId* added) {
    if (layer >= model_->layers().size() || track >= model_->layers()[layer].tracks.size())
        return refused("no such track");
    const TrackView& t = model_->layers()[layer].tracks[track];
    float values[4] = {};
    // The track's value at that time, so that adding a key changes nothing drawn.
    const std::size_t n = t.track->keyCount();
    if (n > 0) {
        std::size_t i = 0;
        float a[5] = {}, b[5] = {};
        // Stops at the first key later than `time`, counting on the keys being sorted. Before the
        // first key or after the last, that key's values are taken as they are.
        while (i < n) {
            t.track->readKey(i, b);
            if (!(b[0] <= time)) break;
            ++i;
        }
        if (i == 0) t.track->readKey(0, a);
        else if (i == n) t.track->readKey(n - 1, a);
        else {
            t.track->readKey(i - 1, a);
            // Here a[0] <= time < b[0], so the divisor is not zero. Keys at 2 and 6 with values 10
            // and 30 give, for time 3, u = 0.25 and the value 15.
            const float u = (time - a[0]) / (b[0] - a[0]);
            for (int c = 1; c < 5; ++c) a[c] = (1.0f - u) * a[c] + u * b[c];
        }
        std::memcpy(values, a + 1, sizeof values);
    }
    return addKey(layer, track, time, std::span<const float>(values, t.components.size()), added);
}

EditResult Editor::addKey(std::uint32_t layer, std::uint32_t track, float time,
                          std::span<const float> values, KeyId* added) {
    if (layer >= model_->layers().size() || track >= model_->layers()[layer].tracks.size())
        return refused("no such track");
    const TrackView& t = model_->layers()[layer].tracks[track];
    if (!t.track || t.function.empty()) return refused("the track " + t.name + " has no key function");
    if (!std::isfinite(time)) return refused("a key's time must be a finite number");
    Change c;
    c.layer = layer;
    c.track = track;
    // The new origin is the key's identity from now on; its Studio maker is what lets writable
    // pass later edits with no script call behind them.
    c.origin = model_->show().sites->newOrigin({0, 0, showsites::Origin::Studio});
    c.existsAfter = true;
    c.after[0] = time;
    for (std::size_t i = 0; i < values.size() && i < 4; ++i) c.after[1 + i] = values[i];
    EditResult r = apply({c});
    if (r.ok && added) *added = {layer, track, c.origin};
    return r;
}

// Every key is checked before any is erased. The old values go into `before`, so undo can append
// the key again under the same origin.
EditResult Editor::deleteKeys(std::span<const KeyId> keys) {
    std::vector<Change> changes;
    for (const KeyId& k : keys) {
        if (EditResult r = writable(*model_, k, ShowModel::kNoArgument); !r.ok) return r;
        const Source s = model_->sourceOf(k.origin, ShowModel::kNoArgument, 0, 0);
        if (s.known) {
            const showsites::Origin& o = model_->show().sites->origin(k.origin);
            const showsites::Site* site = model_->show().sites->site(o.site);
            if (site && !site->call.statement)
                return refused("its call is part of an expression (line " + std::to_string(s.line) +
                               ": " + s.lineText + ")");
        }
        Change c;
        c.layer = k.layer;
        c.track = k.track;
        c.origin = k.origin;
        c.existedBefore = true;
        model_->layers()[k.layer].tracks[k.track].track->readKey(*model_->indexOf(k), c.before);
        changes.push_back(c);
    }
    return apply(std::move(changes));
}

// `interval` is a position in the layer's present order. apply prepares the layer again, which may
// reorder the intervals, so a caller must look the position up afresh afterwards.
EditResult Editor::setIntervalStart(std::uint32_t layer, std::size_t interval, float start) {
    if (layer >= model_->show().layers.size()) return refused("no such layer");
    const auto intervals = model_->show().layers[layer]->intervals();
    if (interval >= intervals.size()) return refused("no such interval");
    const LayerInterval& i = intervals[interval];
    const Source s = model_->sourceOf(i.startOrigin, 0, 0, 0);
    if (s.locked || !s.known) return refused(s.lockReason.empty() ? "its start is not a call" : s.lockReason);
    Change c;
    c.what = Change::IntervalStart;
    c.layer = layer;
    c.origin = i.startOrigin;
    c.existedBefore = c.existsAfter = true;
    c.before[0] = i.start;
    c.after[0] = start;
    return apply({c});
}

EditResult Editor::setIntervalEnd(std::uint32_t layer, std::size_t interval, float end) {
    if (layer >= model_->show().layers.size()) return refused("no such layer");
    const auto intervals = model_->show().layers[layer]->intervals();
    if (interval >= intervals.size()) return refused("no such interval");
    const LayerInterval& i = intervals[interval];
    // Origin 0 means none. put finds the interval by its start origin even when the end changes,
    // and 0 would match every interval without one.
    if (i.startOrigin == 0) return refused("its start is not a call");
    const Source s = model_->sourceOf(i.stopOrigin, 0, 0, 0);
    if (!s.known) return refused("the interval has no stop call to change");
    if (s.locked) return refused(s.lockReason);
    Change c;
    c.what = Change::IntervalEnd;
    c.layer = layer;
    c.origin = i.startOrigin;
    c.existedBefore = c.existsAfter = true;
    c.before[0] = i.end;
    c.after[0] = end;
    return apply({c});
}

namespace {

// Makes one change's `after` side true in the show (or its `before` side, undoing).
void put(ShowModel& model, const Editor::Change& c, bool forward) {
    Show& show = model.show();
    if (c.layer >= show.layers.size()) return;
    Layer& layer = *show.layers[c.layer];
    const bool exists = forward ? c.existsAfter : c.existedBefore;
    const float* values = forward ? c.after : c.before;
    if (c.what != Editor::Change::Key) {
        for (LayerInterval& i : layer.editIntervals()) {
            if (i.startOrigin != c.origin) continue;
            (c.what == Editor::Change::IntervalStart ? i.start : i.end) = values[0];
        }
        return;
    }
    KeyTrack* track = model.layers()[c.layer].tracks[c.track].track;
    // The index is looked up anew because sorting and erasing shift it. The cases below then
    // write, append or erase; a key that should be absent and already is stays untouched, so a
    // change listed twice does no harm.
    const std::size_t i = track->findOrigin(c.origin);
    const bool there = i < track->keyCount();
    if (exists && there) track->writeKey(i, values);
    else if (exists) track->appendKey(values, c.origin);
    else if (there) track->eraseKey(i);
}

}  // namespace

// Applies, sorts the touched tracks and prepares their layers again, as a load would.
static void settle(ShowModel& model, const std::vector<Editor::Change>& changes) {
    std::vector<std::uint32_t> layers;
    // Tracks are sorted before prepare, so that the effect's init phase 1 meets sorted keys; each
    // layer is prepared once, however many changes touch it.
    for (const Editor::Change& c : changes) {
        if (c.what == Editor::Change::Key) model.layers()[c.layer].tracks[c.track].track->sortKeys();
        if (std::find(layers.begin(), layers.end(), c.layer) == layers.end()) layers.push_back(c.layer);
    }
    Show& show = model.show();
    for (std::uint32_t l : layers) {
        if (l >= show.layers.size()) continue;
        show.layers[l]->prepare(show.L);
        model.refreshIntervals(l);
    }
}

EditResult Editor::apply(std::vector<Change> changes) {
    // An empty edit adds no step and keeps the redo list.
    if (changes.empty()) return {true, ""};
    for (const Change& c : changes) put(*model_, c, true);
    settle(*model_, changes);
    undone_.clear();
    if (grouping_ && groupOpen_) {
        // groupOpen_ is true only after this group has pushed a step, so done_ is not empty here.
        std::vector<Change>& group = done_.back();
        for (const Change& c : changes) {
            auto same = std::find_if(group.begin(), group.end(),
                                     [&](const Change& g) { return sameTarget(g, c); });
            if (same == group.end()) {
                group.push_back(c);
            } else {
                // `before` stays as the group first found it: dragging a key from 1 to 1.2 and
                // then to 1.5 leaves one change, 1 to 1.5, and one undo returns it to 1.
                same->existsAfter = c.existsAfter;
                std::memcpy(same->after, c.after, sizeof c.after);
            }
        }
    } else {
        done_.push_back(std::move(changes));
        // The first edit in a group makes the step that later ones join.
        groupOpen_ = grouping_;
    }
    return {true, ""};
}

// Adds no step itself, so a group without edits leaves no trace. A second call without endGroup
// makes the next edit start a fresh step.
void Editor::beginGroup() {
    grouping_ = true;
    groupOpen_ = false;
}

void Editor::endGroup() {
    grouping_ = false;
    groupOpen_ = false;
}

bool Editor::canUndo() const { return !done_.empty(); }
bool Editor::canRedo() const { return !undone_.empty(); }

bool Editor::undo() {
    if (done_.empty()) return false;
    std::vector<Change> step = std::move(done_.back());
    done_.pop_back();
    for (auto c = step.rbegin(); c != step.rend(); ++c) put(*model_, *c, false);
    settle(*model_, step);
    undone_.push_back(std::move(step));
    // The step a group was filling has left done_. The next edit must open a new one, or it would
    // merge into an older step or call back() on an empty list.
    groupOpen_ = false;
    return true;
}

bool Editor::redo() {
    if (undone_.empty()) return false;
    std::vector<Change> step = std::move(undone_.back());
    undone_.pop_back();
    for (const Change& c : step) put(*model_, c, true);
    settle(*model_, step);
    // Pushed here directly, since apply would clear the steps still waiting to be redone.
    done_.push_back(std::move(step));
    groupOpen_ = false;
    return true;
}

// Undoing every step makes this false again.
bool Editor::dirty() const { return !done_.empty(); }

// Forgets the history but leaves the show as edited.
void Editor::reset() {
    done_.clear();
    undone_.clear();
    grouping_ = groupOpen_ = false;
}

}  // namespace studio
