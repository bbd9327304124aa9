// The `layer` arguments of an effect as it took them, for the show summary.
#pragma once
#include <cstdio>
#include <string>

class Effect;

// One line "    arguments: ..." for image, capture and muglu layers; nothing for the other kinds.
void printEffectArguments(std::FILE* out, const Effect& effect);

// The name of the texture an image or muglu layer draws with, or a capture layer draws into;
// "" when it has none.
std::string effectTextureName(const Effect& effect);
