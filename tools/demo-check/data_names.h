// Files of data/ that the packed show could not tell apart: the archive reader matches names
// without regard to case and takes '\', '/' and '_' alike, so of data/Logo.png and
// data/logo.png (or data/tex/a.png and data/tex_a.png) the packed player finds only one.
#pragma once
#include <cstdio>

// Prints one warning a pair on `out`; returns how many it printed. Nothing when the show
// has no data/ folder.
int warnIndistinctDataNames(std::FILE* out);
