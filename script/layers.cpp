/*
 * Holds a show's timeline: layers and intervals are appended, prepareAllLayers sorts the intervals
 * and runs each effect's init phase 1, and renderAllLayers then draws frame by frame. prepare must
 * run before render, because render first checks the window that prepare stores, and that starts
 * as 0 to 0. Ids are list positions, so layers are appended at the end and cleared all together.
 */
#include "script/layers.h"

#include <algorithm>
#include <cmath>

#include "platform/lua4/lua4.h"
#include "script/clear.h"
#include "script/effect_family.h"
#include "script/show_state.h"

Layer::Layer(std::unique_ptr<Effect> effect) : effect_(std::move(effect)) {}

Layer::~Layer() {
    if (effect_) effect_->shutdown(1);
    effect_.reset();
}

Effect* Layer::effectOfKind(int kindId) const {
    return (effect_ && effect_->kindId() == kindId) ? effect_.get() : nullptr;
}

void Layer::addInterval(float start) {
    LayerInterval interval;
    interval.start = start;
    intervals_.push_back(interval);
}

void Layer::setLatestEnd(float end) {
    if (!intervals_.empty()) intervals_.back().end = end;
}

void Layer::setLatestClear(std::uint32_t flags) {
    if (intervals_.empty()) return;
    intervals_.back().clear = true;
    intervals_.back().clearFlags = flags;
}

void Layer::prepare(lua_State* L) {
    if (!intervals_.empty()) {
        // NaN starts (a script can compute 0/0) go last, so the order stays well defined.
        std::stable_sort(intervals_.begin(), intervals_.end(),
                         [](const LayerInterval& a, const LayerInterval& b) {
                             // Equal starts keep the order in which they were added, and render
                             // takes the first match, so of two intervals with the same start the
                             // earlier one draws.
                             return a.start < b.start ||
                                    (std::isnan(b.start) && !std::isnan(a.start));
                         });
        windowStart_ = intervals_.front().start;
        windowEnd_ = intervals_.back().end;
    }
    if (effect_) effect_->init(1, L);
}

void Layer::render(Show& show, float t) {
    if (intervals_.empty() || !effect_) return;
    if (t < windowStart_ || t > windowEnd_) return;
    for (const LayerInterval& interval : intervals_) {
        // Intervals 0 to 5 and 5 to 9 both hold t = 5; the first draws, and the effect is handed
        // start 0.
        if (interval.start <= t && t <= interval.end) {
            if (interval.clear) clearTarget(show, 0, nullptr, interval.clearFlags, 1.0f, 0);
            effect_->render(show, t, interval.start);
            return;
        }
    }
}

std::size_t layerCount(const Show& show) { return show.layers.size(); }

Layer* findLayer(const Show& show, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= show.layers.size()) return nullptr;
    return show.layers[static_cast<std::size_t>(index)].get();
}

Layer* layerAt(lua_State* L, std::int32_t index) {
    Layer* layer = findLayer(showOf(L), index);
    // lua_error does not return, so callers may use the result untested.
    if (!layer) lua_error(L, "Invalid layer id for some effect method (out of range)");
    return layer;
}

std::int32_t appendLayer(Show& show, std::unique_ptr<Layer> layer) {
    show.layers.push_back(std::move(layer));
    return static_cast<std::int32_t>(show.layers.size() - 1);
}

void prepareAllLayers(Show& show) {
    for (auto& layer : show.layers) layer->prepare(show.L);
}

void renderAllLayers(Show& show, float showTime) {
    if (!show.device) return;
    for (auto& layer : show.layers)
        if (!layer->muted()) layer->render(show, showTime);
    // Before the scene ends: a capture left open goes back to the screen here.
    runAfterLayersHooks(show);
}

void destroyAllLayers(Show& show) {
    // Resetting one by one fixes the order, which vector::clear leaves open; the list keeps its
    // size meanwhile, with null for layers already gone.
    for (auto& layer : show.layers) layer.reset();
    show.layers.clear();
}
