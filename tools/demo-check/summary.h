// What demo-check prints after the script ran: the show's times and clear colour, every
// layer with its kind, intervals and key counts, and the textures loaded.
#pragma once
#include <cstdio>

struct ShowState;

void printShowSummary(std::FILE* out, const ShowState& state, bool scriptRan);
