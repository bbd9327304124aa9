// The capture effect (kind 3) draws nothing itself: a begin marker makes a capture texture
// the target of the layers after it, an end marker puts the previous target back (see
// capture_slots.h for what the capture effects share).
#pragma once
#include "script/effect.h"

class CaptureEffect : public Effect {
public:
    int kindId() const override { return EFFECT_CAPTURE; }
    // Phase 0 reads the capture texture's name (argument 2) and the mode (argument 3: 0 or
    // absent begins, any other number ends).
    bool init(int phase, lua_State* L) override;
    void render(Show& show, float time, float intervalStart) override;
    // Closes a capture left open, so the screen's target comes back when its layer goes.
    void shutdown(int flag) override;

    bool beginMode() const { return beginMode_; }
    int texture() const { return texture_; }
    int textureIndex() const override { return texture_; }

private:
    Show* show_ = nullptr;  // the show whose layer holds the effect, from phase 0
    bool beginMode_ = true;
    int texture_ = -1;
};
