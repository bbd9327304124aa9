// Effects and the modules that make them. Every visible thing is an effect owned by a layer;
// a module registers its script functions and creates effects of the kinds it knows.
#pragma once
#include <memory>
#include <span>

#include "script/script_function.h"

class KeyTrack;
struct lua_State;

// Kind ids scripts pass to `layer`. No module makes kind 1.
enum EffectKind : int {
    EFFECT_IMAGE = 0,
    EFFECT_SCENE = 2,
    EFFECT_CAPTURE = 3,
    EFFECT_MUGLU = 4,
};

// What argument 2 of a kind's `layer` call names, for the linter.
enum class LayerNames : unsigned char { Nothing, Texture, SceneAndCamera };

// A kind as authors see it: "image", "scene", ...; `about`, when set, says more ("grid warp").
struct KindRule {
    const char* name = "";
    const char* about = nullptr;
    LayerNames names = LayerNames::Nothing;
};

// A named track of an effect, for tools that describe a show.
struct NamedTrack {
    const char* name;
    const KeyTrack* track;
};

class Effect {
public:
    virtual ~Effect() = default;
    virtual int kindId() const = 0;
    // Phase 0: read the effect's arguments from the `layer` call still on L's stack
    // (positions 2 to lua_gettop). Phase 1 (L null): finish after the whole script ran.
    virtual bool init(int phase, lua_State* L) = 0;
    // `intervalStart` is the start of the layer interval that holds `time`.
    virtual void render(float time, float intervalStart) = 0;
    // Called with 1 right before the layer deletes the effect.
    virtual void shutdown(int flag) = 0;

    // The effect's keyframe tracks; none unless the effect lists them.
    virtual std::span<const NamedTrack> tracks() const { return {}; }
};

class EffectModule {
public:
    virtual ~EffectModule() = default;
    // The module's script functions; the host registers them.
    virtual std::span<const ScriptFunction> functions() const { return {}; }
    virtual int kindCount() const = 0;
    virtual int kindId(int j) const = 0;  // 0 <= j < kindCount()
    virtual KindRule kindRule(int) const { return {}; }
    virtual std::unique_ptr<Effect> create(int j) = 0;
};

// The process-wide module list, in module order (image, scene, capture, muglu). Modules are
// not owned; they live for the whole program.
void addEffectModule(EffectModule* module);
std::span<EffectModule* const> effectModules();
void clearEffectModules();  // for tests that build their own list

// The first module and kind number (in module order, then kind order) making `kindId`;
// false when none does.
bool findEffectKind(int kindId, EffectModule** module, int* kindNumber);
// The kind's name from its module, or "other" when no module makes it or names it.
const char* effectKindName(int kindId);
