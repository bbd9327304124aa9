#include "effects/image/image_module.h"

#include "effects/image/image_effect.h"
#include "platform/lua4/lua4.h"
#include "script/args.h"
#include "script/layers.h"

namespace {

// The image effect of the layer named by argument 2; null (and nothing to do) when the
// layer holds another kind. A bad index raises the script error and does not return.
ImageEffect* keyTarget(lua_State* L) {
    Layer* layer = layerAt(argInt(L, 2));
    if (!layer) return nullptr;
    // The cast is unchecked: it relies on effectOfKind handing back only an ImageEffect for this
    // kind id.
    return static_cast<ImageEffect*>(layer->effectOfKind(EFFECT_IMAGE));
}

int setImagePos(lua_State* L) {
    if (ImageEffect* e = keyTarget(L))
        e->position().addKey({argFloat(L, 1), argFloat(L, 3), argFloat(L, 4), 0.0f});
    return 0;
}

int setImagePivot(lua_State* L) {
    // The first pivot key ends the centring in buildVertices for the whole show.
    if (ImageEffect* e = keyTarget(L))
        e->pivot().addKey({argFloat(L, 1), argFloat(L, 3), argFloat(L, 4), 0.0f});
    return 0;
}

int setImageRot(lua_State* L) {
    if (ImageEffect* e = keyTarget(L)) e->rotation().addKey({argFloat(L, 1), argFloat(L, 3)});
    return 0;
}

int setImageScale(lua_State* L) {
    if (ImageEffect* e = keyTarget(L))
        e->scale().addKey({argFloat(L, 1), argFloat(L, 3), argFloat(L, 4), 0.0f});
    return 0;
}

int setImageColor(lua_State* L) {
    if (ImageEffect* e = keyTarget(L))
        e->colour().addKey({argFloat(L, 1), argFloat(L, 3), argFloat(L, 4), argFloat(L, 5),
                            argFloat(L, 6)});
    return 0;
}

constexpr ScriptFunction kFunctions[] = {
    {"setimagepos", setImagePos, {.reads = 4, .time = 1, .track = "position"}},
    {"setimagepivot", setImagePivot, {.reads = 4, .time = 1, .track = "pivot"}},
    {"setimagerot", setImageRot, {.reads = 3, .time = 1, .track = "rotation"}},
    {"setimagescale", setImageScale, {.reads = 4, .time = 1, .track = "scale"}},
    {"setimagecolor", setImageColor, {.reads = 6, .time = 1, .colourFrom = 3, .track = "colour"}},
};

class ImageModule : public EffectModule {
public:
    std::span<const ScriptFunction> functions() const override { return kFunctions; }
    int kindCount() const override { return 1; }
    int kindId(int) const override { return EFFECT_IMAGE; }
    KindRule kindRule(int) const override { return {"image", nullptr, LayerNames::Texture}; }
    std::unique_ptr<Effect> create(int) override { return std::make_unique<ImageEffect>(); }
};

}  // namespace

EffectModule* imageEffectModule() {
    // Built on the first call and kept until the program ends, so callers must not delete it.
    static ImageModule module;
    return &module;
}
