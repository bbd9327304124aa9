// A 16-bit PCM WAV file of interleaved samples.
#pragma once
#include <cstdint>
#include <string>

bool writeWav(const std::string& path, const std::int16_t* samples, std::uint32_t frames,
              unsigned channels, unsigned rate);
