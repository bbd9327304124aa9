/*
 * Connects script calls to scene effects: one function loads a scene file, and the others add fog
 * keys to the effect of an existing layer. Each key function takes the time as argument 1, the
 * layer as argument 2 and the value from argument 3 on. Keys are appended unsorted, and
 * SceneEffect::init sorts them in its phase 1.
 */
#include "effects/scene/scene_module.h"

#include "effects/scene/scene_effect.h"
#include "effects/scene/scene_load.h"
#include "platform/lua4/lua4.h"
#include "script/args.h"
#include "script/layers.h"

namespace {

int loadY3d(lua_State* L) {
    requireArgCount(L, 1, "loady3d");
    const char* name = argString(L, 1);  // a table or nil is no name
    // Relies on raiseBadParams not returning; control would otherwise reach the load with a null
    // name.
    if (!name) raiseBadParams(L, "loady3d");
    SceneList::load(name);
    return 0;
}

// The scene effect of the layer named by argument 2; null (and nothing to do) when the
// layer holds another kind. A bad index raises the script error and does not return.
SceneEffect* keyTarget(lua_State* L) {
    Layer* layer = layerAt(argInt(L, 2));
    if (!layer) return nullptr;
    // The cast is unchecked and relies on EFFECT_SCENE being the kind of SceneEffect objects
    // alone.
    return static_cast<SceneEffect*>(layer->effectOfKind(EFFECT_SCENE));
}

int setFogDensity(lua_State* L) {
    if (SceneEffect* e = keyTarget(L)) e->fogDensity().addKey({argFloat(L, 1), argFloat(L, 3)});
    return 0;
}

int setFogStart(lua_State* L) {
    if (SceneEffect* e = keyTarget(L)) e->fogStart().addKey({argFloat(L, 1), argFloat(L, 3)});
    return 0;
}

int setFogEnd(lua_State* L) {
    if (SceneEffect* e = keyTarget(L)) e->fogEnd().addKey({argFloat(L, 1), argFloat(L, 3)});
    return 0;
}

// The four components go into the key as given, without limits; packFogColour clamps them when the
// scene is drawn.
int setFogColor(lua_State* L) {
    if (SceneEffect* e = keyTarget(L))
        e->fogColour().addKey({argFloat(L, 1), argFloat(L, 3), argFloat(L, 4), argFloat(L, 5),
                               argFloat(L, 6)});
    return 0;
}

// In each rule, reads matches the highest argument its handler uses, such as 6 for setfogcolor,
// and the fog track names match those in SceneEffect's namedTracks_. Change them together.
constexpr ScriptFunction kFunctions[] = {
    {"loady3d", loadY3d, {.reads = 1, .exact = true, .loads = Loads::Scene}},
    {"setfogdensity", setFogDensity, {.reads = 3, .time = 1, .track = "fogdensity"}},
    {"setfogcolor", setFogColor, {.reads = 6, .time = 1, .colourFrom = 3, .track = "fogcolor"}},
    {"setfogstart", setFogStart, {.reads = 3, .time = 1, .track = "fogstart"}},
    {"setfogend", setFogEnd, {.reads = 3, .time = 1, .track = "fogend"}},
};

class SceneModule : public EffectModule {
public:
    std::span<const ScriptFunction> functions() const override { return kFunctions; }
    int kindCount() const override { return 1; }
    int kindId(int) const override { return EFFECT_SCENE; }
    KindRule kindRule(int) const override { return {"scene", nullptr, LayerNames::SceneAndCamera}; }
    // Each call makes a new effect that the caller owns; with one kind, the index is not looked
    // at.
    std::unique_ptr<Effect> create(int) override { return std::make_unique<SceneEffect>(); }
};

}  // namespace

EffectModule* sceneEffectModule() {
    static SceneModule module;
    return &module;
}
