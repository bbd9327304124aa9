// The `layer` arguments of an effect as it took them, for the show summary.
#pragma once
#include <cstdio>

class TextureLibrary;

class Effect;

// One line "    arguments: ..." for capture and muglu layers; nothing for the other kinds.
void printEffectArguments(std::FILE* out, const TextureLibrary& textures, const Effect& effect);
