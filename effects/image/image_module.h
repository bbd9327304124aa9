// The image module: makes image effects (kind 0) and registers their key functions
// setimagepos, setimagepivot, setimagerot, setimagescale, setimagecolor.
#pragma once
#include "script/effect.h"

// The one static image module, for the application's module list.
EffectModule* imageEffectModule();
