// The timeline's script functions: layers, their intervals, the show times, the clear colour.
#include "platform/lua4/lua4.h"
#include "script/args.h"
#include "script/clear.h"
#include "script/host.h"
#include "script/layers.h"
#include "script/script_function.h"
#include "script/show_state.h"

namespace {

// Makes the effect by its kind id, wraps it in a Layer and runs init phase 0; only a layer that
// passes is appended, and its index goes back to the script as its id.
int scriptLayer(lua_State* L) {
    EffectModule* module = nullptr;
    int kindNumber = 0;
    if (!findEffectKind(argInt(L, 1), &module, &kindNumber))
        lua_error(L, "Invalid effect id for 'layer'");
    auto layer = std::make_unique<Layer>(module->create(kindNumber));
    // Layer's destructor still calls shutdown(1) on an effect whose init(0) failed.
    if (!layer->effect() || !layer->effect()->init(0, L)) {
        layer.reset();  // the layer never joins the list
        lua_error(L, "Failed to init effect");
    }
    lua_pushnumber(L, appendLayer(std::move(layer)));
    return 1;
}

// The layer of argument `index`, or the function's own error.
Layer* layerArg(lua_State* L, int index, const char* error) {
    Layer* layer = findLayer(argInt(L, index));
    // lua_error does not return, so the callers below use the pointer without a test.
    if (!layer) lua_error(L, error);
    return layer;
}

// Each call adds a new interval, open-ended until a stop.
int scriptStart(lua_State* L) {
    const float time = argFloat(L, 1);
    layerArg(L, 2, "Invalid layer id for 'start'")->addInterval(time);
    return 0;
}

// Ends the interval of the layer's latest start; a second stop overwrites the first, and without a
// start nothing happens.
int scriptStop(lua_State* L) {
    const float time = argFloat(L, 1);
    layerArg(L, 2, "Invalid layer id for 'end'")->setLatestEnd(time);
    return 0;
}

int scriptClear(lua_State* L) {
    Layer* layer = layerArg(L, 1, "Invalid layer id for 'clear'");
    // Bits 1 and 2 are D3DCLEAR_TARGET and D3DCLEAR_ZBUFFER; both flags together give 3. With
    // neither the value is 0, yet the interval is still marked to clear.
    const std::uint32_t flags = (argFlag(L, 2) ? 1u : 0u) | (argFlag(L, 3) ? 2u : 0u);
    layer->setLatestClear(flags);
    return 0;
}

int scriptSetMusicStartTime(lua_State* L) {
    showState().musicStartTime = argFloat(L, 1);
    return 0;
}

int scriptSetStartTime(lua_State* L) {
    showState().startTime = argFloat(L, 1);
    return 0;
}

int scriptSetEndTime(lua_State* L) {
    showState().endTime = argFloat(L, 1);
    return 0;
}

int scriptSetClearColor(lua_State* L) {
    setClearColour(packColour(argInt(L, 1), argInt(L, 2), argInt(L, 3), argInt(L, 4)));
    return 0;
}

// No rule here sets `exact`, so another argument count does not by itself stop the script.
constexpr ScriptFunction kTimelineFunctions[] = {
    {"layer", scriptLayer, {.reads = 1}},
    {"start", scriptStart, {.reads = 2, .time = 1}},
    {"stop", scriptStop, {.reads = 2, .time = 1}},
    {"setmusicstarttime", scriptSetMusicStartTime, {.reads = 1, .time = 1}},
    {"setstarttime", scriptSetStartTime, {.reads = 1, .time = 1}},
    {"setendtime", scriptSetEndTime, {.reads = 1, .time = 1}},
    {"clear", scriptClear, {.reads = 1}},
    {"setclearcolor", scriptSetClearColor, {.reads = 4, .colourFrom = 1}},
};

}  // namespace

std::span<const ScriptFunction> timelineFunctions() { return kTimelineFunctions; }
