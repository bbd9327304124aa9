// The scene effect (kind 2): a loaded .y3d scene seen through one of its cameras, animated
// from the layer's interval, with linear range fog driven by keys on show time.
#pragma once
#include <array>
#include <cstdint>

#include "anim/tracks.h"
#include "scene/scene_graph.h"
#include "script/effect.h"

class SceneEffect : public Effect {
public:
    SceneEffect();

    int kindId() const override { return EFFECT_SCENE; }
    bool init(int phase, lua_State* L) override;
    void render(Show& show, float time, float intervalStart) override;
    void shutdown(int) override {}
    std::span<const NamedTrack> tracks() const override { return namedTracks_; }
    const char* sceneName() const override { return scene_ ? scene_->name.c_str() : nullptr; }

    // Scene ticks for show time `time` in an interval starting at `intervalStart`; 0 for a
    // scene without a usable animation range (it shows its first frame).
    float sceneTicks(float time, float intervalStart) const;

    Y3dScene* scene() const { return scene_; }
    CameraNode* camera() const { return camera_; }
    float speed() const { return speed_; }
    float frameOffset() const { return frameOffset_; }
    float nearPlane() const { return nearPlane_; }
    float farPlane() const { return farPlane_; }
    FloatTrack& fogDensity() { return fogDensity_; }
    FloatTrack& fogStart() { return fogStart_; }
    FloatTrack& fogEnd() { return fogEnd_; }
    ColourTrack& fogColour() { return fogColour_; }

private:
    bool readArgument(int index, lua_State* L);

    Y3dScene* scene_ = nullptr;
    CameraNode* camera_ = nullptr;
    float speed_ = 30.0f;
    float frameOffset_ = 0.0f;
    float farPlane_ = 10000.0f;
    float nearPlane_ = 1.0f;
    FloatTrack fogDensity_;
    FloatTrack fogStart_;
    FloatTrack fogEnd_;
    ColourTrack fogColour_;
    std::array<NamedTrack, 4> namedTracks_;
};

// The fog colour as ARGB: each channel 255 from 1.0 up, 0 at or below 0 (and for NaN),
// otherwise v * 255 + 0.5 truncated.
std::uint32_t packFogColour(const TrackColour& colour);
