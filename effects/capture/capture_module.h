// The capture module: makes capture effects (kind 3); it has no script functions.
#pragma once
#include "script/effect.h"

// The one static capture module, for the application's module list.
EffectModule* captureEffectModule();
