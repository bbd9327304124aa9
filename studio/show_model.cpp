/*
 * Describes a live show layer by layer and answers questions about its keys by reading the tracks
 * directly. A refresh walks the layers, fills in names, tracks and key origins, then adds the
 * intervals; key and interval lookups go through that rebuilt list. A key is found by its origin
 * id, turned into a present index just before reading, so re-sorting a track does not lose it. The
 * origin id also leads to the script call behind a key, which decides whether it is locked. Across
 * a reload, keys are matched by time, values and rank among equals instead.
 */
#include "studio/show_model.h"

#include <cstring>

#include "anim/tracks.h"
#include "script/call_sites.h"
#include "script/effect.h"
#include "script/layers.h"
#include "script/script_function.h"
#include "script/show_state.h"
#include "studio/site_text.h"

namespace studio {

namespace {

const char* const kFloatNames[] = {"value"};
const char* const kVectorNames[] = {"x", "y", "z"};
const char* const kRotationNames[] = {"x", "y", "z", "w"};
const char* const kColourNames[] = {"r", "g", "b", "a"};

// The size of the returned span also caps how many components describe() lists for a track.
std::span<const char* const> componentNames(int kind) {
    switch (kind) {
        case 0: return kFloatNames;
        case 1: return kVectorNames;
        case 2: return kRotationNames;
        default: return kColourNames;
    }
}

// The key function of the track called `track` among the functions of the module making
// `kindId`.
const ScriptFunction* keyFunction(const Show& show, int kindId, const char* track) {
    EffectModule* module = nullptr;
    int kindNumber = 0;
    if (!findEffectKind(show, kindId, &module, &kindNumber)) return nullptr;
    // Functions that set no track have a null rule.track, so it is tested before strcmp. The first
    // match wins.
    for (const ScriptFunction& f : module->functions())
        if (f.rule.track && std::strcmp(f.rule.track, track) == 0) return &f;
    return nullptr;
}

// A string argument's text without its quotes; anything else as written.
std::string resourceText(std::string_view arg) {
    // The size test keeps a lone quote from counting as both ends, which would make size - 2 wrap
    // around. Escapes inside the quotes stay as written.
    if (arg.size() >= 2 && (arg.front() == '"' || arg.front() == '\'') && arg.back() == arg.front())
        return std::string(arg.substr(1, arg.size() - 2));
    return std::string(arg);
}

}  // namespace

ShowModel::ShowModel(Show& show) : show_(&show) { refresh(); }

void ShowModel::refresh() {
    // Origins need a record, so a show that did not record calls gets an empty one: its
    // keys are then all of unknown origin, and locked.
    recordCallSites(*show_);
    // Spans and pointers obtained from the old list are invalid from here on.
    layers_.clear();
    for (std::size_t i = 0; i < show_->layers.size(); ++i) {
        LayerView view;
        describe(static_cast<std::uint32_t>(i), view);
        layers_.push_back(std::move(view));
        // Has to follow the push_back: refreshIntervals() looks the layer up in layers_ and
        // returns without doing anything when the index is not there yet.
        refreshIntervals(static_cast<std::uint32_t>(i));
    }
}

// Const for the model only: keys of the live show that have no origin id are given one here. Keys
// that already have one keep it, so a second refresh does not change them.
void ShowModel::describe(std::uint32_t index, LayerView& view) const {
    const showsites::ShowSites& sites = *show_->sites;
    const Layer* layer = show_->layers[index].get();
    view.index = index;
    view.name = "layer " + std::to_string(index);
    const std::uint32_t layerSite = sites.layerSite(index);
    if (const showsites::Site* site = sites.site(layerSite)) {
        // A call that ran several times made several layers under one variable, so those keep
        // their numbered names.
        if (site->runs == 1 && !site->call.target.empty()) view.name = site->call.target;
        const std::string& text = sites.files()[site->file].text;
        if (site->call.args.size() >= 2)
            view.resource = resourceText(spanText(text, site->call.args[1].begin, site->call.args[1].end));
    }
    if (layerSite) {
        // The layer call as a source: its arguments are never rewritten.
        const showsites::Site* site = sites.site(layerSite);
        Source s;
        s.known = true;
        s.function = site->call.function;
        s.file = sites.files()[site->file].path;
        s.line = site->call.line;
        s.call = {site->file, site->call.begin, site->call.end, site->call.line, site->call.column};
        s.lineText = std::string(lineAt(sites.files()[site->file].text, site->call.begin));
        view.source = std::move(s);
    }
    // A layer without an effect keeps its name, resource and source but has an empty kind and no
    // tracks.
    if (!layer->effect()) return;
    view.kind = effectKindName(*show_, layer->effect()->kindId());
    for (const NamedTrack& named : layer->effect()->tracks()) {
        TrackView t;
        t.name = named.name;
        // The effect hands out const tracks, but setting origins below needs a writable one.
        t.track = const_cast<KeyTrack*>(named.track);
        t.kind = named.track ? named.track->kind() : 0;
        const ScriptFunction* f = keyFunction(*show_, layer->effect()->kindId(), named.name);
        const auto names = componentNames(t.kind);
        std::size_t count = named.track ? static_cast<std::size_t>(named.track->componentCount()) : 0;
        if (f) {
            t.function = f->name;
            // Values start at argument 2, as in source(), so two of the arguments read are not
            // components. A function reading 4 arguments on a 3-component track gives min(3, 2) =
            // 2 names, x and y.
            if (f->rule.reads >= 2) count = std::min(count, static_cast<std::size_t>(f->rule.reads - 2));
        }
        for (std::size_t c = 0; c < count && c < names.size(); ++c) t.components.push_back(names[c]);
        // Every key gets an origin, the effect's own starting keys included.
        if (t.track)
            for (std::size_t k = 0; k < t.track->keyCount(); ++k)
                if (t.track->originAt(k) == 0)
                    t.track->setOriginAt(k, show_->sites->newOrigin({0, 0, showsites::Origin::Effect}));
        // Added even when the track pointer is null, so that an index in this list, which
        // KeyId::track holds, matches the effect's own track order.
        view.tracks.push_back(std::move(t));
    }
}

Source ShowModel::sourceOf(std::uint32_t origin, std::size_t timeArg, std::size_t firstValue,
                           std::size_t valueCount) const {
    Source s;
    const showsites::ShowSites& sites = *show_->sites;
    const showsites::Origin& o = sites.origin(origin);
    const showsites::Site* site = o.maker == showsites::Origin::Call ? sites.site(o.site) : nullptr;
    if (!site) {
        // A key added in the studio has no call either, but stays unlocked so that it can be
        // edited.
        s.locked = o.maker != showsites::Origin::Studio;
        if (origin == 0) s.lockReason = "made by no call of the script";
        else if (o.maker == showsites::Origin::Effect)
            s.lockReason = "the effect's own starting key: add a key at its time instead";
        else if (o.maker == showsites::Origin::Call)
            s.lockReason = "made by a call the studio cannot place (through another name)";
        return s;
    }
    const showsites::SourceFile& file = sites.files()[site->file];
    s.known = true;
    s.function = site->call.function;
    s.file = file.path;
    s.line = site->call.line;
    s.call = {site->file, site->call.begin, site->call.end, site->call.line, site->call.column};
    // args and literal grow together, so the same index means the same argument in both.
    for (const lua4::ArgSite& a : site->call.args) {
        s.args.push_back({site->file, a.begin, a.end, a.line, a.column});
        s.literal.push_back(a.literal);
    }
    s.lineText = std::string(lineAt(file.text, site->call.begin));
    // The first reason stays and later ones are dropped, so the order of the checks below decides
    // which message the user sees: no file, repeated call, time, then values.
    auto lock = [&](std::string reason) {
        if (s.locked) return;
        s.locked = true;
        s.lockReason = std::move(reason) + " (line " + std::to_string(s.line) + ": " + s.lineText + ")";
    };
    if (file.path.empty()) lock("made by dostring: there is no file to write");
    // Rewriting one number in such a call would change every key it makes, not just the edited
    // one.
    if (site->runs > 1)
        lock("this call makes " + std::to_string(site->runs) + " keys (it runs in a loop or a function)");
    // An argument the call leaves out locks the key too, since there is no text to replace.
    auto check = [&](std::size_t arg, const std::string& what) {
        if (arg >= site->call.args.size()) {
            lock("the call gives no " + what);
            return;
        }
        if (!site->call.args[arg].literal)
            lock("its " + what + " is computed: " +
                 std::string(spanText(file.text, site->call.args[arg].begin, site->call.args[arg].end)));
    };
    // A time argument other than 0 is reported as a value: argument 2 becomes "value 1", the same
    // label the loop below gives it when firstValue is 2.
    if (timeArg != kNoArgument) check(timeArg, timeArg == 0 ? "time" : "value " + std::to_string(timeArg - 1));
    for (std::size_t v = 0; v < valueCount; ++v) check(firstValue + v, "value " + std::to_string(v + 1));
    return s;
}

// The order matches TextSpan::file, which indexes the same list.
std::vector<std::string> ShowModel::files() const {
    std::vector<std::string> out;
    if (show_->sites)
        for (const showsites::SourceFile& f : show_->sites->files()) out.push_back(f.path);
    return out;
}

namespace {

// Null for a layer or track out of range and for a track without keys storage, so callers need
// just one test for an outdated KeyId.
const TrackView* trackOf(std::span<const LayerView> layers, std::uint32_t layer, std::uint32_t track) {
    if (layer >= layers.size() || track >= layers[layer].tracks.size()) return nullptr;
    const TrackView& t = layers[layer].tracks[track];
    return t.track ? &t : nullptr;
}

}  // namespace

std::size_t ShowModel::keyCount(std::uint32_t layer, std::uint32_t track) const {
    const TrackView* t = trackOf(layers_, layer, track);
    return t ? t->track->keyCount() : 0;
}

// An index out of range gives a default KeyValue, whose origin 0 indexOf() treats as no key.
KeyValue ShowModel::key(std::uint32_t layer, std::uint32_t track, std::size_t index) const {
    KeyValue v;
    const TrackView* t = trackOf(layers_, layer, track);
    if (!t || index >= t->track->keyCount()) return v;
    // Room for the time and four components; those the track does not fill stay 0, which keeps the
    // byte comparisons in mark() and find() meaningful.
    float raw[5] = {};
    t->track->readKey(index, raw);
    v.id = {layer, track, t->track->originAt(index)};
    v.time = raw[0];
    for (int c = 0; c < 4; ++c) v.values[c] = raw[c + 1];
    return v;
}

std::optional<std::size_t> ShowModel::indexOf(const KeyId& id) const {
    const TrackView* t = trackOf(layers_, id.layer, id.track);
    if (!t || id.origin == 0) return std::nullopt;
    const std::size_t i = t->track->findOrigin(id.origin);
    // An index at or past the end is taken as not found, as after the key was deleted.
    if (i >= t->track->keyCount()) return std::nullopt;
    return i;
}

std::optional<KeyValue> ShowModel::value(const KeyId& id) const {
    const auto i = indexOf(id);
    if (!i) return std::nullopt;
    return key(id.layer, id.track, *i);
}

Source ShowModel::source(const KeyId& id) const {
    const TrackView* t = trackOf(layers_, id.layer, id.track);
    // Argument 1 is not checked, so a variable there does not lock the key. If the track is gone,
    // only the time is checked.
    return sourceOf(id.origin, 0, 2, t ? t->components.size() : 0);
}

KeyMark ShowModel::mark(const KeyId& id) const {
    KeyMark m;
    m.layer = id.layer;
    const TrackView* t = trackOf(layers_, id.layer, id.track);
    const auto v = value(id);
    // A key that no longer exists gives a mark with just the layer set.
    if (!t || !v) return m;
    m.track = t->name;
    m.value = *v;
    // Counts the equal keys that come before this one. For the third of three identical keys the
    // occurrence is 2, and find() skips two matches before returning one.
    for (std::size_t i = 0; i < t->track->keyCount(); ++i) {
        const KeyValue other = key(id.layer, id.track, i);
        if (other.id == id) break;
        if (other.time == v->time && std::memcmp(other.values, v->values, sizeof v->values) == 0)
            ++m.occurrence;
    }
    return m;
}

std::optional<KeyId> ShowModel::find(const KeyMark& mark) const {
    if (mark.layer >= layers_.size()) return std::nullopt;
    const LayerView& layer = layers_[mark.layer];
    for (std::uint32_t t = 0; t < layer.tracks.size(); ++t) {
        // Matched by name because track indexes may differ after the reload; the layer, however,
        // is matched by its index.
        if (layer.tracks[t].name != mark.track || !layer.tracks[t].track) continue;
        std::uint32_t seen = 0;
        for (std::size_t i = 0; i < layer.tracks[t].track->keyCount(); ++i) {
            const KeyValue v = key(mark.layer, t, i);
            if (v.time != mark.value.time ||
                std::memcmp(v.values, mark.value.values, sizeof v.values) != 0)
                continue;
            // Compares before counting, so occurrence 0 is the first match. The id returned
            // carries the reloaded show's origin, not the marked one.
            if (seen++ == mark.occurrence) return v.id;
        }
    }
    return std::nullopt;
}

// The span points into the model and is invalid after the next refreshIntervals() of this layer or
// refresh().
std::span<const IntervalView> ShowModel::intervals(std::uint32_t layer) const {
    if (layer >= layers_.size()) return {};
    return layers_[layer].intervals;
}

void ShowModel::refreshIntervals(std::uint32_t layer) {
    if (layer >= layers_.size()) return;
    LayerView& view = layers_[layer];
    view.intervals.clear();
    for (const LayerInterval& interval : show_->layers[layer]->intervals()) {
        IntervalView iv;
        iv.start = interval.start;
        iv.end = interval.end;
        iv.clear = interval.clear;
        iv.clearFlags = interval.clearFlags;
        // With no values to check, only argument 0, the time, can lock a start or stop by being
        // computed.
        iv.startSource = sourceOf(interval.startOrigin, 0, 0, 0);
        iv.stopSource = sourceOf(interval.stopOrigin, 0, 0, 0);
        view.intervals.push_back(std::move(iv));
    }
}

}  // namespace studio
