// Small render-state operations shared by the scenes, the effects and the application. They
// act on the device they are given and ignore the device's results.
#pragma once
#include "platform/d3d/d3d8.h"

// Linear min, mip and mag filtering on texture stages 0 and 1.
void setDefaultTextureFilters(IDirect3DDevice8* device);

// The stage states a switch-on of reflection mapping replaced, for the switch-off.
struct ReflectionSave {
    DWORD transformFlags = 0;
    DWORD texCoordIndex = 0;
};

// On (the flag's low byte is 1): the stage's texture coordinates become the camera-space
// reflection vector, scaled into the texture by the stage's texture matrix; the stage's
// previous transform flags and coordinate index are saved in `saved`. Off: puts the saved
// two back, so an on and an off pair up through the same save.
void setReflectionMapping(IDirect3DDevice8* device, ReflectionSave& saved, DWORD stage, DWORD on);

void setBlendFactors(IDirect3DDevice8* device, DWORD source, DWORD destination);
