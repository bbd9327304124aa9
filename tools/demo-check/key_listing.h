// demo-check --keys: every key of every layer's tracks, in the tracks' order (sorted once the
// script ran): a line "  layer 0 position:" per track, then "    TIME: VALUES" per key.
#pragma once
#include <cstddef>
#include <cstdio>
#include <vector>

class KeyTrack;

void printAllKeys(std::FILE* out);

// The values of key `i` of `track` without its time (x, y, z; red, green, blue, alpha; ...);
// empty when `i` is past the end or the track is of a kind without a listing.
std::vector<double> keyValues(const KeyTrack& track, std::size_t i);
// Key `i`'s time (0 past the end).
double keyTime(const KeyTrack& track, std::size_t i);
