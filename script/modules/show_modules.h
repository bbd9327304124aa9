// The show's effect modules in module order (image, scene, capture, muglu), for the player
// and the tools that run its script. Each effect library provides its module as
// `EffectModule* <name>EffectModule()` in effects/<name>/<name>_module.h; until a library exists
// its slot is skipped.
#pragma once

// Appends the modules to the process-wide module list.
void appendShowEffectModules();
