#include "tools/demo-capture/png_writer.h"

#include <libdeflate.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kCompressionLevel = 2;
constexpr std::uint8_t kFilterUp = 2;

// One thread's compressor and buffers, kept from picture to picture.
struct PngScratch {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kCompressionLevel);
    std::vector<std::uint8_t> rows;  // filter byte + filtered RGB, per row
    std::vector<std::uint8_t> packed;  // the zlib stream
    std::vector<std::uint8_t> above, current;  // unfiltered RGB rows
    ~PngScratch() { libdeflate_free_compressor(compressor); }
};

// Rows as RGB, each as its difference to the row above (the first to a row of zeros).
void filterRows(const std::uint32_t* pixels, unsigned width, unsigned height, PngScratch& s) {
    const std::size_t rowBytes = std::size_t(width) * 3;
    s.rows.resize((rowBytes + 1) * height);
    s.above.assign(rowBytes, 0);
    s.current.resize(rowBytes);
    std::uint8_t* out = s.rows.data();
    for (unsigned y = 0; y < height; ++y) {
        const std::uint32_t* in = pixels + std::size_t(y) * width;
        std::uint8_t* rgb = s.current.data();
        for (unsigned x = 0; x < width; ++x, rgb += 3) {
            rgb[0] = std::uint8_t(in[x] >> 16);
            rgb[1] = std::uint8_t(in[x] >> 8);
            rgb[2] = std::uint8_t(in[x]);
        }
        *out++ = kFilterUp;
        const std::uint8_t* a = s.above.data();
        const std::uint8_t* c = s.current.data();
        for (std::size_t i = 0; i < rowBytes; ++i) out[i] = std::uint8_t(c[i] - a[i]);
        out += rowBytes;
        s.above.swap(s.current);
    }
}

void putBigEndian(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

// A chunk: length, type, data, CRC of type and data.
bool writeChunk(std::FILE* file, const char type[4], const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[8], tail[4];
    putBigEndian(head, static_cast<std::uint32_t>(size));
    for (int i = 0; i < 4; ++i) head[4 + i] = std::uint8_t(type[i]);
    std::uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (size > 0) crc = libdeflate_crc32(crc, data, size);
    putBigEndian(tail, crc);
    return std::fwrite(head, 1, 8, file) == 8 && (size == 0 || std::fwrite(data, 1, size, file) == size) &&
           std::fwrite(tail, 1, 4, file) == 4;
}

}  // namespace

bool writePng(const std::uint32_t* pixels, unsigned width, unsigned height,
              const std::string& path) {
    // A chunk holds less than 2^31 bytes: far more than 3840 x 2160 pixels need.
    if (width == 0 || height == 0 || std::uint64_t(width) * height > (1u << 28)) return false;
    thread_local PngScratch scratch;
    if (!scratch.compressor) return false;
    filterRows(pixels, width, height, scratch);
    scratch.packed.resize(libdeflate_zlib_compress_bound(scratch.compressor, scratch.rows.size()));
    const std::size_t packed = libdeflate_zlib_compress(scratch.compressor, scratch.rows.data(),
                                                        scratch.rows.size(), scratch.packed.data(),
                                                        scratch.packed.size());
    if (packed == 0) return false;

    std::uint8_t header[13] = {};
    putBigEndian(header, width);
    putBigEndian(header + 4, height);
    header[8] = 8;  // bits per channel
    header[9] = 2;  // RGB; compression, filter method and interlacing 0
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(kSignature, 1, 8, file) == 8 &&
                    writeChunk(file, "IHDR", header, sizeof header) &&
                    writeChunk(file, "IDAT", scratch.packed.data(), packed) &&
                    writeChunk(file, "IEND", nullptr, 0);
    return std::fclose(file) == 0 && ok;
}
