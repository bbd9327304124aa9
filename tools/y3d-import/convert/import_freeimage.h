// FreeImage's readers (DDS, OpenEXR, JPEG 2000 and others) as RGBA bytes, top row first.
// Apart from the other decoders: its header's Windows-style types clash with the player's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// `kind` is the file's extension, used when the bytes do not tell the format.
bool decodeWithFreeImage(const std::vector<std::uint8_t>& bytes, const std::string& kind, long long maxPixels, int& width,
                         int& height, std::vector<std::uint8_t>& rgba);
