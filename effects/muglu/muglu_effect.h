// The muglu effect (kind 4): one texture over the whole viewport, drawn through the shared
// 64 x 64 grid whose texture coordinates are pulled every frame toward two centres that run
// on closed curves. Curves, their sizes and the pull distances are keyframe tracks.
#pragma once
#include <array>

#include "anim/tracks.h"
#include "platform/d3d/d3d8.h"
#include "script/effect.h"

struct MugluVertex;
class TextureLibrary;

class MugluEffect : public Effect {
public:
    MugluEffect();

    int kindId() const override { return EFFECT_MUGLU; }
    bool init(int phase, lua_State* L) override;
    void render(Show& show, float time, float intervalStart) override;
    void shutdown(int) override {}
    std::span<const NamedTrack> tracks() const override { return namedTracks_; }

    // Rewrites the texture coordinates (and colours) of the show's grid `vertices` for the
    // angle a in radians and show time t. Positions stay as built.
    virtual void updateGrid(IDirect3DVertexBuffer8* vertices, float angle, float time);

    // The two centres for angle a and show time t, in texture coordinates.
    struct Centres {
        float x1, y1, x2, y2;
    };
    Centres centresAt(float angle, float time) const;
    // What updateGrid writes, into `vertices` (kSide * kSide of them, row by row): only tu,
    // tv and the two colours change.
    void warp(float angle, float time, MugluVertex* vertices) const;

    ColourTrack& colour() { return colour_; }
    VectorTrack& trackOffset1() { return trackOffset1_; }
    VectorTrack& trackOffset2() { return trackOffset2_; }
    VectorTrack& trackRadius1() { return trackRadius1_; }
    VectorTrack& trackRadius2() { return trackRadius2_; }
    VectorTrack& radius1() { return radius1_; }
    VectorTrack& radius2() { return radius2_; }

    int texture() const { return texture_; }
    int textureIndex() const override { return texture_; }
    DWORD sourceBlend() const { return sourceBlend_; }
    DWORD destBlend() const { return destBlend_; }
    DWORD minFilter() const { return minFilter_; }
    DWORD mipFilter() const { return mipFilter_; }
    DWORD magFilter() const { return magFilter_; }

private:
    void applyStates(IDirect3DDevice8* device, const TextureLibrary& textures) const;

    int texture_ = -1;  // no texture until `layer` names one
    DWORD sourceBlend_ = D3DBLEND_ONE;
    DWORD destBlend_ = D3DBLEND_ZERO;
    DWORD minFilter_ = D3DTEXF_LINEAR;
    DWORD mipFilter_ = D3DTEXF_LINEAR;
    DWORD magFilter_ = D3DTEXF_LINEAR;
    VectorTrack trackOffset1_;
    VectorTrack trackOffset2_;
    VectorTrack radius1_;
    VectorTrack radius2_;
    VectorTrack trackRadius1_;
    VectorTrack trackRadius2_;
    // Stored for the script; the grid is drawn white whatever it holds.
    ColourTrack colour_;
    std::array<NamedTrack, 7> namedTracks_;
};
