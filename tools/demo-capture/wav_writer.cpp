/*
 * Writes a complete WAV file front to back: both size fields are computed from the frame count
 * beforehand, so the header goes out before the samples and nothing is patched afterwards. Header
 * integers pass through put32 and put16, which emit the low byte first, while the samples are
 * written as they lie in memory.
 */
#include "tools/demo-capture/wav_writer.h"

#include <cstdio>

namespace {

void put32(std::FILE* f, std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void put16(std::FILE* f, std::uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

}  // namespace

bool writeWav(const std::string& path, const std::int16_t* samples, std::uint32_t frames,
              unsigned channels, unsigned rate) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const std::uint32_t dataBytes = frames * channels * 2;
    std::fwrite("RIFF", 1, 4, f);
    // The size counts what follows this field: 4 bytes of "WAVE", 24 of format chunk, 8 of data
    // header, then the samples.
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, static_cast<std::uint16_t>(channels));
    put32(f, rate);
    put32(f, rate * channels * 2);
    put16(f, static_cast<std::uint16_t>(channels * 2));
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    // Samples are little-endian on every machine we build for.
    const bool ok = std::fwrite(samples, 2, std::size_t(frames) * channels, f) ==
                    std::size_t(frames) * channels;
    // fclose comes first so that the file is closed even after a short write; its own failure
    // means buffered bytes were lost.
    return std::fclose(f) == 0 && ok;
}
