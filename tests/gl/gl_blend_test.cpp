// Alpha blending with every blend factor, alpha test edges, depth test and write.
#include "tests/gl/gl_fixture.h"

namespace {

// Source colour drawn (r 1, g 0.5, b 0, a 0.25) over the cleared destination
// (r 0.5, g 1, b 0.25, a 0.75). 0x80 and 0x40 stand for 0.5 and 0.25 (128/255, 64/255).
constexpr D3DCOLOR kSource = 0x40FF8000;
// Read as alpha, red, green, blue: 0xC0 is 192, so 192/255 is about 0.75.
constexpr D3DCOLOR kDest = 0xC080FF40;
// The channels as exact fractions of 255, so the expected values start from what an 8-bit target
// stores. Plain 0.5 and 0.25 would add a small error of their own.
constexpr float Sr = 1.0f, Sg = 128 / 255.0f, Sb = 0.0f, Sa = 64 / 255.0f;
constexpr float Dr = 128 / 255.0f, Dg = 1.0f, Db = 64 / 255.0f, Da = 192 / 255.0f;

// One pair of blend factors with the colour it should give. The expected channels are worked out
// from the constants above, not measured.
struct BlendCase {
    const char* name;
    DWORD src, dst;
    float r, g, b, a;  // expected, from result = source * SRCBLEND + destination * DESTBLEND
};

// The saturated factor, the smaller of source alpha and one minus destination alpha. Here that is
// 64/255 against 63/255, so the destination side decides. It applies to colour; for alpha the
// factor is 1, which is why that row expects plain Sa.
float sat() { return Sa < 1 - Da ? Sa : 1 - Da; }

// Setting the other factor to zero isolates one term at a time. The combined rows choose DESTBLEND
// so that obeying it would show: for bothInvSrcAlpha red should be 0.749 + 0.126 = 0.875, whereas
// a destination factor of one would push it to full 1.
const BlendCase kBlends[] = {
    // Each source factor alone (destination factor zero).
    {"srcZero", D3DBLEND_ZERO, D3DBLEND_ZERO, 0, 0, 0, 0},
    {"srcOne", D3DBLEND_ONE, D3DBLEND_ZERO, Sr, Sg, Sb, Sa},
    {"srcSrcColor", D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, Sr * Sr, Sg * Sg, Sb * Sb, Sa * Sa},
    {"srcInvSrcColor", D3DBLEND_INVSRCCOLOR, D3DBLEND_ZERO, Sr * (1 - Sr), Sg * (1 - Sg), Sb * (1 - Sb), Sa * (1 - Sa)},
    {"srcSrcAlpha", D3DBLEND_SRCALPHA, D3DBLEND_ZERO, Sr * Sa, Sg * Sa, Sb * Sa, Sa * Sa},
    {"srcInvSrcAlpha", D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, Sr * (1 - Sa), Sg * (1 - Sa), Sb * (1 - Sa), Sa * (1 - Sa)},
    {"srcDestAlpha", D3DBLEND_DESTALPHA, D3DBLEND_ZERO, Sr * Da, Sg * Da, Sb * Da, Sa * Da},
    {"srcInvDestAlpha", D3DBLEND_INVDESTALPHA, D3DBLEND_ZERO, Sr * (1 - Da), Sg * (1 - Da), Sb * (1 - Da), Sa * (1 - Da)},
    {"srcDestColor", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, Sr * Dr, Sg * Dg, Sb * Db, Sa * Da},
    {"srcInvDestColor", D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, Sr * (1 - Dr), Sg * (1 - Dg), Sb * (1 - Db), Sa * (1 - Da)},
    {"srcAlphaSat", D3DBLEND_SRCALPHASAT, D3DBLEND_ZERO, Sr * sat(), Sg * sat(), Sb * sat(), Sa},
    // Each destination factor alone (source factor zero).
    {"dstOne", D3DBLEND_ZERO, D3DBLEND_ONE, Dr, Dg, Db, Da},
    {"dstSrcColor", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, Dr * Sr, Dg * Sg, Db * Sb, Da * Sa},
    {"dstInvSrcColor", D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, Dr * (1 - Sr), Dg * (1 - Sg), Db * (1 - Sb), Da * (1 - Sa)},
    {"dstSrcAlpha", D3DBLEND_ZERO, D3DBLEND_SRCALPHA, Dr * Sa, Dg * Sa, Db * Sa, Da * Sa},
    {"dstInvSrcAlpha", D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA, Dr * (1 - Sa), Dg * (1 - Sa), Db * (1 - Sa), Da * (1 - Sa)},
    {"dstDestAlpha", D3DBLEND_ZERO, D3DBLEND_DESTALPHA, Dr * Da, Dg * Da, Db * Da, Da * Da},
    {"dstInvDestAlpha", D3DBLEND_ZERO, D3DBLEND_INVDESTALPHA, Dr * (1 - Da), Dg * (1 - Da), Db * (1 - Da), Da * (1 - Da)},
    {"dstDestColor", D3DBLEND_ZERO, D3DBLEND_DESTCOLOR, Dr * Dr, Dg * Dg, Db * Db, Da * Da},
    {"dstInvDestColor", D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, Dr * (1 - Dr), Dg * (1 - Dg), Db * (1 - Db), Da * (1 - Da)},
    // The two combined factors set both sides, whatever DESTBLEND says.
    {"bothSrcAlpha", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, Sr * Sa + Dr * (1 - Sa), Sg * Sa + Dg * (1 - Sa),
     Sb * Sa + Db * (1 - Sa), Sa * Sa + Da * (1 - Sa)},
    {"bothInvSrcAlpha", D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ONE, Sr * (1 - Sa) + Dr * Sa, Sg * (1 - Sa) + Dg * Sa,
     Sb * (1 - Sa) + Db * Sa, Sa * (1 - Sa) + Da * Sa},
    // The image layer's usual pair.
    {"srcAlphaInvSrcAlpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, Sr * Sa + Dr * (1 - Sa), Sg * Sa + Dg * (1 - Sa),
     Sb * Sa + Db * (1 - Sa), Sa * Sa + Da * (1 - Sa)},
};

// Takes the parameter interface alone, because GLTest already is a test fixture and TestWithParam
// would bring in that base a second time.
class Blending : public GLTest, public ::testing::WithParamInterface<BlendCase> {};

}  // namespace

// Draws one quad over a cleared target with the row's factors. The sampled pixel lies well inside
// the quad, away from its edges.
TEST_P(Blending, ResultIsSourceTimesSrcBlendPlusDestinationTimesDestBlend) {
    const BlendCase& c = GetParam();
    clear(kDest);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, c.src);
    dev->SetRenderState(D3DRS_DESTBLEND, c.dst);
    rect(0, 0, 8, 8, kSource);
    // Compared with a tolerance, since blending and storing in 8 bits round the result.
    EXPECT_TRUE(colourNear(pixel(4, 4), c.r, c.g, c.b, c.a));
    // No tolerance here, as this pixel was cleared but not blended.
    EXPECT_EQ(pixel(20, 20), kDest) << "outside the quad nothing changes";
}

INSTANTIATE_TEST_SUITE_P(Factors, Blending, ::testing::ValuesIn(kBlends),
                         [](const auto& info) { return std::string(info.param.name); });

// The comparison, its reference value, the alpha of the quad, and whether the quad should appear.
// Both alpha values are in 0 to 255.
struct AlphaTestCase {
    const char* name;
    DWORD func, ref, alpha;
    bool drawn;
};

class AlphaTest : public GLTest, public ::testing::WithParamInterface<AlphaTestCase> {};

// A white quad over black: white at the sampled pixel means the alpha test let it through.
TEST_P(AlphaTest, PixelSurvivesWhenAlphaFuncRefHolds) {
    const AlphaTestCase& c = GetParam();
    clear(0xFF000000);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAFUNC, c.func);
    dev->SetRenderState(D3DRS_ALPHAREF, c.ref);
    // Moves alpha to the top byte and fills the colour bits with white.
    rect(0, 0, 8, 8, (c.alpha << 24) | 0x00FFFFFF);
    // Alpha is masked out because it differs between the cleared pixel and the quad, and from row
    // to row. Colour alone says whether the quad was drawn.
    EXPECT_EQ(pixel(4, 4) & 0x00FFFFFF, c.drawn ? 0x00FFFFFFu : 0u);
}

// Most pairs sit on either side of the boundary, where a shift by one would show: with
// GREATEREQUAL and reference 8, alpha 8 is drawn and 7 is not. "never" and "always" use the alpha
// and reference that look most favourable and least favourable to passing.
INSTANTIATE_TEST_SUITE_P(
    Edges, AlphaTest,
    ::testing::Values(AlphaTestCase{"geq8At8", D3DCMP_GREATEREQUAL, 8, 8, true},
                      AlphaTestCase{"geq8At7", D3DCMP_GREATEREQUAL, 8, 7, false},
                      AlphaTestCase{"greater0At0", D3DCMP_GREATER, 0, 0, false},
                      AlphaTestCase{"greater0At1", D3DCMP_GREATER, 0, 1, true},
                      AlphaTestCase{"lessAtRef", D3DCMP_LESS, 100, 100, false},
                      AlphaTestCase{"lessBelowRef", D3DCMP_LESS, 100, 99, true},
                      AlphaTestCase{"equalAtRef", D3DCMP_EQUAL, 128, 128, true},
                      AlphaTestCase{"equalAboveRef", D3DCMP_EQUAL, 128, 129, false},
                      AlphaTestCase{"notEqualAtRef", D3DCMP_NOTEQUAL, 128, 128, false},
                      AlphaTestCase{"lessEqualAtRef", D3DCMP_LESSEQUAL, 50, 50, true},
                      AlphaTestCase{"never", D3DCMP_NEVER, 0, 255, false},
                      AlphaTestCase{"always", D3DCMP_ALWAYS, 255, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

using Depth = GLTest;

// One sequence on the same 16 x 16 area, so each step depends on the depth the earlier ones left
// behind. The colours differ to show which quad was last let through.
TEST_F(Depth, FunctionEnableAndWriteActAsTheStatesSay) {
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    clear(0xFF000000, 1.0f);
    rect(0, 0, 16, 16, 0xFFFF0000, 0.5f);
    rect(0, 0, 16, 16, 0xFF00FF00, 0.7f);  // behind: rejected
    EXPECT_EQ(pixel(8, 8), 0xFFFF0000u);
    rect(0, 0, 16, 16, 0xFF0000FF, 0.5f);  // equal depth passes LESSEQUAL
    EXPECT_EQ(pixel(8, 8), 0xFF0000FFu);

    // With writing off the yellow quad passes the test but must not store 0.2. Had it done so, the
    // cyan quad at 0.4 would be rejected and yellow would stay.
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    rect(0, 0, 16, 16, 0xFFFFFF00, 0.2f);  // drawn, depth kept at 0.5
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    rect(0, 0, 16, 16, 0xFF00FFFF, 0.4f);  // still in front of 0.5
    EXPECT_EQ(pixel(8, 8), 0xFF00FFFFu);

    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    rect(0, 0, 16, 16, 0xFFFFFFFF, 0.9f);  // no test at all
    EXPECT_EQ(pixel(8, 8), 0xFFFFFFFFu);

    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    // The opposite comparison: under LESSEQUAL the quad at 0.3 would have been drawn over the
    // stored depth.
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    rect(0, 0, 16, 16, 0xFF800000, 0.3f);  // 0.3 is not greater than the stored 0.4
    EXPECT_EQ(pixel(8, 8), 0xFFFFFFFFu);
}

// A clear is limited by the viewport even without rectangles, and a rectangle is cut down to the
// viewport as well.
TEST_F(Depth, ClearFillsOnlyTheViewport) {
    clear(0xFF000000);
    // Covers columns 8 to 23 and rows 4 to 11. The checks below take the first and last pixel
    // inside, then neighbours just beyond the left, right and bottom edges.
    D3DVIEWPORT8 vp{8, 4, 16, 8, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetViewport(&vp), S_OK);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), S_OK);
    EXPECT_EQ(pixel(8, 4), 0xFF00FF00u);
    EXPECT_EQ(pixel(23, 11), 0xFF00FF00u);
    EXPECT_EQ(pixel(7, 4), 0xFF000000u);
    EXPECT_EQ(pixel(24, 11), 0xFF000000u);
    EXPECT_EQ(pixel(8, 12), 0xFF000000u);
    const D3DRECT r{0, 0, 10, 6};  // clipped to the viewport: only 8..9 x 4..5
    ASSERT_EQ(dev->Clear(1, &r, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), S_OK);
    EXPECT_EQ(pixel(9, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel(10, 5), 0xFF00FF00u);
    // Inside the rectangle but outside the viewport, so it keeps the black of the first clear.
    EXPECT_EQ(pixel(5, 2), 0xFF000000u);
}

// Depth 0..1 either from GL's clip control or remapped by the device's own shaders.
class DepthRange : public ::testing::TestWithParam<bool> {};

// Opens its own device, since the depth mode is chosen when the device is opened. Both modes must
// give the same pictures for the same depths.
TEST_P(DepthRange, TransformedDepthIsZOverWInZeroToOne) {
    // Must be set before open() to have an effect. It is removed right after, ahead of the
    // assertion, so that a failed open can't leave it set for later tests.
    if (!GetParam()) setenv("DEMO_GL_NO_CLIP_CONTROL", "1", 1);
    DeviceOwner owner;
    const bool opened = owner.open(&createGLDirect3D8, 16, 16);
    unsetenv("DEMO_GL_NO_CLIP_CONTROL");
    ASSERT_TRUE(opened);
    IDirect3DDevice8* dev = owner.device;
    D3DMATRIX id = identity(), proj = perspective(1.5f, 1.0f, 1.0f, 11.0f);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetTransform(D3DTS_VIEW, &id);
    // With lighting off and the first stage passing on the diffuse colour, the vertex colour
    // reaches the target unchanged and can be compared exactly. Culling is off so the winding of
    // the quad doesn't matter.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // The layout has to match the vertex format set above: three floats of position, then the
    // colour.
    struct V {
        float x, y, z;
        D3DCOLOR c;
    };
    // Camera depth d gives z/w = 1.1 (d - 1) / d: 0.55 at 2, 1.0 at 11.
    auto quad = [&](float d, D3DCOLOR c) {
        // The corners grow with the distance d, so after the division by depth the quad covers the
        // same part of the screen wherever it stands, the centre included.
        const V v[4] = {{-9 * d, 9 * d, d, c}, {9 * d, 9 * d, d, c}, {-9 * d, -9 * d, d, c}, {9 * d, -9 * d, d, c}};
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
    };
    // Reads the whole 16 x 16 target, because the device refuses a read back of another size, and
    // picks the pixel at column 8, row 8.
    auto centre = [&] {
        std::vector<DWORD> px(16 * 16);
        dev->ReadBackBuffer(px.data(), 16, 16);
        return px[8 * 16 + 8];
    };
    // The value 0.6 separates the two depths, and it exposes a wrong range too: if z/w were taken
    // as GL's -1 to 1, then 0.55 would become (0.55 + 1) / 2 = 0.775 and the green quad would be
    // rejected.
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.6f, 0), S_OK);
    dev->BeginScene();
    quad(2.5f, 0xFFFF0000);  // z/w 0.66: behind the cleared 0.6
    dev->EndScene();
    EXPECT_EQ(centre(), 0xFF000000u);
    dev->BeginScene();
    quad(2.0f, 0xFF00FF00);  // 0.55: in front
    dev->EndScene();
    EXPECT_EQ(centre(), 0xFF00FF00u);
    // Clears depth but not colour, so the green stays and shows that the blue quad was rejected.
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), S_OK);
    dev->BeginScene();
    quad(2.0f, 0xFF0000FF);  // 0.55 is behind 0.5 now
    dev->EndScene();
    EXPECT_EQ(centre(), 0xFF00FF00u);
}

// True keeps clip control available, false switches it off through the environment and gives the
// remapped variant.
INSTANTIATE_TEST_SUITE_P(Modes, DepthRange, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "clipControl" : "remapped"); });
