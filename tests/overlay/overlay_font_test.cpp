/*
 * Draws text with the overlay font on a null Direct3D 8 device that logs its calls, then checks
 * the vertices, draw calls, device states and texture that result. The fixture takes the font
 * through initDeviceObjects, restoreDeviceObjects and BeginScene, so its tests start ready to draw
 * with an empty call log. Tests that need other adapter limits or forced failures own a device of
 * their own and walk the font through the same steps by hand. In both cases the font must let go
 * of its device objects before the device is released.
 */
#include "framework/overlay/overlay_font.h"

#include <gtest/gtest.h>

#include "tests/support/alloc_counter.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/d3d/null_fixture.h"


namespace {

class OverlayFontTest : public NullDeviceTest {
protected:
    // The order matters: the base class makes the device, initDeviceObjects builds the texture,
    // and restoreDeviceObjects adds the vertex buffer and state blocks. The log is cleared last so
    // that a test sees only the calls of its own drawing.
    void SetUp() override {
        NullDeviceTest::SetUp();
        font = std::make_unique<OverlayFont>("Arial", 12, OVERLAYFONT_BOLD);
        ASSERT_EQ(font->initDeviceObjects(device), S_OK);
        ASSERT_EQ(font->restoreDeviceObjects(), S_OK);
        ASSERT_EQ(device->BeginScene(), S_OK);
        control->clearCalls();
    }
    void TearDown() override {
        device->EndScene();
        // The font goes before the base class tears the device down, because it still holds
        // objects made by that device.
        font.reset();
        NullDeviceTest::TearDown();
    }
    // The vertices drawText left in its buffer (the buffer stays bound to stream 0).
    std::vector<FontVertex> bufferVertices(size_t count) {
        IDirect3DVertexBuffer8* vb = control->streamSource(0);
        EXPECT_NE(vb, nullptr);
        BYTE* data = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
        // The vertices are copied out, so they stay usable after Unlock. The caller gives the
        // count, six for each character drawn, and must not ask for more than the drawing wrote.
        std::vector<FontVertex> v(reinterpret_cast<FontVertex*>(data), reinterpret_cast<FontVertex*>(data) + count);
        vb->Unlock();
        return v;
    }
    // Returns the primitive count of each DrawPrimitive in log order, checking on the way that
    // each one is a triangle list starting at vertex 0. A character is two triangles, so "AB" in
    // one batch gives {4}.
    std::vector<DWORD> drawnTriangleCounts() const {
        std::vector<DWORD> counts;
        for (const NullCall& c : control->calls())
            if (c.is("DrawPrimitive")) {
                EXPECT_EQ(c.arg(0), DWORD{D3DPT_TRIANGLELIST});
                EXPECT_EQ(c.arg(1), 0u);
                counts.push_back(c.arg(2));
            }
        return counts;
    }
    // A glyph is left, top, right, bottom as fractions of the texture, so a difference times the
    // texture size is a length in texels. At the fixture's height of 12 the text scale is 1, which
    // makes it the drawn length in pixels too.
    float texelWidth(int c) const { return (font->glyph(c)[2] - font->glyph(c)[0]) * font->textureWidth(); }
    float texelHeight(int c) const { return (font->glyph(c)[3] - font->glyph(c)[1]) * font->textureHeight(); }

    std::unique_ptr<OverlayFont> font;
};

TEST_F(OverlayFontTest, QuadsCoverEachCharacterFromItsGlyphRectangle) {
    const D3DCOLOR colour = 0xFF20C040;
    ASSERT_EQ(font->drawText(10.0f, 20.0f, colour, "AB"), S_OK);
    ASSERT_EQ(drawnTriangleCounts(), std::vector<DWORD>{4});
    EXPECT_EQ(control->vertexShader(), D3DFVF_FONTVERTEX);
    UINT stride = 0;
    control->streamSource(0, &stride);
    // Four floats for x, y, z and rhw, four bytes of colour and two floats for u and v: 16 + 4 + 8
    // = 28.
    EXPECT_EQ(stride, 28u);
    std::vector<FontVertex> v = bufferVertices(12);
    float x = 10.0f;
    for (int i = 0; i < 2; ++i) {
        const int c = "AB"[i];
        const float* t = font->glyph(c);
        const float w = texelWidth(c), h = texelHeight(c);
        // Two triangles share the diagonal: bottom-left, top-left, bottom-right, then top-right,
        // bottom-right, top-left. Direct3D 8 puts pixel centres on whole coordinates, so each
        // corner moves by half a pixel to map texels one to one; a top of 20 becomes 19.5.
        const float expected[6][4] = {
            {x - 0.5f, 20 + h - 0.5f, t[0], t[3]}, {x - 0.5f, 19.5f, t[0], t[1]},
            {x + w - 0.5f, 20 + h - 0.5f, t[2], t[3]}, {x + w - 0.5f, 19.5f, t[2], t[1]},
            {x + w - 0.5f, 20 + h - 0.5f, t[2], t[3]}, {x - 0.5f, 19.5f, t[0], t[1]},
        };
        for (int k = 0; k < 6; ++k) {
            const FontVertex& got = v[i * 6 + k];
            SCOPED_TRACE(testing::Message() << "char " << i << " vertex " << k);
            EXPECT_FLOAT_EQ(got.x, expected[k][0]);
            EXPECT_FLOAT_EQ(got.y, expected[k][1]);
            EXPECT_FLOAT_EQ(got.u, expected[k][2]);
            EXPECT_FLOAT_EQ(got.v, expected[k][3]);
            EXPECT_FLOAT_EQ(got.z, 0.9f);
            EXPECT_FLOAT_EQ(got.rhw, 1.0f);
            EXPECT_EQ(got.colour, colour);
        }
        // The next quad starts exactly where this one ends, with no extra spacing between
        // characters.
        x += w;
    }
}

TEST_F(OverlayFontTest, LongLinesGoOutInBatchesOfFiftyCharacters) {
    const std::string line(120, 'x');
    ASSERT_EQ(font->drawText(0, 0, 0xFFFFFFFF, line.c_str()), S_OK);
    // 120 characters split into 50, 50 and 20, at two triangles each.
    EXPECT_EQ(drawnTriangleCounts(), (std::vector<DWORD>{100, 100, 40}));
    control->clearCalls();
    ASSERT_EQ(font->drawText(0, 0, 0xFFFFFFFF, std::string(50, 'x').c_str()), S_OK);
    EXPECT_EQ(drawnTriangleCounts(), std::vector<DWORD>{100});  // no empty draw after a full batch
    control->clearCalls();
    // An empty string counts as success but must not reach DrawPrimitive at all.
    ASSERT_EQ(font->drawText(0, 0, 0xFFFFFFFF, ""), S_OK);
    EXPECT_TRUE(drawnTriangleCounts().empty());
}

TEST_F(OverlayFontTest, DrawingAllocatesNothing) {
    const std::string text = std::string(120, 'x') + "\nTotal time: 12.5\n";
    if (!alloc_counter::kAvailable) GTEST_SKIP() << "allocations are not counted under the sanitizer";
    // Anything set up once, on the first drawing, is paid for before counting starts, so the count
    // covers only repeated frames.
    font->drawText(0, 0, 0xFFFFFFFF, text.c_str());  // warm-up
    alloc_counter::start();
    for (int frame = 0; frame < 10; ++frame) font->drawText(0, 0, 0xFFFFFFFF, text.c_str(), OVERLAYFONT_FILTERED);
    EXPECT_EQ(alloc_counter::stop(), 0);
}

TEST_F(OverlayFontTest, LineFeedReturnsToTheStartOneSpaceGlyphLower) {
    ASSERT_EQ(font->drawText(7.0f, 30.0f, 0xFFFFFFFF, "ab\ncd"), S_OK);
    // Four characters at six vertices each; the line feed adds none. So 'c' starts at vertex 12
    // and 'd' at 18, and one further on is the top-left corner.
    std::vector<FontVertex> v = bufferVertices(24);
    const float line = texelHeight(' ');
    // Guards the checks below: a space glyph without height would make both lines coincide and
    // still match.
    EXPECT_GT(line, 10.0f);
    EXPECT_FLOAT_EQ(v[12 + 1].x, 7.0f - 0.5f);  // 'c', top-left vertex
    EXPECT_FLOAT_EQ(v[12 + 1].y, 30.0f + line - 0.5f);
    EXPECT_FLOAT_EQ(v[18 + 1].x, 7.0f + texelWidth('c') - 0.5f);
    EXPECT_FLOAT_EQ(v[18 + 1].y, 30.0f + line - 0.5f);
}

TEST_F(OverlayFontTest, UndrawableBytesDrawNothingAndTakeNoRoom) {
    // The literal is split before b because a hex escape takes in every hex digit that follows,
    // and \xffb would be one escape. Bytes from 0x80 up are negative where char is signed, so they
    // also test how the glyph lookup treats its index.
    ASSERT_EQ(font->drawText(5.0f, 5.0f, 0xFFFFFFFF, "a\x01\t\r\x1f\x7f\x80\xa9\xff" "b"), S_OK);
    EXPECT_EQ(drawnTriangleCounts(), std::vector<DWORD>{4});
    std::vector<FontVertex> v = bufferVertices(12);
    // 'b' sits directly against 'a', so the tab and the other bytes between them moved the pen by
    // nothing.
    EXPECT_FLOAT_EQ(v[6 + 1].x, 5.0f + texelWidth('a') - 0.5f);
}

// Every render and stage state the font touches, set by the caller to values unlike the
// font's own; linear filtering is asked for so that the filters change too.
TEST_F(OverlayFontTest, CallersStatesComeBackExactly) {
    IDirect3DTexture8* callers = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &callers), S_OK);
    device->SetTexture(0, callers);
    const std::pair<D3DRENDERSTATETYPE, DWORD> renderStates[] = {
        {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_ALPHAREF, 0x80}, {D3DRS_ALPHAFUNC, D3DCMP_LESS},
        {D3DRS_FILLMODE, D3DFILL_WIREFRAME}, {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_ZENABLE, TRUE},
        {D3DRS_STENCILENABLE, TRUE}, {D3DRS_CLIPPING, FALSE}, {D3DRS_EDGEANTIALIAS, TRUE},
        {D3DRS_CLIPPLANEENABLE, 3}, {D3DRS_VERTEXBLEND, 1}, {D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE},
        {D3DRS_FOGENABLE, TRUE}, {D3DRS_LIGHTING, TRUE},
    };
    for (auto [s, value] : renderStates) device->SetRenderState(s, value);
    // Both stages are set because the font changes stage 1 as well, to switch it off.
    for (DWORD stage = 0; stage < 2; ++stage)
        for (auto [t, value] : {std::pair{D3DTSS_COLOROP, DWORD{D3DTOP_ADD}}, {D3DTSS_COLORARG1, D3DTA_TFACTOR},
                                {D3DTSS_COLORARG2, D3DTA_SPECULAR}, {D3DTSS_ALPHAOP, DWORD{D3DTOP_SELECTARG2}},
                                {D3DTSS_ALPHAARG1, D3DTA_CURRENT}, {D3DTSS_ALPHAARG2, D3DTA_TFACTOR},
                                {D3DTSS_MINFILTER, DWORD{D3DTEXF_ANISOTROPIC}}, {D3DTSS_MAGFILTER, DWORD{D3DTEXF_NONE}},
                                {D3DTSS_MIPFILTER, DWORD{D3DTEXF_LINEAR}}, {D3DTSS_TEXCOORDINDEX, 1},
                                {D3DTSS_TEXTURETRANSFORMFLAGS, DWORD{D3DTTFF_COUNT2}}})
            device->SetTextureStageState(stage, t, value);

    // The snapshot takes in every render state and every state of both stages, not just those set
    // above, so a state the font changes without restoring is caught even if it is missing from
    // the lists.
    std::vector<DWORD> before;
    for (DWORD s = 0; s < D3D_RENDERSTATE_COUNT; ++s) before.push_back(control->renderState(D3DRENDERSTATETYPE(s)));
    for (DWORD stage = 0; stage < 2; ++stage)
        for (DWORD t = 0; t < D3D_TEXTURESTAGESTATE_COUNT; ++t)
            before.push_back(control->stageState(stage, D3DTEXTURESTAGESTATETYPE(t)));

    ASSERT_EQ(font->drawText(0, 0, 0xFFFFFFFF, "restore", OVERLAYFONT_FILTERED), S_OK);

    std::vector<DWORD> after;
    for (DWORD s = 0; s < D3D_RENDERSTATE_COUNT; ++s) after.push_back(control->renderState(D3DRENDERSTATETYPE(s)));
    for (DWORD stage = 0; stage < 2; ++stage)
        for (DWORD t = 0; t < D3D_TEXTURESTAGESTATE_COUNT; ++t)
            after.push_back(control->stageState(stage, D3DTEXTURESTAGESTATETYPE(t)));
    EXPECT_EQ(after, before);
    EXPECT_EQ(control->texture(0), callers);

    // The block drawText applied first holds the font's drawing states.
    const int apply = control->findCall("ApplyStateBlock");
    ASSERT_GE(apply, 0);
    // Applying the block again puts the font's states on the device, where they can be read. This
    // has to follow the comparison above, since it overwrites the caller's states.
    ASSERT_EQ(device->ApplyStateBlock(control->calls()[apply].arg(0)), S_OK);
    EXPECT_EQ(control->texture(0), font->texture());
    EXPECT_EQ(control->renderState(D3DRS_ALPHABLENDENABLE), DWORD{TRUE});
    EXPECT_EQ(control->renderState(D3DRS_SRCBLEND), DWORD{D3DBLEND_SRCALPHA});
    EXPECT_EQ(control->renderState(D3DRS_DESTBLEND), DWORD{D3DBLEND_INVSRCALPHA});
    EXPECT_EQ(control->renderState(D3DRS_ALPHAREF), 8u);
    EXPECT_EQ(control->renderState(D3DRS_ALPHAFUNC), DWORD{D3DCMP_GREATEREQUAL});
    EXPECT_EQ(control->renderState(D3DRS_ZENABLE), DWORD{FALSE});
    EXPECT_EQ(control->renderState(D3DRS_CULLMODE), DWORD{D3DCULL_CCW});
    EXPECT_EQ(control->renderState(D3DRS_LIGHTING), DWORD{TRUE});  // not the font's business
    EXPECT_EQ(control->stageState(0, D3DTSS_COLOROP), DWORD{D3DTOP_MODULATE});
    EXPECT_EQ(control->stageState(0, D3DTSS_COLORARG1), D3DTA_TEXTURE);
    EXPECT_EQ(control->stageState(0, D3DTSS_ALPHAARG2), D3DTA_DIFFUSE);
    // The block holds point sampling although this drawing asked for OVERLAYFONT_FILTERED, so the
    // linear filters are set apart from it.
    EXPECT_EQ(control->stageState(0, D3DTSS_MINFILTER), DWORD{D3DTEXF_POINT});
    EXPECT_EQ(control->stageState(0, D3DTSS_TEXCOORDINDEX), 0u);
    EXPECT_EQ(control->stageState(1, D3DTSS_COLOROP), DWORD{D3DTOP_DISABLE});
    EXPECT_EQ(control->stageState(1, D3DTSS_ALPHAOP), DWORD{D3DTOP_DISABLE});
    // Still the caller's value: the block turns stage 1 off but leaves its arguments alone.
    EXPECT_EQ(control->stageState(1, D3DTSS_COLORARG1), D3DTA_TFACTOR);
    // Unbinding drops the device's reference to the texture, and Release then gives up the test's
    // own.
    device->SetTexture(0, nullptr);
    callers->Release();
}

// A4R4G4B4 texels are either empty or white with the coverage's top four bits as alpha; the
// glyphs lie in rows one texel apart, and no ink lies outside their rectangles except the
// one-texel overhang of anti-aliased edges into the gaps.
TEST_F(OverlayFontTest, GlyphTextureHoldsWhiteTexelsInsideTheGlyphRectangles) {
    const UINT size = font->textureWidth();
    ASSERT_EQ(size, 256u);
    D3DSURFACE_DESC desc{};
    font->texture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(font->texture()->GetLevelCount(), 1u);

    // For each texel, the character whose rectangle or overhang covers it, or -1 for none. The ink
    // found later is checked against this map.
    std::vector<int> owner(size * size, -1);
    for (int c = 32; c < 127; ++c) {
        ASSERT_TRUE(font->glyphPlaced(c)) << c;
        const float* t = font->glyph(c);
        // Adding 0.5 rounds to the nearest texel, so a product that lands just under a whole
        // number is not cut to the one below.
        const int l = int(t[0] * size + 0.5f), tp = int(t[1] * size + 0.5f);
        const int r = int(t[2] * size + 0.5f), b = int(t[3] * size + 0.5f);
        ASSERT_TRUE(l < r && tp < b && r <= int(size) && b <= int(size)) << c;
        // Glyphs are laid out in character order, so each is checked against the one before; the
        // space comes first and has none. Right and bottom edges are exclusive: a glyph whose
        // right edge is 20 leaves column 20 empty and the next starts at 21, or a new row starts
        // at 0.
        if (c > 32) {
            const float* prev = font->glyph(c - 1);
            if (t[1] == prev[1])
                EXPECT_EQ(l, int(prev[2] * size + 0.5f) + 1) << c;
            else
                EXPECT_TRUE(l == 0 && tp == int(prev[3] * size + 0.5f) + 1) << c;
        }
        // The space has no ink and so no overhang. Other glyphs may spill one texel to the left
        // and right.
        const int spread = c == ' ' ? 0 : 1;
        // A glyph takes every texel inside its own rectangle, even one a neighbour's overhang
        // claimed earlier, but takes overhang texels only while they are unowned.
        for (int y = tp; y < b; ++y)
            for (int x = std::max(l - spread, 0); x < std::min(r + spread, int(size)); ++x)
                if (owner[y * size + x] == -1 || (x >= l && x < r)) owner[y * size + x] = c;
    }
    EXPECT_FALSE(font->glyphPlaced(127));

    D3DLOCKED_RECT locked{};
    ASSERT_EQ(font->texture()->LockRect(0, &locked, nullptr, 0), S_OK);
    int full = 0, partial = 0;
    for (UINT y = 0; y < size; ++y) {
        // Rows are stepped by Pitch in bytes, as a locked row may be longer than its texels.
        const WORD* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < size; ++x) {
            const WORD texel = row[x];
            if (texel == 0) continue;
            // The low twelve bits are red, green and blue, all at full; the top four are alpha. A
            // texel of 0x8FFF is white at about half coverage.
            ASSERT_EQ(texel & 0x0FFF, 0x0FFF) << x << "," << y;
            ASSERT_NE(owner[y * size + x], -1) << "ink outside the glyphs at " << x << "," << y;
            ASSERT_NE(owner[y * size + x], ' ') << "ink in the space glyph";
            (texel == 0xFFFF ? full : partial)++;
        }
    }
    font->texture()->UnlockRect(0);
    // Having many of both kinds shows solid strokes as well as smoothed edges, not a blank or
    // purely two-tone texture.
    EXPECT_GT(full, 200);
    EXPECT_GT(partial, 200);
}

TEST_F(OverlayFontTest, SurvivesADeviceResetWithNewBufferAndStateBlocks) {
    // The fixture's scene is closed before the reset. Another is begun further down, which
    // TearDown then ends.
    device->EndScene();
    const UINT blocksWhileRestored = control->stateBlockCount();
    // The one default-pool object is the vertex buffer. The texture is in the managed pool and
    // outlives the reset, so restoreDeviceObjects is enough afterwards and initDeviceObjects is
    // not repeated.
    EXPECT_EQ(control->defaultPoolObjects(), 1u);
    EXPECT_EQ(font->invalidateDeviceObjects(), S_OK);
    EXPECT_EQ(control->defaultPoolObjects(), 0u);
    EXPECT_EQ(control->stateBlockCount(), blocksWhileRestored - 2);
    // Direct3D 8 refuses a reset while default-pool resources exist, so invalidateDeviceObjects
    // has to come first.
    ASSERT_EQ(device->Reset(&params), S_OK);
    EXPECT_EQ(font->drawText(0, 0, 0xFFFFFFFF, "x"), E_FAIL);  // nothing to draw with
    ASSERT_EQ(font->restoreDeviceObjects(), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    control->clearCalls();
    EXPECT_EQ(font->drawText(0, 0, 0xFFFFFFFF, "xy"), S_OK);
    EXPECT_EQ(drawnTriangleCounts(), std::vector<DWORD>{4});
}

// A null device on an adapter of our choosing, released at the end of the scope.
struct OwnedNullDevice {
    explicit OwnedNullDevice(NullAdapterConfig adapter = {}) {
        d3d = createNullDirect3D8With({std::move(adapter)});
        D3DPRESENT_PARAMETERS p = windowedPresentParameters(640, 480);
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
        control = asNullDevice(device);
        // The record is shared and outlives the device, which lets the destructor query it after
        // the release.
        record = control->diagnostics();
    }
    // The checks run once device and d3d are released, so any object still alive is a leak. A font
    // used with this device must therefore be gone first, which is why the tests keep theirs in an
    // inner block.
    ~OwnedNullDevice() {
        safeRelease(device);
        safeRelease(d3d);
        EXPECT_TRUE(record->liveObjects().empty());
        EXPECT_EQ(record->describeViolations(), "");
    }
    std::shared_ptr<const NullDiagnostics> record;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    NullDeviceControl* control = nullptr;
};

// A font height and adapter texture limit, with the square texture size and text scale they should
// lead to. A scale below 1 means glyphs are rasterised smaller and enlarged when drawn.
struct SizeCase {
    DWORD height;
    DWORD maxTextureWidth;
    UINT expectedSize;
    float expectedScale;
};

// Lets a failing case print its numbers instead of raw bytes.
void PrintTo(const SizeCase& k, std::ostream* os) {
    *os << "height " << k.height << ", max texture " << k.maxTextureWidth;
}

class OverlayFontSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(OverlayFontSizes, TextureSizeAndScaleFollowTheHeight) {
    const SizeCase k = GetParam();
    NullAdapterConfig adapter;
    adapter.maxTextureWidth = adapter.maxTextureHeight = k.maxTextureWidth;
    OwnedNullDevice owned(adapter);
    IDirect3DDevice8* device = owned.device;
    ASSERT_NE(device, nullptr);
    {
        OverlayFont font("Arial", k.height, 0);
        ASSERT_EQ(font.initDeviceObjects(device), S_OK);
        ASSERT_EQ(font.restoreDeviceObjects(), S_OK);
        EXPECT_EQ(font.textureWidth(), k.expectedSize);
        EXPECT_EQ(font.textureHeight(), k.expectedSize);
        EXPECT_FLOAT_EQ(font.textScale(), k.expectedScale);
        D3DSURFACE_DESC desc{};
        font.texture()->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, k.expectedSize);
        // Rasterised at height x 96 dpi x scale, drawn back at full size.
        const float cell = (font.glyph('H')[3] - font.glyph('H')[1]) * font.textureHeight();
        // Height 12 at scale 1 is 12 x 96 / 72 = 16 pixels. Height 41 at scale 0.25 is about 13.7.
        const float pixelHeight = k.height * 96.0f / 72.0f * k.expectedScale;
        // A glyph cell is somewhat taller than the nominal font height, and by how much depends on
        // the font. The range is 1.03 to 1.33, so a 16-pixel height allows cells of about 16.5 to
        // 21.3 texels.
        EXPECT_NEAR(cell / pixelHeight, 1.18, 0.15);
        device->BeginScene();
        asNullDevice(device)->clearCalls();
        font.drawText(0, 0, 0xFFFFFFFF, "H\nH");
        BYTE* data = nullptr;
        IDirect3DVertexBuffer8* vb = asNullDevice(device)->streamSource(0);
        vb->Lock(0, 0, &data, 0);
        const auto* v = reinterpret_cast<const FontVertex*>(data);
        // Vertex 0 is bottom-left and vertex 1 top-left, so this is the drawn height. At scale 0.5
        // a cell of 10 texels is drawn 20 pixels high.
        EXPECT_FLOAT_EQ(v[0].y - v[1].y, cell / k.expectedScale);
        // The next line starts one drawn space-glyph height lower, whatever the scale.
        const float space = (font.glyph(' ')[3] - font.glyph(' ')[1]) * font.textureHeight();
        // The second H begins at vertex 6, since the line feed writes no vertices.
        EXPECT_FLOAT_EQ(v[6 + 1].y - v[1].y, space / k.expectedScale);
        vb->Unlock();
        device->EndScene();
        font.invalidateDeviceObjects();
        font.deleteDeviceObjects();
    }
}

// The heights sit on both sides of each step: 20 still fits 256 and 21 needs 512, 40 fits 512 and
// 41 needs 1024. Where the adapter allows less, the scale is the limit over the wanted size: 256 /
// 1024 = 0.25 and 128 / 256 = 0.5.
INSTANTIATE_TEST_SUITE_P(Heights, OverlayFontSizes,
                         ::testing::Values(SizeCase{12, 2048, 256, 1.0f}, SizeCase{20, 2048, 256, 1.0f},
                                           SizeCase{21, 2048, 512, 1.0f}, SizeCase{40, 2048, 512, 1.0f},
                                           SizeCase{41, 2048, 1024, 1.0f}, SizeCase{41, 256, 256, 0.25f},
                                           SizeCase{12, 128, 128, 0.5f}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             // Heights 12 and 41 appear twice, so the texture limit is needed to
                             // keep the names unique. Test names may hold only letters, digits and
                             // underscores.
                             return "height" + std::to_string(info.param.height) + "_max" +
                                    std::to_string(info.param.maxTextureWidth);
                         });

TEST(OverlayFontFailures, DeviceFailuresAreReturnedAndNothingIsDrawnWithoutADevice) {
    OwnedNullDevice owned;
    IDirect3DDevice8* device = owned.device;
    NullDeviceControl* control = owned.control;
    ASSERT_NE(control, nullptr);
    {
        OverlayFont font("Arial", 12);
        EXPECT_EQ(font.drawText(0, 0, 0xFFFFFFFF, "x"), E_FAIL);
        // failNext makes only the next such call fail. The error must come back unchanged and
        // leave no texture, and a second initDeviceObjects on the same font must then work.
        control->failNext("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
        EXPECT_EQ(font.initDeviceObjects(device), D3DERR_OUTOFVIDEOMEMORY);
        EXPECT_EQ(font.texture(), nullptr);
        ASSERT_EQ(font.initDeviceObjects(device), S_OK);
        const UINT blocks = control->stateBlockCount();
        control->failNext("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
        EXPECT_EQ(font.restoreDeviceObjects(), D3DERR_OUTOFVIDEOMEMORY);
        // An unsuccessful restore leaves no state blocks behind, so the count is what it was
        // before the attempt.
        EXPECT_EQ(control->stateBlockCount(), blocks);
        EXPECT_EQ(font.drawText(0, 0, 0xFFFFFFFF, "x"), E_FAIL);
        font.deleteDeviceObjects();
        EXPECT_EQ(font.drawText(0, 0, 0xFFFFFFFF, "x"), E_FAIL);
    }
}

// A font too large for its texture places what fits and draws nothing for the rest.
TEST(OverlayFontFailures, GlyphsThatDoNotFitAreLeftOut) {
    OwnedNullDevice owned;
    IDirect3DDevice8* device = owned.device;
    ASSERT_NE(device, nullptr);
    {
        // 160 points is about 213 pixels at 96 dpi, too large for all 95 characters to fit.
        OverlayFont font("Arial", 160);
        ASSERT_EQ(font.initDeviceObjects(device), S_OK);
        ASSERT_EQ(font.restoreDeviceObjects(), S_OK);
        EXPECT_TRUE(font.glyphPlaced(' '));
        // Placement runs in character order, so the space is first in and '~', code 126, is the
        // last to find room.
        EXPECT_FALSE(font.glyphPlaced('~'));
        for (int c = 32; c < 127; ++c)
            if (font.glyphPlaced(c)) {
                EXPECT_LE(font.glyph(c)[2], 1.0f) << c;
                EXPECT_LE(font.glyph(c)[3], 1.0f) << c;
            }
        device->BeginScene();
        asNullDevice(device)->clearCalls();
        EXPECT_EQ(font.drawText(0, 0, 0xFFFFFFFF, "~~~"), S_OK);
        // findCall gives -1 when the log has no such call. Text made only of unplaced glyphs
        // succeeds without even an empty draw.
        EXPECT_EQ(asNullDevice(device)->findCall("DrawPrimitive"), -1);
        device->EndScene();
        font.invalidateDeviceObjects();
        font.deleteDeviceObjects();
    }
}

}  // namespace
