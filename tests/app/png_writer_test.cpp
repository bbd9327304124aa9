// demo-capture's PNG files read back by an independent decoder (SDL_image's): every pixel as
// written, alpha dropped, for sizes that show the row filter's edges and the buffers a thread
// keeps between pictures of different sizes.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include "tools/demo-capture/png_writer.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint32_t> readPng(const fs::path& path, int& w, int& h) {
    std::vector<std::uint32_t> px;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return px;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) return px;
    w = argb->w;
    h = argb->h;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + std::size_t(y) * argb->pitch);
        px.insert(px.end(), row, row + w);
    }
    SDL_FreeSurface(argb);
    return px;
}

class PngWriterTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("png-writer-test-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PngWriterTest, PixelsReadBackExactlyWithoutAlpha) {
    struct Case {
        unsigned w, h;
    };
    // One pixel; odd sizes; a wide picture; a tall one after it (smaller rows, more of them);
    // a size met before, so the kept buffers are reused.
    const Case cases[] = {{1, 1}, {7, 5}, {1920, 3}, {3, 700}, {7, 5}};
    std::mt19937 random(14);
    for (const Case& c : cases) {
        std::vector<std::uint32_t> px(std::size_t(c.w) * c.h);
        // Random alpha bytes that must not show; a ramp where rows differ by wrapping steps.
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = (i % 3 == 0) ? std::uint32_t(random()) : std::uint32_t(i * 0x010305u + (random() & 0xFF000000u));
        const fs::path path = dir / ("p" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
        ASSERT_TRUE(writePng(px.data(), c.w, c.h, path.string())) << path;
        int w = 0, h = 0;
        const std::vector<std::uint32_t> back = readPng(path, w, h);
        ASSERT_EQ(w, int(c.w)) << path << ": " << IMG_GetError();
        ASSERT_EQ(h, int(c.h)) << path;
        for (std::size_t i = 0; i < px.size(); ++i)
            ASSERT_EQ(back[i], px[i] | 0xFF000000u) << path << " pixel " << i;
    }
}

TEST_F(PngWriterTest, UnwritablePathIsRefusedWithoutAFile) {
    const std::uint32_t px[4] = {};
    EXPECT_FALSE(writePng(px, 2, 2, (dir / "no-such-folder" / "a.png").string()));
    EXPECT_FALSE(writePng(px, 0, 2, (dir / "empty.png").string()));
    EXPECT_FALSE(fs::exists(dir / "empty.png"));
}

}  // namespace
