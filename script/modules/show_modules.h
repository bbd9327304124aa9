// The show's effect modules in module order (DEMO_EFFECT_KINDS in the top-level
// CMakeLists.txt: image, scene, capture, muglu), for the show runner. Each effect library
// provides its module as `EffectModule* <name>EffectModule()` in
// effects/<name>/<name>_module.h; a new one is its folder and its name in that list.
#pragma once

struct Show;

// Appends the modules to the show's module list.
void appendShowEffectModules(Show& show);
