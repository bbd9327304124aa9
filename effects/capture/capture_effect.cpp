#include "effects/capture/capture_effect.h"

#include <cstdio>

#include "effects/capture/capture_slots.h"
#include "platform/lua4/lua4.h"
#include "resources/textures/texture_library.h"
#include "script/args.h"
#include "script/show_state.h"

bool CaptureEffect::init(int phase, lua_State* L) {
    if (phase != 0 || !L) return true;
    show_ = &showOf(L);
    const int top = lua_gettop(L);
    if (top >= 2) {
        const char* name = argString(L, 2);
        texture_ = name ? show_->textures.findTexture(name) : -1;
        if (texture_ < 0)
            std::printf("There is no capture texture named %s created", name ? name : "(no name)");
    }
    if (top >= 3) beginMode_ = lua_tonumber(L, 3) == 0.0;
    return true;
}

void CaptureEffect::render(Show& show, float, float) {
    CaptureSlots* slots = CaptureSlots::of(show);
    if (texture_ < 0 || !slots) return;
    if (beginMode_)
        slots->begin(show, texture_);
    else
        slots->end(show);
}

void CaptureEffect::shutdown(int) {
    if (!show_) return;
    if (CaptureSlots* slots = CaptureSlots::of(*show_)) slots->closeOpen(*show_);
}
