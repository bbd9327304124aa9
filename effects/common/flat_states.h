// The device states of the effects that draw a textured, blended picture in screen space
// (the image and the grid warp): texture stage 0 modulates the texture by the vertex
// colour, in colour and alpha; stage 1 is off; fully transparent texels are skipped; no
// lighting, specular or depth test.
#pragma once
#include "platform/d3d/d3d8.h"

class TextureLibrary;

struct FlatStates {
    int texture = -1;  // texture library index, -1 for none
    DWORD minFilter = D3DTEXF_LINEAR;
    DWORD mipFilter = D3DTEXF_LINEAR;
    DWORD magFilter = D3DTEXF_LINEAR;
    DWORD sourceBlend = D3DBLEND_ONE;
    DWORD destBlend = D3DBLEND_ZERO;
};

// Sets them in the order the effects have always set them.
// The texture index is one of `textures`.
void applyFlatStates(IDirect3DDevice8* device, const TextureLibrary& textures,
                     const FlatStates& states);
