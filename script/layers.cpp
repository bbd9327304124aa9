#include "script/layers.h"

#include <algorithm>
#include <cmath>

#include "platform/lua4/lua4.h"
#include "script/clear.h"
#include "script/effect_hooks.h"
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

void Layer::prepare() {
    if (!intervals_.empty()) {
        // NaN starts (a script can compute 0/0) go last, so the order stays well defined.
        std::stable_sort(intervals_.begin(), intervals_.end(),
                         [](const LayerInterval& a, const LayerInterval& b) {
                             return a.start < b.start ||
                                    (std::isnan(b.start) && !std::isnan(a.start));
                         });
        windowStart_ = intervals_.front().start;
        windowEnd_ = intervals_.back().end;
    }
    if (effect_) effect_->init(1, nullptr);
}

void Layer::render(float t) {
    if (intervals_.empty() || !effect_) return;
    if (t < windowStart_ || t > windowEnd_) return;
    for (const LayerInterval& interval : intervals_) {
        if (interval.start <= t && t <= interval.end) {
            if (interval.clear) clearTarget(0, nullptr, interval.clearFlags, 1.0f, 0);
            effect_->render(t, interval.start);
            return;
        }
    }
}

namespace {
std::vector<std::unique_ptr<Layer>>& layerList() {
    static std::vector<std::unique_ptr<Layer>> layers;
    return layers;
}
}  // namespace

std::size_t layerCount() { return layerList().size(); }

Layer* findLayer(std::int32_t index) {
    auto& layers = layerList();
    if (index < 0 || static_cast<std::size_t>(index) >= layers.size()) return nullptr;
    return layers[static_cast<std::size_t>(index)].get();
}

Layer* layerAt(std::int32_t index) {
    Layer* layer = findLayer(index);
    if (!layer && showState().L)
        lua_error(showState().L, "Invalid layer id for some effect method (out of range)");
    return layer;
}

std::int32_t appendLayer(std::unique_ptr<Layer> layer) {
    auto& layers = layerList();
    layers.push_back(std::move(layer));
    return static_cast<std::int32_t>(layers.size() - 1);
}

void prepareAllLayers() {
    for (auto& layer : layerList()) layer->prepare();
}

void renderAllLayers(float showTime) {
    for (auto& layer : layerList()) layer->render(showTime);
    // Before the scene ends: a capture left open goes back to the screen here.
    runAfterLayersHooks();
}

void destroyAllLayers() {
    auto& layers = layerList();
    for (auto& layer : layers) layer.reset();
    layers.clear();
}
