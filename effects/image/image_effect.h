// The image effect (kind 0): one textured rectangle in a 640 x 480 virtual screen that is
// stretched to the viewport, placed, turned, scaled and tinted by keyframe tracks.
#pragma once
#include <array>
#include <cstdint>

#include "anim/tracks.h"
#include "platform/d3d/d3d8.h"
#include "script/effect.h"

// Pre-transformed vertex of format 0x1C4: position in pixels, rhw, diffuse and specular
// colour, one texture coordinate pair.
class TextureLibrary;

struct ImageVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};
static_assert(sizeof(ImageVertex) == 32);

class ImageEffect : public Effect {
public:
    static constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                                           D3DFVF_TEX1;

    ImageEffect();

    int kindId() const override { return EFFECT_IMAGE; }
    bool init(int phase, lua_State* L) override;
    void render(Show& show, float time, float intervalStart) override;
    void shutdown(int) override {}
    std::span<const NamedTrack> tracks() const override { return namedTracks_; }

    VectorTrack& position() { return position_; }
    VectorTrack& pivot() { return pivot_; }
    VectorTrack& scale() { return scale_; }
    FloatTrack& rotation() { return rotation_; }
    ColourTrack& colour() { return colour_; }

    int texture() const { return texture_; }
    int textureIndex() const override { return texture_; }
    DWORD sourceBlend() const { return sourceBlend_; }
    DWORD destBlend() const { return destBlend_; }
    DWORD filter() const { return filter_; }
    // The rectangle as last drawn, in drawing order.
    const std::array<ImageVertex, 4>& vertices() const { return vertices_; }

    // Fills `vertices` for show time t on a viewport of the given size (no drawing); the
    // texture's size comes from `textures`.
    void buildVertices(const TextureLibrary& textures, float t, DWORD viewportWidth,
                       DWORD viewportHeight);

private:
    void applyStates(IDirect3DDevice8* device, const TextureLibrary& textures) const;

    std::array<ImageVertex, 4> vertices_{};
    int texture_ = -1;  // no texture until `layer` names one
    DWORD sourceBlend_ = D3DBLEND_ONE;
    DWORD destBlend_ = D3DBLEND_ZERO;
    DWORD filter_ = D3DTEXF_LINEAR;
    ColourTrack colour_;
    VectorTrack position_;
    VectorTrack scale_;
    VectorTrack pivot_;
    FloatTrack rotation_;
    std::array<NamedTrack, 5> namedTracks_;
};
