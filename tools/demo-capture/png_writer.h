// PNG files of captured frames, written for speed: every row filtered with "up" (the
// difference to the row above) and the whole picture deflated in one go at a quick level.
// A 1920x1080 frame of the example show takes about a quarter of the time zlib's level 3
// with libpng's per-row filter choice took, for a file a little smaller.
#pragma once
#include <cstdint>
#include <string>

// A8R8G8B8 pixels (rows top down, alpha ignored) as an 8-bit RGB PNG; safe on any thread.
// Each thread keeps its buffers for the next picture of the same size.
bool writePng(const std::uint32_t* pixels, unsigned width, unsigned height,
              const std::string& path);
