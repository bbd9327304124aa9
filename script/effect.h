// Effects and the modules that make them. Every visible thing is an effect owned by a layer;
// a module registers its script functions and creates effects of the kinds it knows.
#pragma once
#include <memory>
#include <span>

#include "script/effect_family.h"
#include "script/script_function.h"

class KeyTrack;
struct Show;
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
    // (positions 2 to lua_gettop). Phase 1: finish after the whole script ran (L is the
    // show's script state, for showOf; its stack holds nothing of the effect's).
    virtual bool init(int phase, lua_State* L) = 0;
    // Draws on `show.device` (never null here). `intervalStart` is the start of the layer
    // interval that holds `time`.
    virtual void render(Show& show, float time, float intervalStart) = 0;
    // Called with 1 right before the layer deletes the effect.
    virtual void shutdown(int flag) = 0;

    // The effect's keyframe tracks; none unless the effect lists them.
    virtual std::span<const NamedTrack> tracks() const { return {}; }
    // For tools that describe a show: the texture the effect draws with (a capture: into),
    // -1 for none; the name of the scene it shows, null for none.
    virtual int textureIndex() const { return -1; }
    virtual const char* sceneName() const { return nullptr; }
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
    // What the module's effects share in one show, made once per show (none by default).
    virtual std::unique_ptr<EffectFamily> createFamily() const { return nullptr; }
};

// A show's module list (Show::modules), in module order (image, scene, capture, muglu).
// Modules are not owned; they live for the whole program. Adding one makes its family.
void addEffectModule(Show& show, EffectModule* module);
void clearEffectModules(Show& show);

// The family `module` made in `show`; null when it made none or is not in the show.
EffectFamily* familyOf(const Show& show, const EffectModule* module);

// The first module and kind number (in module order, then kind order) making `kindId`;
// false when none does.
bool findEffectKind(const Show& show, int kindId, EffectModule** module, int* kindNumber);
// The kind's name from its module in `show`, or "other" when no module makes it or names it.
const char* effectKindName(const Show& show, int kindId);
