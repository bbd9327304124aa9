// Makes the example show's media: procedural textures as PNG, a short synthesised loop as
// Ogg Vorbis and the scene. Usage: example-assets OUTPUT_DIR
#include <SDL.h>
#include <SDL_image.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "examples/generator/example_scene.h"

namespace {

using Shader = std::function<std::uint32_t(float u, float v)>;  // returns 0xAARRGGBB

// Fractions are cut off, not rounded: 254.9 becomes 254.
std::uint8_t clampByte(float x) { return static_cast<std::uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x); }

std::uint32_t argb(float a, float r, float g, float b) {
    return std::uint32_t(clampByte(a)) << 24 | std::uint32_t(clampByte(r)) << 16 |
           std::uint32_t(clampByte(g)) << 8 | clampByte(b);
}

// Samples the shader at pixel centres, so u and v stay strictly between 0 and 1; at size 64 the
// first is 0.5 / 64. The packed ARGB8888 format lets the shader's value be stored as it is.
bool writePng(const std::string& path, int size, const Shader& shade) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    for (int y = 0; y < size; ++y) {
        // Rows are stepped by the pitch in bytes, since a row may be padded beyond size * 4.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < size; ++x) row[x] = shade((x + 0.5f) / size, (y + 0.5f) / size);
    }
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!ok) std::fprintf(stderr, "example-assets: cannot write %s\n", path.c_str());
    return ok;
}

// The three channels follow one wave about a third of a period apart. The offsets and amplitudes
// keep them in range by themselves: blue runs from 40 to 240.
std::uint32_t backdrop(float u, float v) {
    float p = std::sin(u * 9.0f) + std::sin(v * 7.0f + u * 3.0f) + std::sin((u + v) * 5.0f);
    return argb(255, 90 + 60 * std::sin(p), 60 + 50 * std::sin(p + 2.1f), 140 + 100 * std::sin(p + 4.2f));
}

std::uint32_t disc(float u, float v) {
    // 0 in the centre and 1 at the middle of each edge. Alpha is full up to 0.8 and then falls to
    // 0 at 1, so 0.9 gives one half.
    float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
    float a = d < 0.8f ? 1.0f : d < 1.0f ? (1.0f - d) / 0.2f : 0.0f;
    float glow = 1.0f - d * 0.6f;
    return argb(255 * a, 255 * glow, 255 * glow, 255 * glow);
}

std::uint32_t tile(float u, float v) {
    // Cells are a quarter of the image wide; u = 0.3, v = 0.1 gives 1 + 0, which is odd and so
    // blue.
    bool check = (int(u * 4) + int(v * 4)) % 2 == 0;
    bool border = u < 0.06f || u > 0.94f || v < 0.06f || v > 0.94f;
    if (border) return argb(255, 255, 255, 255);
    return check ? argb(255, 240, 170, 40) : argb(255, 40, 120, 220);
}

// Thin glowing lines on black, 10 to a side, for the grid warp drawn additively: only the
// lines add to what is behind, so the warp shows as bent lines over the backdrop.
std::uint32_t grid(float u, float v) {
    auto line = [](float t) {
        const float d = std::fabs(t * 10 - std::floor(t * 10 + 0.5f));  // 0 on a line
        return d < 0.03f ? 1.0f : d < 0.09f ? (0.09f - d) / 0.06f : 0.0f;
    };
    // The larger of the two, not their sum, so crossings are no brighter than the lines.
    const float g = std::max(line(u), line(v));
    return argb(255, 30 * g, 150 * g, 210 * g);
}

// The logo's colour is a horizontal spectrum; its shape comes from the alpha image.
std::uint32_t logo(float u, float v) {
    return argb(255, 128 + 127 * std::sin(u * 6.28f), 128 + 127 * std::sin(u * 6.28f + 2.1f),
                128 + 127 * std::sin(u * 6.28f + 4.2f + v));
}

std::uint32_t logoAlpha(float u, float v) {
    // The shape is stored as grey with full alpha, since the sign material loads it as a separate
    // map. The bar's half length of 0.36 ends within the ring's band of 0.30 to 0.42, so the two
    // join.
    float d = std::hypot(u - 0.5f, v - 0.5f);
    bool ring = d > 0.30f && d < 0.42f;
    bool bar = std::fabs(v - 0.5f) < 0.06f && std::fabs(u - 0.5f) < 0.36f;
    float g = (ring || bar) ? 255.0f : 0.0f;
    return argb(255, g, g, g);
}

// Eight seconds of a four-chord arpeggio over a soft bass and a kick drum at kBpm (the
// first beat of each 4/4 bar, where the chord changes, louder), stereo 44100 Hz.
constexpr double kBpm = 120;

bool writeMusic(const std::string& path) {
    const int rate = 44100, seconds = 8, frames = rate * seconds;
    const double beat = 60 / kBpm;
    const double chords[4][3] = {{220.0, 261.63, 329.63}, {174.61, 220.0, 261.63},
                                 {196.0, 246.94, 293.66}, {164.81, 207.65, 246.94}};
    std::vector<float> pcm(std::size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        int bar = int(t / 2) % 4, step = int(t * 8) % 3;
        double noteT = std::fmod(t, 0.125);
        double env = std::exp(-noteT * 18.0);
        double lead = std::sin(2 * M_PI * chords[bar][step] * 2 * t) * env * 0.25;
        double bass = std::sin(2 * M_PI * chords[bar][0] / 2 * t) * 0.18;
        // A sine falling from 150 to 50 Hz with a sharp attack and an 80 ms decay.
        double kickT = std::fmod(t, beat), kickGain = std::fmod(t, 4 * beat) < beat ? 0.35 : 0.22;
        double kick = kickGain * std::exp(-kickT / 0.08) *
                      std::sin(2 * M_PI * (50 * kickT + 100 * (1 - std::exp(-kickT * 30)) / 30));
        pcm[2 * i] = float(lead * 0.8 + bass + kick);
        pcm[2 * i + 1] = float(lead * 1.2 * 0.8 + bass + kick);
    }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        std::fprintf(stderr, "example-assets: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    sf_writef_float(f, pcm.data(), frames);
    sf_close(f);
    return true;
}

}  // namespace

bool writeScene(const std::string& path) {
    const std::vector<std::uint8_t> bytes = buildExampleScene();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "example-assets: cannot write %s\n", path.c_str());
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: example-assets OUTPUT_DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    // Stops at the first failure and leaves the files already written. The names must match those
    // that materials() puts into the scene.
    bool ok = writePng(dir + "/backdrop.png", 256, backdrop) && writePng(dir + "/disc.png", 128, disc) &&
              writePng(dir + "/tile.png", 64, tile) && writePng(dir + "/logo.png", 256, logo) &&
              writePng(dir + "/logo_alpha.png", 256, logoAlpha) &&
              writePng(dir + "/grid.png", 256, grid) && writeMusic(dir + "/music.ogg") &&
              writeScene(dir + "/scene.y3d");
    return ok ? 0 : 1;
}
