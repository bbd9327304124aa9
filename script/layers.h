// The timeline: layers in creation order, each with one effect and the intervals of show
// time during which it draws. A layer's index in the list is its script id.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "script/effect.h"

struct Show;

struct LayerInterval {
    float start = 0.0f;
    // An interval that never got a `stop` lasts to the end of the show.
    float end = std::numeric_limits<float>::infinity();
    bool clear = false;
    std::uint32_t clearFlags = 0;  // D3DCLEAR_TARGET and/or D3DCLEAR_ZBUFFER, when clear
    // Which start and stop calls set it, for the studio (script/call_sites.h; 0: none).
    std::uint32_t startOrigin = 0, stopOrigin = 0;
};

class Layer {
public:
    explicit Layer(std::unique_ptr<Effect> effect);
    // Calls the effect's shutdown(1), then deletes the effect and the intervals.
    virtual ~Layer();

    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    Effect* effect() const { return effect_.get(); }
    // The effect when it is of that kind, else null.
    Effect* effectOfKind(int kindId) const;

    void addInterval(float start);
    // On the most recent interval; nothing when the layer has none.
    void setLatestEnd(float end);
    void setLatestClear(std::uint32_t flags);

    // After a successful script run: sorts the intervals by start (stable), sets the window,
    // and runs the effect's init phase 1 with the show's script state.
    void prepare(lua_State* L);
    // Draws for show time t on the show's device: the first interval holding t (bounds
    // inclusive) clears if asked and lets the effect render. Never allocates.
    void render(Show& show, float t);

    std::span<const LayerInterval> intervals() const { return intervals_; }
    // Muted by the studio for the session: renderAllLayers skips the layer.
    void setMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }
    // For editors: the intervals to change in place; prepare() again afterwards.
    std::span<LayerInterval> editIntervals() { return intervals_; }
    float windowStart() const { return windowStart_; }
    float windowEnd() const { return windowEnd_; }

private:
    float windowStart_ = 0.0f;
    float windowEnd_ = 0.0f;
    std::unique_ptr<Effect> effect_;
    std::vector<LayerInterval> intervals_;
    bool muted_ = false;
};

// A show's layer list (Show::layers).
std::size_t layerCount(const Show& show);
// The layer for a valid index, else null (no error).
Layer* findLayer(const Show& show, std::int32_t index);
// For the effects' key functions: the layer at `index` of L's show, or the script error
// "Invalid layer id for some effect method (out of range)".
Layer* layerAt(lua_State* L, std::int32_t index);
// Appends a layer and returns its index.
std::int32_t appendLayer(Show& show, std::unique_ptr<Layer> layer);
void prepareAllLayers(Show& show);
// Every layer for show time t, then the effects' after-layers hooks (script/effect_family.h).
// Nothing without a device.
void renderAllLayers(Show& show, float showTime);
// Destroys every layer in index order, then empties the list.
void destroyAllLayers(Show& show);
