// Small render-state operations shared by the scenes, the effects and the application. They
// act on the current device and ignore the device's results.
#pragma once
#include "platform/d3d/d3d8.h"

// Linear min, mip and mag filtering on texture stages 0 and 1.
void setDefaultTextureFilters();

// On (the flag's low byte is 1): the stage's texture coordinates become the camera-space
// reflection vector, scaled into the texture by the stage's texture matrix; the stage's
// previous transform flags and coordinate index are saved. Off: puts the saved two back.
// There is one pair of save slots for the whole program, so calls pair up per stage.
void setReflectionMapping(DWORD stage, DWORD on);

void setBlendFactors(DWORD source, DWORD destination);
