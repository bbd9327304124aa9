// What demo-check prints after the script ran: the show's times music and clear colour, every
// layer with its kind, intervals and key counts, and the textures loaded.
#pragma once
#include <cstdio>

struct ShowState;
struct ShowMusic;

// `music`: the show's music (see music_info.h), printed after the show's times.
void printShowSummary(std::FILE* out, const ShowState& state, const ShowMusic& music, bool scriptRan);
