#include "effects/image/image_effect.h"

#include <cmath>

#include "effects/common/flat_states.h"
#include "platform/lua4/lua4.h"
#include "resources/textures/texture_library.h"
#include "script/args.h"
#include "script/show_state.h"

namespace {
constexpr float kDegreesToRadians = 0.017453292519943295f;
constexpr float kVirtualWidthFactor = 0.0015625f;    // 1 / 640
constexpr float kVirtualHeightFactor = 0.0020833334f;  // 1 / 480
constexpr float kUntexturedSize = 256.0f;
}  // namespace

// Each track but the pivot gets a key at time 0: full 255 colour, the centre (320, 240), scale 1,
// angle 0. buildVertices takes an empty pivot track to mean a centred rectangle.
ImageEffect::ImageEffect()
    : namedTracks_{{{"colour", &colour_},
                    {"position", &position_},
                    {"scale", &scale_},
                    {"pivot", &pivot_},
                    {"rotation", &rotation_}}} {
    colour_.addKey({0.0f, 255.0f, 255.0f, 255.0f, 255.0f});
    position_.addKey({0.0f, 320.0f, 240.0f, 0.0f});
    scale_.addKey({0.0f, 1.0f, 1.0f, 0.0f});
    rotation_.addKey({0.0f, 0.0f});
}

bool ImageEffect::init(int phase, lua_State* L) {
    if (phase == 1) {
        colour_.sortKeys();
        position_.sortKeys();
        scale_.sortKeys();
        pivot_.sortKeys();
        rotation_.sortKeys();
        return true;
    }
    const int top = lua_gettop(L);
    if (top >= 2) {
        const char* name = argString(L, 2);
        texture_ = name ? showOf(L).textures.findTexture(name) : -1;
    }
    if (top >= 3) sourceBlend_ = static_cast<DWORD>(argInt(L, 3));
    if (top >= 4) destBlend_ = static_cast<DWORD>(argInt(L, 4));
    if (top >= 5) filter_ = argInt(L, 5) != 0 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    return true;
}

void ImageEffect::buildVertices(const TextureLibrary& textures, float t, DWORD viewportWidth,
                                DWORD viewportHeight) {
    const TrackVector pos = position_.valueAt(t);
    const float angle = rotation_.valueAt(t);
    const TrackVector scl = scale_.valueAt(t);
    const TrackColour col = colour_.valueAt(t);

    float w = kUntexturedSize, h = kUntexturedSize;
    if (const D3DXIMAGE_INFO* info = textures.imageInfoAt(texture_)) {
        w = static_cast<float>(info->Width);
        h = static_cast<float>(info->Height);
    }
    float x0 = -w / 2, x1 = w / 2, y0 = -h / 2, y1 = h / 2;
    if (pivot_.keyCount() > 0) {
        const TrackVector o = pivot_.valueAt(t);
        x0 = o.x;
        x1 = o.x + w;
        y0 = o.y;
        y1 = o.y + h;
    }

    const float theta = angle * kDegreesToRadians;
    const float c = std::cos(theta), s = std::sin(theta);
    const float toX = static_cast<float>(viewportWidth) * kVirtualWidthFactor;
    const float toY = static_cast<float>(viewportHeight) * kVirtualHeightFactor;
    const D3DCOLOR colour = packColour(truncateToInt(col.red), truncateToInt(col.green),
                                       truncateToInt(col.blue), truncateToInt(col.alpha));
    const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x0, y1, 0, 1}, {x1, y1, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        const float cx = corners[i][0], cy = corners[i][1];
        ImageVertex& v = vertices_[i];
        v.x = ((c * cx - s * cy) * scl.x + pos.x) * toX;
        v.y = ((s * cx + c * cy) * scl.y + pos.y) * toY;
        v.z = 0.5f;
        v.rhw = 0.5f;
        v.diffuse = colour;
        v.specular = colour;
        v.u = corners[i][2];
        v.v = corners[i][3];
    }
}

void ImageEffect::applyStates(IDirect3DDevice8* d, const TextureLibrary& textures) const {
    applyFlatStates(d, textures, {texture_, filter_, filter_, filter_, sourceBlend_, destBlend_});
}

void ImageEffect::render(Show& show, float time, float) {
    IDirect3DDevice8* d = show.device;
    D3DVIEWPORT8 vp{};
    d->GetViewport(&vp);
    buildVertices(show.textures, time, vp.Width, vp.Height);
    applyStates(d, show.textures);
    d->SetVertexShader(kVertexFormat);
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices_.data(), sizeof(ImageVertex));
    d->SetRenderState(D3DRS_ZENABLE, 1);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
}
