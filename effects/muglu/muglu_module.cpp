#include "effects/muglu/muglu_module.h"

#include "effects/muglu/muglu_effect.h"
#include "platform/lua4/lua4.h"
#include "script/args.h"
#include "script/layers.h"

namespace {

// The muglu effect of the layer named by argument 2; null (and nothing to do) when the
// layer holds another kind. A bad index raises the script error and does not return.
MugluEffect* keyTarget(lua_State* L) {
    Layer* layer = layerAt(argInt(L, 2));
    if (!layer) return nullptr;
    return static_cast<MugluEffect*>(layer->effectOfKind(EFFECT_MUGLU));
}

// The key functions of the vector tracks differ only in the track they feed.
template <VectorTrack& (MugluEffect::*track)()>
int addVectorKey(lua_State* L) {
    if (MugluEffect* e = keyTarget(L))
        (e->*track)().addKey({argFloat(L, 1), argFloat(L, 3), argFloat(L, 4), 0.0f});
    return 0;
}

int setMugluColor(lua_State* L) {
    if (MugluEffect* e = keyTarget(L))
        e->colour().addKey({argFloat(L, 1), argFloat(L, 3), argFloat(L, 4), argFloat(L, 5),
                            argFloat(L, 6)});
    return 0;
}

constexpr ArgRule vectorKey(const char* track) { return {.reads = 4, .time = 1, .track = track}; }

constexpr ScriptFunction kFunctions[] = {
    {"setmuglucolor", setMugluColor, {.reads = 6, .time = 1, .colourFrom = 3, .track = "colour"}},
    {"setmuglutrackoffset1", addVectorKey<&MugluEffect::trackOffset1>, vectorKey("trackoffset1")},
    {"setmuglutrackoffset2", addVectorKey<&MugluEffect::trackOffset2>, vectorKey("trackoffset2")},
    {"setmuglutrackradius1", addVectorKey<&MugluEffect::trackRadius1>, vectorKey("trackradius1")},
    {"setmuglutrackradius2", addVectorKey<&MugluEffect::trackRadius2>, vectorKey("trackradius2")},
    {"setmugluradius1", addVectorKey<&MugluEffect::radius1>, vectorKey("radius1")},
    {"setmugluradius2", addVectorKey<&MugluEffect::radius2>, vectorKey("radius2")},
};

class MugluModule : public EffectModule {
public:
    std::span<const ScriptFunction> functions() const override { return kFunctions; }
    int kindCount() const override { return 1; }
    int kindId(int) const override { return EFFECT_MUGLU; }
    KindRule kindRule(int) const override { return {"muglu", "grid warp", LayerNames::Texture}; }
    std::unique_ptr<Effect> create(int j) override {
        if (j != 0) return nullptr;
        return std::make_unique<MugluEffect>();
    }
};

}  // namespace

EffectModule* mugluEffectModule() {
    static MugluModule module;
    return &module;
}
