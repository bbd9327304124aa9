// What demo-check prints after the script ran: the show's times music and clear colour, every
// layer with its kind, intervals and key counts, and the textures loaded.
#pragma once
#include <cstdio>
#include <string>

struct ShowState;
struct ShowMusic;

// `music`: the show's music (see music_info.h), printed after the show's times. A script that
// could not be read is named by its `scriptProblem` instead of "failed".
void printShowSummary(std::FILE* out, const ShowState& state, const ShowMusic& music, bool scriptRan,
                      const std::string& scriptProblem = "");
