// Pre-transformed vertices: pixel centres, winding and culling, shading and interpolation.
#include "tests/gl/gl_fixture.h"

using Pretransformed = GLTest;

TEST_F(Pretransformed, HalfPixelShiftedQuadCoversExactlyItsPixels) {
    // The background is opaque black and the quad opaque white, so the exact comparison below also
    // catches a pixel that is only partly covered.
    clear(0xFF000000);
    rect(10, 20, 13, 22, 0xFFFFFFFF);  // pixels 10..12 x 20..21
    std::vector<DWORD> px = read();
    // The window reaches two pixels past the quad on the left and top and three on the right and
    // bottom, so a shift of one pixel in either direction fails on both edges.
    for (int y = 18; y < 25; ++y)
        for (int x = 8; x < 16; ++x) {
            const bool inside = x >= 10 && x <= 12 && y >= 20 && y <= 21;
            // Pixels are stored row by row from the top, so (10, 20) is element 20 * kWidth + 10.
            // The widening to size_t keeps the sum unsigned like the vector's index.
            EXPECT_EQ(px[size_t(y) * kWidth + size_t(x)], inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
}

TEST_F(Pretransformed, TopRowOfTheTargetIsScreenRowZero) {
    clear(0xFF000000);
    // A band one row high shows a vertical flip. OpenGL counts rows from the bottom, so without a
    // conversion the red row would appear at y = 63, which the last check looks at.
    rect(0, 0, 64, 1, 0xFFFF0000);
    EXPECT_EQ(pixel(5, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(5, 1), 0xFF000000u);
    EXPECT_EQ(pixel(5, 63), 0xFF000000u);
}

// One cull mode with what must remain of each winding. The name becomes part of the test's name,
// so it has to be unique and made of letters and digits.
struct CullCase {
    const char* name;
    DWORD cullMode;
    bool clockwiseDrawn, counterClockwiseDrawn;
};

class Culling : public GLTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(Culling, WindingOnScreenDecides) {
    const CullCase& c = GetParam();
    dev->SetRenderState(D3DRS_CULLMODE, c.cullMode);
    clear(0xFF000000);
    // On screen (y down): left triangle clockwise, right one counter-clockwise.
    const TLVertex cw[3] = {{2, 2, 0.5f, 1, 0xFFFF0000, 0, 0, 0}, {30, 2, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                            {2, 30, 0.5f, 1, 0xFFFF0000, 0, 0, 0}};
    // From (34, 2) the path goes down to (34, 30) and then up and right to (62, 2), which is
    // counter-clockwise when y grows downwards.
    const TLVertex ccw[3] = {{34, 2, 0.5f, 1, 0xFF00FF00, 0, 0, 0}, {34, 30, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
                             {62, 2, 0.5f, 1, 0xFF00FF00, 0, 0, 0}};
    ASSERT_EQ(dev->BeginScene(), S_OK);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(TLVertex));
    // Both windings are drawn under the same cull state, so a case proves what is kept as well as
    // what is removed.
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(TLVertex));
    dev->EndScene();
    // Each sample is 6 pixels right of and 6 below its triangle's corner. The legs are 28 long, so
    // 6 + 6 < 28 puts it well inside.
    EXPECT_EQ(pixel(8, 8), c.clockwiseDrawn ? 0xFFFF0000u : 0xFF000000u);
    EXPECT_EQ(pixel(40, 8), c.counterClockwiseDrawn ? 0xFF00FF00u : 0xFF000000u);
}

INSTANTIATE_TEST_SUITE_P(Modes, Culling,
                         ::testing::Values(CullCase{"ccwRemovesCounterClockwise", D3DCULL_CCW, true, false},
                                           CullCase{"cwRemovesClockwise", D3DCULL_CW, false, true},
                                           CullCase{"noneKeepsBoth", D3DCULL_NONE, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pretransformed, FlatShadingTakesTheFirstVertexColour) {
    clear(0xFF000000);
    // The vertices are blue, red and green. OpenGL's own default for flat shading is the last
    // vertex, which would give green here instead of blue.
    const TLVertex tri[3] = {{0, 0, 0.5f, 1, 0xFF0000FF, 0, 0, 0}, {64, 0, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                             {0, 64, 0.5f, 1, 0xFF00FF00, 0, 0, 0}};
    dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    ASSERT_EQ(dev->BeginScene(), S_OK);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TLVertex));
    dev->EndScene();
    EXPECT_EQ(pixel(20, 20), 0xFF0000FFu);
    // The same triangle goes over the flat one, so a second draw that fails leaves blue behind and
    // is noticed too. At (20, 20) the weights are about 0.37 blue, 0.31 red and 0.31 green.
    dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    ASSERT_EQ(dev->BeginScene(), S_OK);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TLVertex));
    dev->EndScene();
    EXPECT_NE(pixel(20, 20), 0xFF0000FFu) << "Gouraud mixes the three colours";
}

TEST_F(Pretransformed, ColoursInterpolatePerspectiveCorrectlyByRhw) {
    clear(0xFF000000);
    // A horizontal band from red (rhw 1) at x = 0 to blue (rhw 0.25) at x = 64. At the screen
    // middle the weights are 0.5 * 1 and 0.5 * 0.25: red 0.8, blue 0.2.
    const TLVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1.0f, 0xFFFF0000, 0, 0, 0},
                           {63.5f, -0.5f, 0.5f, 0.25f, 0xFF0000FF, 0, 0, 0},
                           {-0.5f, 63.5f, 0.5f, 1.0f, 0xFFFF0000, 0, 0, 0},
                           {63.5f, 63.5f, 0.5f, 0.25f, 0xFF0000FF, 0, 0, 0}};
    ASSERT_EQ(dev->BeginScene(), S_OK);
    // Colour and rhw depend on x alone, so both triangles of the strip carry the same gradient and
    // the diagonal between them does not matter.
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex));
    dev->EndScene();
    // Pixel 31.5 is the exact middle; average the two pixels around it.
    DWORD a = pixel(31, 32), b = pixel(32, 32);
    // The expected values are 204 for red and 51 for blue. Interpolation that ignored rhw would
    // give about 127 for both, far outside the tolerance of 3.
    EXPECT_NEAR((channel(a, 16) + channel(b, 16)) / 2.0, 0.8 * 255, 3);
    EXPECT_NEAR((channel(a, 0) + channel(b, 0)) / 2.0, 0.2 * 255, 3);
}

TEST_F(Pretransformed, DiffuseAndSpecularComeFromTheirOwnFields) {
    clear(0xFF000000);
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    // Diffuse holds only red and specular only green, so swapped or mixed up fields show in the
    // sum 0x400000 + 0x002000 = 0x402000.
    rect(0, 0, 8, 8, 0xFF400000, 0.5f, 0xFF002000);
    EXPECT_TRUE(colourNear(pixel(4, 4), 0xFF402000, 1)) << "specular is added after the stages";
    dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // This covers the same square again, so the green left by the first rectangle has to
    // disappear.
    rect(0, 0, 8, 8, 0xFF400000, 0.5f, 0xFF002000);
    EXPECT_TRUE(colourNear(pixel(4, 4), 0xFF400000, 1));
}

TEST_F(Pretransformed, DepthOutsideZeroToOneIsNotClippedAway) {
    clear(0xFF000000);
    // One square lies beyond the far end of the depth range and one before the near end. OpenGL
    // would normally clip both, and a square clipped away stays black.
    rect(0, 0, 8, 8, 0xFFFF0000, 1.5f);
    rect(8, 0, 16, 8, 0xFF00FF00, -0.5f);
    EXPECT_EQ(pixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(pixel(12, 4), 0xFF00FF00u);
}
