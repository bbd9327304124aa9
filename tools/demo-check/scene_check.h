// demo-check's scene checks: for every scene the script loaded, the damage the reader met,
// the values and links no scene means (scene/y3d_check.h) and the textures of its materials
// that did not load.
#pragma once
#include <cstdio>

// One warning a line ("warning: scene NAME: ..."); returns how many.
int printSceneWarnings(std::FILE* out);
