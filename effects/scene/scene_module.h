// The scene module: makes scene effects (kind 2) and registers loady3d and the fog key
// functions setfogdensity, setfogcolor, setfogstart, setfogend.
#pragma once
#include "script/effect.h"

// The one static scene module, for the application's module list.
EffectModule* sceneEffectModule();
