// The player's effect modules, put into the module list in module order: image, scene,
// capture, muglu. Each joins once its library is part of the build.
#pragma once

// Empties the module list and appends the modules of the build.
void addShowEffectModules();
