// Images for the show's data folder in a kind the player can read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Whether the player's image loader reads files of this name's kind (by its extension).
bool playerReadsImageKind(const std::string& name);

// Whether the player's own loader decodes `bytes`.
bool playerDecodes(const std::vector<std::uint8_t>& bytes);

// Decodes `bytes` (an image file of kind `kind`, its extension without the dot) and encodes
// it as PNG into `png`; false with `why` when no decoder reads it.
bool imageToPng(const std::vector<std::uint8_t>& bytes, const std::string& kind, std::vector<std::uint8_t>& png, std::string& why);

// Uncompressed pixels as the import library keeps them (b, g, r, a bytes, top row first).
bool texelsToPng(const std::uint8_t* bgra, unsigned width, unsigned height, std::vector<std::uint8_t>& png, std::string& why);
