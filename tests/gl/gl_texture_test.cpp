// Textures: upload through LockRect, every texture format, stage operations and arguments,
// filters and mip levels, reflection-vector coordinates through the texture matrix.
#include <cmath>
#include <initializer_list>

#include "tests/gl/gl_fixture.h"

namespace {

// Draws small quads under different texture stage settings and compares the pixels read back with
// colours worked out by hand. A test gets its textures from make or solid, which write the texels
// through LockRect, then binds them, sets the stages, clears, draws and reads pixels; the states
// must be in place before the draw they affect. The fixture keeps the reference to every texture
// it makes until TearDown, so the tests never release one themselves. The parameterised suites run
// one such body over a table of cases.
class Textured : public GLTest {
protected:
    // The textures go first, while the base fixture that supplied their device is still set up.
    void TearDown() override {
        for (IDirect3DTexture8* t : textures) t->Release();
        GLTest::TearDown();
    }
    // A managed texture whose level l, row y, column x is fill(l, x, y).
    template <class Fill>
    IDirect3DTexture8* make(UINT w, UINT h, UINT levels, D3DFORMAT format, Fill fill) {
        IDirect3DTexture8* t = nullptr;
        // EXPECT instead of ASSERT, because a gtest ASSERT needs a function that returns void; the
        // null check below ends the call instead.
        EXPECT_EQ(dev->CreateTexture(w, h, levels, 0, format, D3DPOOL_MANAGED, &t), S_OK);
        if (!t) return nullptr;
        textures.push_back(t);
        // The count comes from the texture and not from the levels argument, since 0 there asks
        // for the full chain: a 4 x 4 texture then has three levels to fill.
        for (UINT l = 0; l < t->GetLevelCount(); ++l) {
            D3DSURFACE_DESC d;
            t->GetLevelDesc(l, &d);
            D3DLOCKED_RECT lr;
            EXPECT_EQ(t->LockRect(l, &lr, nullptr, 0), S_OK);
            for (UINT y = 0; y < d.Height; ++y)
                for (UINT x = 0; x < d.Width; ++x) {
                    // Rows lie Pitch bytes apart, which may be more than width times texel size,
                    // so a row's start can't be computed from the width.
                    auto* row = static_cast<BYTE*>(lr.pBits) + size_t(y) * size_t(lr.Pitch);
                    DWORD v = fill(l, x, y);
                    const UINT bytes = d3d::bytesPerPixel(format);
                    // Copies the low bytes of v, which relies on little-endian order: for a 16-bit
                    // format 0x8408 is stored as the bytes 08 84 and the upper half of v is
                    // dropped.
                    std::memcpy(row + x * bytes, &v, bytes);
                }
            EXPECT_EQ(t->UnlockRect(l), S_OK);
        }
        return t;
    }
    // A single texel gives the same colour at every coordinate, so filtering and coordinates have
    // no say in the result.
    IDirect3DTexture8* solid(DWORD colour) {
        return make(1, 1, 1, D3DFMT_A8R8G8B8, [=](UINT, UINT, UINT) { return colour; });
    }
    // Sets operation and arguments for both colour and alpha, so nothing set earlier for these six
    // states leaks into a test. Filters, coordinates and the bound texture are left as they were.
    void stage(DWORD s, DWORD colorOp, DWORD a1, DWORD a2, DWORD alphaOp, DWORD aa1, DWORD aa2) {
        dev->SetTextureStageState(s, D3DTSS_COLOROP, colorOp);
        dev->SetTextureStageState(s, D3DTSS_COLORARG1, a1);
        dev->SetTextureStageState(s, D3DTSS_COLORARG2, a2);
        dev->SetTextureStageState(s, D3DTSS_ALPHAOP, alphaOp);
        dev->SetTextureStageState(s, D3DTSS_ALPHAARG1, aa1);
        dev->SetTextureStageState(s, D3DTSS_ALPHAARG2, aa2);
    }
    std::vector<IDirect3DTexture8*> textures;
};

// Texture T = (r 0.5, g 0.25, b 1, a 0.5), diffuse D = (r 0.5, g 0.5, b 0.25, a 0.25),
// texture factor F = (r 0, g 1, b 0, a 0.75), specular S = (r 0.25, g 0, b 0, a 0).
constexpr DWORD kT = 0x808040FF, kD = 0x40808040, kF = 0xC000FF00, kS = 0x00400000;
// Byte fractions instead of round numbers: 0x80 is 128 / 255 = 0.502, and the products below carry
// that difference along.
constexpr float h = 128 / 255.0f, q = 64 / 255.0f, tq = 192 / 255.0f;
constexpr float Tr = h, Tg = q, Tb = 1, Ta = h, Dr = h, Dg = h, Db = q, Da = q;

struct StageCase {
    const char* name;
    DWORD op, arg1, arg2;
    float r, g, b;  // expected colour; alpha is texture alpha times diffuse alpha throughout
};

const StageCase kStages[] = {
    {"selectTexture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, Tr, Tg, Tb},
    {"selectDiffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, Dr, Dg, Db},
    {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, Tr * Dr, Tg * Dg, Tb * Db},
    {"modulate2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 2 * Tr * Dr, 2 * Tg * Dg, 2 * Tb * Db},
    {"modulate4x", D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 1, 4 * Tg * Dg, 1},
    {"addClamps", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, Tr + Dr, Tg + Dg, 1},
    {"addSigned", D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, Tr + Dr - 0.5f, Tg + Dg - 0.5f, Tb + Db - 0.5f},
    {"subtract", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, 0, Tb - Db},
    {"addSmooth", D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_DIFFUSE, Tr + Dr - Tr * Dr, Tg + Dg - Tg * Dg, 1},
    {"blendDiffuseAlpha", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, Tr * Da + Dr * (1 - Da),
     Tg * Da + Dg * (1 - Da), Tb * Da + Db * (1 - Da)},
    {"blendTextureAlpha", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, Tr * Ta + Dr * (1 - Ta),
     Tg * Ta + Dg * (1 - Ta), Tb * Ta + Db * (1 - Ta)},
    {"blendFactorAlpha", D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, Tr * tq + Dr * (1 - tq),
     Tg * tq + Dg * (1 - tq), Tb * tq + Db * (1 - tq)},
    {"textureFactorArgument", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, 0, Tg, 0},
    {"specularArgument", D3DTOP_ADD, D3DTA_SPECULAR, D3DTA_DIFFUSE, q + Dr, Dg, Db},
    {"complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 1 - Tr, 1 - Tg, 0},
    {"alphaReplicate", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, Ta, Ta, Ta},
};

class StageOps : public Textured, public ::testing::WithParamInterface<StageCase> {};

}  // namespace

TEST_P(StageOps, StageZeroComputesOpOfItsArguments) {
    const StageCase& c = GetParam();
    dev->SetTexture(0, solid(kT));
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, kF);
    // The alpha operation stays MODULATE whatever the colour operation is, so alpha must come out
    // as 0.502 * 0.251 = 0.126 in every case. A colour operation that also changed alpha would
    // show here.
    stage(0, c.op, c.arg1, c.arg2, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    clear(0);
    // The specular colour goes in with every case, although only specularArgument names it; the
    // other expected colours leave it out.
    rect(0, 0, 8, 8, kD, 0.5f, kS);
    EXPECT_TRUE(colourNear(pixel(4, 4), c.r, c.g, c.b, Ta * Da));
}

// The name becomes part of the test's name, where gtest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Ops, StageOps, ::testing::ValuesIn(kStages),
                         [](const auto& info) { return std::string(info.param.name); });

using Stages = Textured;

TEST_F(Stages, SecondStageAddsItsTextureToTheFirstStagesResult) {
    dev->SetTexture(0, solid(kT));
    dev->SetTexture(1, solid(0xFF200000));
    stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // CURRENT is the result of stage 0. Its red is 0.252, and adding 32 / 255 gives 0.377; the
    // added green and blue are 0. With the alpha operation disabled, stage 0's alpha Ta passes
    // through, not the 1 of the second texture.
    stage(1, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
    clear(0);
    rect(0, 0, 8, 8, kD);
    EXPECT_TRUE(colourNear(pixel(4, 4), Tr * Dr + 32 / 255.0f, Tg * Dg, Tb * Db, Ta));
}

TEST_F(Stages, DisabledColourOperationEndsTheCascade) {
    dev->SetTexture(0, solid(kT));
    dev->SetTexture(1, solid(0xFFFFFFFF));
    stage(0, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // Adding white would turn the quad white if this stage ran. Stage 0's alpha operation is a
    // trap of the same kind: it selects the texture's 0x80, yet the diffuse 0x40 is expected,
    // because a disabled colour operation switches off the alpha half too.
    stage(1, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    clear(0);
    rect(0, 0, 8, 8, kD);
    EXPECT_TRUE(colourNear(pixel(4, 4), kD)) << "stage 0 disabled passes the diffuse colour; stage 1 does nothing";
}

TEST_F(Stages, StageWithoutTextureReadsOpaqueWhite) {
    // No texture is bound, so MODULATE shows what the stage reads in its place: only 1 in all four
    // channels leaves the diffuse colour and its alpha unchanged.
    stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    clear(0);
    rect(0, 0, 8, 8, kD);
    EXPECT_TRUE(colourNear(pixel(4, 4), kD));
}

// Narrow channels are widened to the full 0..255 range, not just shifted. In 0x8F40 the nibbles 8,
// F, 4, 0 become 88, FF, 44, 00. In 0x8408 red 16 of 31 gives 132 (0x84), green 32 of 63 gives
// 129.5 and blue 8 of 31 gives 66 (0x42); the comparison's tolerance takes up such rounding.
TEST_F(Stages, TexelsOfEveryFormatReadAsTheirColourAndFormatsWithoutAlphaAsOpaque) {
    const struct {
        const char* name;
        D3DFORMAT format;
        DWORD texel, expected;
    } cases[] = {
        {"a8r8g8b8", D3DFMT_A8R8G8B8, 0x80123456, 0x80123456},
        {"x8r8g8b8", D3DFMT_X8R8G8B8, 0x00123456, 0xFF123456},
        {"a4r4g4b4", D3DFMT_A4R4G4B4, 0x8F40, 0x88FF4400},
        {"r5g6b5", D3DFMT_R5G6B5, 0x8408, 0xFF848142},  // red 16, green 32, blue 8
        {"x1r5g5b5", D3DFMT_X1R5G5B5, 0x7C10, 0xFFFF0084},  // top bit clear, still opaque
        {"a1r5g5b5Opaque", D3DFMT_A1R5G5B5, 0x83E0, 0xFF00FF00},
        {"a1r5g5b5Clear", D3DFMT_A1R5G5B5, 0x03E0, 0x0000FF00},
    };
    stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    for (const auto& c : cases) {
        // The texture from the previous pass stays in the fixture's list, so replacing it on the
        // stage doesn't lose it.
        dev->SetTexture(0, make(1, 1, 1, c.format, [&](UINT, UINT, UINT) { return c.texel; }));
        clear(0);
        rect(0, 0, 8, 8, 0xFFFFFFFF);
        EXPECT_TRUE(colourNear(pixel(4, 4), c.expected, 2)) << c.name;
    }
    dev->SetTexture(0, nullptr);
}

TEST_F(Stages, RelockedLevelIsUploadedAgain) {
    IDirect3DTexture8* t = solid(0xFFFF0000);
    dev->SetTexture(0, t);
    stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    clear(0);
    rect(0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(pixel(4, 4), 0xFFFF0000u);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), S_OK);
    EXPECT_EQ(*static_cast<DWORD*>(lr.pBits), 0xFFFF0000u) << "the lock hands out the CPU copy";
    *static_cast<DWORD*>(lr.pBits) = 0xFF00FF00;
    ASSERT_EQ(t->UnlockRect(0), S_OK);
    // SetTexture isn't called again, so the lock and unlock alone have to make the new texel reach
    // this draw.
    rect(0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(pixel(4, 4), 0xFF00FF00u);
}

struct FilterCase {
    const char* name;
    DWORD filter;
    int px[4];  // red of pixels 0..3 over a black | white texture two texels wide
};

class Filters : public Textured, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(Filters, MagnificationSamplesAsTheFilterSays) {
    const FilterCase& c = GetParam();
    dev->SetTexture(0, make(2, 1, 1, D3DFMT_A8R8G8B8, [](UINT, UINT x, UINT) { return x ? 0xFFFFFFFFu : 0xFF000000u; }));
    stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, c.filter);
    // Both filters are set alike, so the result doesn't depend on whether the device counts the
    // quad as enlarged or reduced.
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, c.filter);
    clear(0);
    rect(0, 0, 4, 1, 0xFFFFFFFF);
    // Pixel 1 lies at texel position 0.25 and pixel 2 at 0.75, so linear filtering gives 0.25 *
    // 255 = 64 and 191, while point takes texels 0 and 1. Pixels 0 and 3 are not compared: they
    // lie at -0.25 and 1.25, beyond the outer texel centres, where a linear sample depends on the
    // addressing mode.
    for (int i = 1; i < 3; ++i) EXPECT_NEAR(channel(pixel(i, 0), 16), c.px[i], 2) << "pixel " << i;
}

// Pixel i samples u = (i + 0.5) / 4, texel position 2u - 0.5.
INSTANTIATE_TEST_SUITE_P(Mag, Filters,
                         ::testing::Values(FilterCase{"point", D3DTEXF_POINT, {0, 0, 255, 255}},
                                           FilterCase{"linear", D3DTEXF_LINEAR, {0, 64, 191, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected level is log2(4 / size): a quad of 2 pixels gives level 1 and one of 1 pixel gives
// level 2. Without a mip filter level 0 is used at any size.
struct MipCase {
    const char* name;
    DWORD mipFilter;
    float size;     // quad size in pixels over the 4 x 4 texture
    DWORD colour;   // level 0 red, 1 green, 2 blue
};

class Mips : public Textured, public ::testing::WithParamInterface<MipCase> {};

TEST_P(Mips, MipFilterPicksTheLevel) {
    const MipCase& c = GetParam();
    // One colour per level of the 4 x 4, 2 x 2 and 1 x 1 chain; a larger base texture would need
    // more entries, as the fill indexes this array by level.
    const DWORD levels[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    IDirect3DTexture8* t = make(4, 4, 0, D3DFMT_A8R8G8B8, [&](UINT l, UINT, UINT) { return levels[l]; });
    ASSERT_EQ(t->GetLevelCount(), 3u) << "levels 0 means the full chain";
    dev->SetTexture(0, t);
    stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, c.mipFilter);
    clear(0);
    rect(0, 0, c.size, c.size, 0xFFFFFFFF);
    // Pixel (0, 0) is the only one that the one-pixel quad covers. The comparison can be exact
    // because the sizes hit whole levels, where linear mip filtering gives the neighbouring level
    // no weight.
    EXPECT_EQ(pixel(0, 0), c.colour);
}

INSTANTIATE_TEST_SUITE_P(Levels, Mips,
                         ::testing::Values(MipCase{"noneUsesLevelZero", D3DTEXF_NONE, 2, 0xFFFF0000},
                                           MipCase{"pointHalfSize", D3DTEXF_POINT, 2, 0xFF00FF00},
                                           MipCase{"pointQuarterSize", D3DTEXF_POINT, 1, 0xFF0000FF},
                                           MipCase{"linearAtExactLevel", D3DTEXF_LINEAR, 2, 0xFF00FF00}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Textured, ReflectionVectorCoordinatesThroughTheTextureMatrix) {
    // A lit quad at depth 5 filling the view, tilted normal N = (0.6, 0, -0.8), on stage 0
    // with camera-space reflection coordinates and the reflection-mapping matrix
    // u = 0.4 Rx + 0.5, v = -0.4 Ry - 0.5. R = u - 2 (N.u) N with u = normalise(V):
    // left corners Rx = 0.3926 (u 0.657), right corners Rx = 0.7159 (u 0.786); top corners
    // Ry = 0.57735 (v 0.269 after wrapping), bottom Ry = -0.57735 (v 0.731).
    // The 4 x 4 texture tells column and row apart: red = 64 column, green = 64 row.
    dev->SetTexture(0, make(4, 4, 1, D3DFMT_A8R8G8B8,
                            [](UINT, UINT x, UINT y) { return 0xFF000000u | (x * 64) << 16 | (y * 64) << 8; }));
    // Selecting the texture alone keeps the lit vertex colour out of the result.
    stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    D3DMATRIX m{};
    // The generated coordinates enter as the row vector (Rx, Ry, Rz, 1), so the offsets belong in
    // row 3. At the left edge u = 0.4 * 0.3926 + 0.5 = 0.657.
    m.m[0][0] = 0.4f;
    m.m[1][1] = -0.4f;
    m.m[3][0] = 0.5f;
    m.m[3][1] = -0.5f;
    m.m[3][3] = 1.0f;
    dev->SetTransform(D3DTS_TEXTURE0, &m);
    // The matrix has no effect until this flag is set; COUNT2 passes on just u and v.
    dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    // With a view angle of 90 degrees the view reaches 5 units to each side at depth 5, which is
    // why the corners lie at -5 and 5. The identity view makes camera space equal to world space.
    D3DMATRIX id = identity(), proj = perspective(3.14159265f / 2, 1.0f, 1.0f, 100.0f);
    dev->SetTransform(D3DTS_VIEW, &id);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetVertexShader(kFvfLit);
    const float nx = 0.6f, nz = -0.8f;
    const LitVertex v[4] = {{-5, 5, 5, nx, 0, nz, 0, 0}, {5, 5, 5, nx, 0, nz, 0, 0},
                            {-5, -5, 5, nx, 0, nz, 0, 0}, {5, -5, 5, nx, 0, nz, 0, 0}};
    clear(0);
    ASSERT_EQ(dev->BeginScene(), S_OK);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), S_OK);
    dev->EndScene();
    // u runs linearly from 0.657 to 0.786 across the screen: column 2 on the left, 3 far right.
    // v runs from 0.269 at the top to 0.731 at the bottom: row 1 above the middle, row 2 below.
    EXPECT_EQ(pixel(10, 10), 0xFF000000u | 128u << 16 | 64u << 8);
    // Column 3 begins at u = 0.75, about 72 percent of the way across, so this pixel lies past the
    // change and the one at x = 10 before it.
    EXPECT_EQ(pixel(60, 10), 0xFF000000u | 192u << 16 | 64u << 8);
    EXPECT_EQ(pixel(10, 54), 0xFF000000u | 128u << 16 | 128u << 8);
}
