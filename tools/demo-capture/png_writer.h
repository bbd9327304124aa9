// PNG files of captured frames, written with a quick compression level: a 1920x1080 frame
// takes about a third of the time of the default level for files about a quarter larger.
#pragma once
#include <cstdint>
#include <string>

// A8R8G8B8 pixels (rows top down, alpha ignored) as an 8-bit RGB PNG; safe on any thread.
bool writePng(const std::uint32_t* pixels, unsigned width, unsigned height,
              const std::string& path);
