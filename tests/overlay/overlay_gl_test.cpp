// The overlay font on the OpenGL device: with point filtering and the half-pixel offset of
// its quads, every pixel of a character shows exactly one glyph texel, blended by its alpha.
#include <gtest/gtest.h>

#include <vector>

#include "framework/overlay/overlay_font.h"
#include "tests/gl/gl_fixture.h"

namespace {

// Draws a short text in white on an opaque black back buffer, reads the buffer back and compares
// every pixel with a picture computed from the font's own locked texture. The expected picture
// starts all black, so ink outside the glyph cells fails as well as wrong ink inside them.
constexpr UINT kWidth = 160, kHeight = 64;

TEST(OverlayFontGL, EachPixelShowsItsGlyphTexel) {
    DeviceOwner owner;
    ASSERT_TRUE(owner.open(&createGLDirect3D8, kWidth, kHeight));
    IDirect3DDevice8* dev = owner.device;
    OverlayFont font("Arial", 12, OVERLAYFONT_BOLD);
    ASSERT_EQ(font.initDeviceObjects(dev), S_OK);
    ASSERT_EQ(font.restoreDeviceObjects(), S_OK);

    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), S_OK);
    ASSERT_EQ(dev->BeginScene(), S_OK);
    const int x0 = 11, y0 = 23;
    const char* text = "Hg@";
    ASSERT_EQ(font.drawText(float(x0), float(y0), 0xFFFFFFFF, text), S_OK);
    ASSERT_EQ(dev->EndScene(), S_OK);
    std::vector<DWORD> px(size_t(kWidth) * kHeight);
    ASSERT_EQ(dev->ReadBackBuffer(px.data(), kWidth, kHeight), S_OK);

    const UINT size = font.textureWidth();
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(font.texture()->LockRect(0, &locked, nullptr, 0), S_OK);
    auto texel = [&](int u, int v) {
        // Pitch counts bytes, so the row is found on a BYTE pointer before the cast to 16-bit
        // texels.
        return reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) + v * locked.Pitch)[u];
    };
    std::vector<int> expected(px.size(), 0);
    int x = x0, inked = 0;
    for (const char* p = text; *p; ++p) {
        const float* g = font.glyph(*p);
        // Glyph coordinates are fractions of the texture size; adding 0.5 rounds to the nearest
        // texel where truncation could land one short.
        const int u0 = int(g[0] * size + 0.5f), v0 = int(g[1] * size + 0.5f);
        const int w = int(g[2] * size + 0.5f) - u0, h = int(g[3] * size + 0.5f) - v0;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                // The top four bits are alpha. White over black leaves alpha itself as grey, and
                // 17 stretches 0..15 to 0..255: 8 gives 136.
                const int alpha4 = texel(u0 + i, v0 + j) >> 12;
                expected[size_t(y0 + j) * kWidth + x + i] = alpha4 * 17;
                inked += alpha4 > 0;
            }
        x += w;
    }
    font.texture()->UnlockRect(0);
    // Without this, an empty glyph texture would match an empty screen and pass.
    ASSERT_GT(inked, 50);

    // Counts colour channels, not pixels; only the first five are printed.
    int wrong = 0;
    for (UINT yy = 0; yy < kHeight; ++yy)
        for (UINT xx = 0; xx < kWidth; ++xx) {
            const DWORD p = px[size_t(yy) * kWidth + xx];
            const int want = expected[size_t(yy) * kWidth + xx];
            for (int shift : {0, 8, 16})
                if (std::abs(int((p >> shift) & 0xFF) - want) > 2 && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << xx << "," << yy << " is " << std::hex << p << std::dec
                                  << ", expected grey " << want;
        }
    EXPECT_EQ(wrong, 0);
    font.invalidateDeviceObjects();
    font.deleteDeviceObjects();
}

}  // namespace
