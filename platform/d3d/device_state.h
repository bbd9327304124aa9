// The device state every backend keeps: render and stage states, textures, transforms,
// lights, material, viewport and vertex shader, with the platform's defaults, and the mask
// of a state block (which of those states it recorded). Shared so that both backends agree
// on defaults and on what a state block restores.
#pragma once
#include <bitset>

#include "platform/d3d/d3d8.h"

// Transforms kept: world, view, projection and the eight texture matrices.
constexpr DWORD D3D_TRANSFORM_SLOTS = 11;
// Light indices a device accepts (the platform's limit is open; scenes use a handful).
constexpr DWORD D3D_LIGHT_SLOTS = 64;

// Slot of a transform in D3DDeviceState::transforms, or -1 for one the device does not keep.
int transformSlot(D3DTRANSFORMSTATETYPE state);

struct D3DDeviceState {
    DWORD renderStates[D3D_RENDERSTATE_COUNT];
    DWORD stageStates[D3D_MAX_TEXTURE_STAGES][D3D_TEXTURESTAGESTATE_COUNT];
    // Plain pointers: whoever owns the state decides which of them hold a reference.
    IDirect3DBaseTexture8* textures[D3D_MAX_TEXTURE_STAGES];
    D3DMATRIX transforms[D3D_TRANSFORM_SLOTS];
    D3DLIGHT8 lights[D3D_LIGHT_SLOTS];
    bool lightDefined[D3D_LIGHT_SLOTS];
    bool lightEnabled[D3D_LIGHT_SLOTS];
    D3DMATERIAL8 material;
    D3DVIEWPORT8 viewport;
    DWORD vertexShader;
};

// The state of a freshly created or reset device. ZENABLE is TRUE only with an automatic
// depth buffer; the viewport covers the back buffer.
void setDefaultDeviceState(D3DDeviceState& state, bool autoDepthStencil, UINT width,
                           UINT height);
D3DLIGHT8 defaultLight();
D3DMATRIX identityMatrix();

// Which states a state block recorded.
struct D3DStateMask {
    std::bitset<D3D_RENDERSTATE_COUNT> renderStates;
    std::bitset<D3D_MAX_TEXTURE_STAGES * D3D_TEXTURESTAGESTATE_COUNT> stageStates;
    std::bitset<D3D_MAX_TEXTURE_STAGES> textures;
    std::bitset<D3D_TRANSFORM_SLOTS> transforms;
    std::bitset<D3D_LIGHT_SLOTS> lights;
    std::bitset<D3D_LIGHT_SLOTS> lightEnables;
    bool material = false;
    bool viewport = false;
    bool vertexShader = false;

    void setStage(DWORD stage, DWORD type) {
        stageStates.set(stage * D3D_TEXTURESTAGESTATE_COUNT + type);
    }
    bool hasStage(DWORD stage, DWORD type) const {
        return stageStates.test(stage * D3D_TEXTURESTAGESTATE_COUNT + type);
    }
};

// Copies the masked states from `from` to `to`, textures included (as plain pointers; the
// caller adjusts references through `retarget`, called with the old and new texture of every
// masked stage before the copy).
template <class Retarget>
void copyMaskedState(const D3DStateMask& mask, const D3DDeviceState& from, D3DDeviceState& to,
                     Retarget&& retarget);
void copyMaskedStatesExceptTextures(const D3DStateMask& mask, const D3DDeviceState& from,
                                    D3DDeviceState& to);

template <class Retarget>
void copyMaskedState(const D3DStateMask& mask, const D3DDeviceState& from, D3DDeviceState& to,
                     Retarget&& retarget) {
    copyMaskedStatesExceptTextures(mask, from, to);
    for (DWORD s = 0; s < D3D_MAX_TEXTURE_STAGES; ++s) {
        if (!mask.textures.test(s)) continue;
        retarget(to.textures[s], from.textures[s]);
        to.textures[s] = from.textures[s];
    }
}
