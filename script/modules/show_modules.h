// The show's effect modules in module order (image, scene, capture, muglu), for the show
// runner. Each effect library provides its module as `EffectModule* <name>EffectModule()` in
// effects/<name>/<name>_module.h; a new one is a line in appendShowEffectModules and its
// library a line in this folder's CMakeLists.txt.
#pragma once

struct Show;

// Appends the modules to the show's module list.
void appendShowEffectModules(Show& show);
