/*
 * Draws a loaded scene through one of its cameras on two clocks: animation runs from the start of
 * the layer's interval, while fog keys are read at show time. init looks up the scene and then the
 * camera in it, and in phase 1 sorts the fog keys. render poses the node tree, draws it and leaves
 * fog off; without a scene or camera it draws nothing.
 */
#include "effects/scene/scene_effect.h"

#include <cmath>
#include <cstdio>

#include "effects/scene/scene_load.h"
#include "platform/lua4/lua4.h"
#include "scene/scene_draw.h"
#include "scene/scene_list.h"
#include "script/args.h"
#include "script/show_state.h"

// namedTracks_ holds the addresses of this object's own tracks, so the effect must stay where it
// was built. The starting density of 0 keeps fog off until a script adds a higher key.
SceneEffect::SceneEffect()
    : namedTracks_{{{"fogdensity", &fogDensity_},
                    {"fogstart", &fogStart_},
                    {"fogend", &fogEnd_},
                    {"fogcolor", &fogColour_}}} {
    fogDensity_.addKey({0, 0.0f});
    fogStart_.addKey({0, 1.0f});
    fogEnd_.addKey({0, 100.0f});
    fogColour_.addKey({0, 1.0f, 1.0f, 1.0f, 1.0f});
}

bool SceneEffect::readArgument(int index, lua_State* L) {
    switch (index) {
    case 2: {
        const char* name = argString(L, 2);
        scene_ = name ? showOf(L).scenes.findByName(name) : nullptr;
        if (!scene_) {
            std::printf("There is no y3d scene named %s loaded\n", name ? name : "(no name)");
            return false;
        }
        return true;
    }
    // Needs the scene from argument 2: init reads in rising order and stops at the first failure,
    // so scene_ is not null here.
    case 3: {
        const char* name = argString(L, 3);
        camera_ = name ? scene_->findCamera(name) : nullptr;
        if (!camera_) {
            std::printf("There is no camera named %s\n", name ? name : "(no name)");
            return false;
        }
        return true;
    }
    case 4: speed_ = argFloat(L, 4); return true;
    case 5: frameOffset_ = argFloat(L, 5); return true;
    case 6: nearPlane_ = argFloat(L, 6); return true;
    case 7: farPlane_ = argFloat(L, 7); return true;
    default: return true;  // further arguments are ignored
    }
}

bool SceneEffect::init(int phase, lua_State* L) {
    if (phase == 1) {
        fogDensity_.sortKeys();
        fogStart_.sortKeys();
        fogEnd_.sortKeys();
        fogColour_.sortKeys();
        return true;
    }
    const int count = lua_gettop(L);
    for (int i = 2; i <= count; ++i)
        if (!readArgument(i, L)) return false;
    if (!camera_) {
        std::printf("You must define camera for y3d scene effect\n");
        return false;
    }
    return true;
}

float SceneEffect::sceneTicks(float time, float intervalStart) const {
    const float ticksPerFrame = static_cast<float>(scene_->ticksPerFrame);
    const float period = static_cast<float>(scene_->lastFrame) * ticksPerFrame;
    if (!scene_->hasAnimationRange || !(period > 0) || !std::isfinite(period)) return 0.0f;
    // With speed 30, offset 0, 160 ticks per frame and last frame 100, the period is 16000; 4
    // seconds in, 19200 ticks wrap to 3200, which is frame 20. Reaching the period exactly gives
    // 0. The result takes the sign of the dividend, so a negative speed yields negative ticks.
    const float ticks = std::fmod(((time - intervalStart) * speed_ + frameOffset_) * ticksPerFrame,
                                  period);
    return std::isfinite(ticks) ? ticks : 0.0f;
}

std::uint32_t packFogColour(const TrackColour& c) {
    auto channel = [](float v) -> std::uint32_t {
        // The negated test also catches NaN, whose conversion to an integer would be undefined.
        if (!(v > 0)) return 0;
        if (v >= 1.0f) return 255;
        return static_cast<std::uint32_t>(v * 255.0f + 0.5f);
    };
    return channel(c.alpha) << 24 | channel(c.red) << 16 | channel(c.green) << 8 |
           channel(c.blue);
}

void SceneEffect::render(Show& show, float time, float intervalStart) {
    IDirect3DDevice8* device = show.device;
    if (!scene_ || !camera_) return;
    const float ticks = sceneTicks(time, intervalStart);
    scene_->root.animate(scene_, ticks);
    SceneFog fog{};
    // Density acts as a switch here: its amount is not handed to drawScene, and the fog's strength
    // comes from start and end.
    const bool fogOn = fogDensity_.valueAt(time) > 0;
    if (fogOn) {
        fog.start = fogStart_.valueAt(time);
        fog.end = fogEnd_.valueAt(time);
        fog.colour = packFogColour(fogColour_.valueAt(time));
    }
    drawScene(scene_, camera_, nearPlane_, farPlane_, device, ticks, fogOn ? &fog : nullptr);
    // Fog is device state, so it is cleared even when this scene used none; later draws would
    // otherwise inherit it.
    device->SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
}
