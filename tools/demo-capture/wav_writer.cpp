/*
 * Writes a header with zero sizes, streams the samples after it, then goes back and writes the
 * header again with the real sizes. Calls run open, append as often as needed, then close. An
 * error flag carries a failed write in open or append through to the result of close.
 */
#include "tools/demo-capture/wav_writer.h"

namespace {

constexpr std::uint64_t kHeaderBytes = 44;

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

void putHeader(std::FILE* f, std::uint32_t dataBytes, unsigned channels, unsigned rate) {
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8 bytes of tag and size, so 100 data bytes give 136.
    put32(f, static_cast<std::uint32_t>(kHeaderBytes - 8 + dataBytes));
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
}

}  // namespace

bool writeWav(const std::string& path, const std::int16_t* samples, std::uint32_t frames,
              unsigned channels, unsigned rate) {
    WavFile wav;
    return wav.open(path, channels, rate) && wav.append(samples, frames) && wav.close();
}

WavFile::~WavFile() {
    if (file_) std::fclose(file_);
}

std::uint64_t WavFile::maxFrames(unsigned channels) {
    // The RIFF size reaches the 32-bit limit before the data size does, hence the 36 taken off:
    // stereo gives 4294967259 / 4 = 1073741814 frames. channels must not be 0.
    return (0xFFFFFFFFull - (kHeaderBytes - 8)) / (2ull * channels);
}

bool WavFile::open(const std::string& path, unsigned channels, unsigned rate) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    channels_ = channels;
    rate_ = rate;
    putHeader(file_, 0, channels, rate);  // the sizes follow at the end
    return ok_ = std::ferror(file_) == 0;
}

bool WavFile::append(const std::int16_t* samples, std::uint64_t frames) {
    // Comparing with the room left, not with a sum, cannot overflow however large frames is.
    if (!file_ || !ok_ || frames > maxFrames(channels_) - frames_) return false;
    // Samples are little-endian on every machine we build for.
    const std::size_t count = static_cast<std::size_t>(frames) * channels_;
    ok_ = std::fwrite(samples, 2, count, file_) == count;
    if (ok_) frames_ += frames;
    return ok_;
}

bool WavFile::close() {
    if (!file_) return false;
    const auto dataBytes = static_cast<std::uint32_t>(frames_ * 2 * channels_);
    bool ok = ok_ && std::fseek(file_, 0, SEEK_SET) == 0;
    if (ok) putHeader(file_, dataBytes, channels_, rate_);
    ok = ok && std::ferror(file_) == 0;
    // fclose stands first so that the file is closed even after an earlier failure; it also
    // flushes buffered data, so its own failure counts.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}
