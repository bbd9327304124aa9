// demo-check --keys: every key of every layer's tracks, in the tracks' order (sorted once the
// script ran): a line "  layer 0 position:" per track, then "    TIME: VALUES" per key.
#pragma once
#include <cstdio>

struct Show;

void printAllKeys(std::FILE* out, const Show& show);
