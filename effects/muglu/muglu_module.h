// The muglu module: makes muglu effects (kind 4) and registers their key functions
// setmuglucolor, setmuglutrackoffset1, setmuglutrackoffset2, setmuglutrackradius1,
// setmuglutrackradius2, setmugluradius1, setmugluradius2.
#pragma once
#include "script/effect.h"

// The one static muglu module, for the application's module list.
EffectModule* mugluEffectModule();
