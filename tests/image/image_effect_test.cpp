// The image effect on the null device: geometry of the rectangle for the keys a script sets,
// the device states in their order, and the key functions as scripts call them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/runner/show_runner.h"
#include "effects/image/image_effect.h"
#include "effects/image/image_module.h"
#include "platform/d3d/null/null_d3d.h"
#include "platform/lua4/lua4.h"
#include "resources/textures/texture_library.h"
#include "script/host.h"
#include "script/layers.h"
#include "script/show_state.h"
#include "tests/script/null_device_fixture.h"
#include "tests/d3d/null_report.h"

namespace {

// Runs short Lua scripts that create image layers and set their keys, then checks the resulting
// vertices, key tracks and device calls. The runner is started with the image module as an extra
// module and attached to a null device, which records calls that a test can read back. Tests of
// geometry, colour and drawing run the script first, then prepare the layers, and only then build
// vertices or render. The script functions and the checks work on the same Show, owned by the
// runner.
class ImageEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        EffectModule* const modules[] = {imageEffectModule()};
        ASSERT_TRUE(runner_.start({.showModules = false, .extraModules = modules}));
        runner_.attach(null_.device());
    }

    void setViewport(DWORD w, DWORD h) {
        D3DVIEWPORT8 vp{0, 0, w, h, 0.0f, 1.0f};
        device_->SetViewport(&vp);
    }

    // Runs `script` on the fixture's host; returns lua_dostring's result.
    int run(const std::string& script) {
        return lua_dostring(show_.L, script.c_str());
    }

    // The order of these members matters: show_ and device_ are initialised from runner_ and
    // null_, which must exist by then. Destruction runs in reverse, so the runner goes before the
    // device it is attached to.
    NullDeviceHolder null_;
    ShowRunner runner_;
    Show& show_ = runner_.show();
    IDirect3DDevice8* device_ = null_.device();
};

// A corner position in viewport pixels, with y growing downwards.
struct Corner {
    float x, y;
};

// Corners come in triangle strip order: top left, top right, bottom left, bottom right of the
// unturned image. A turned image keeps this order, so its first corner may lie elsewhere on the
// screen.
void expectCorners(const ImageEffect& e, const Corner (&want)[4], const char* what) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(e.vertices()[i].x, want[i].x, 1e-3f) << what << " corner " << i;
        EXPECT_NEAR(e.vertices()[i].y, want[i].y, 1e-3f) << what << " corner " << i;
    }
}

TEST_F(ImageEffectTest, GeometryFollowsTheKeys) {
    // The key functions take the time first and the layer index second. Layers are numbered from 0
    // in order of creation, so a to f are the layers 0 to 5 used in the cases below.
    ASSERT_EQ(run("createcapturetexture('t64', 64, 64)\n"
                              "a = layer(0, 't64')\n"                       // defaults
                              "b = layer(0, 't64') setimagerot(1, b, 90)\n"  // quarter turn
                              "c = layer(0, 't64') setimagepivot(0, c, 0, 0)\n"
                              "d = layer(0, 't64') setimagerot(0, d, 90) setimagescale(0, d, 2, 1)\n"
                              "e = layer(0, 'missing') setimagepos(0, e, 100, 50)\n"
                              "f = layer(0, 't64') setimagepivot(2, f, -32, -32) setimagepivot(1, f, 0, 0)\n"),
              0);
    prepareAllLayers(show_);
    auto image = [this](int i) { return static_cast<ImageEffect*>(findLayer(show_, i)->effect()); };

    // Positions are in a 640x480 space that is scaled to the viewport. A 64-unit image centred at
    // (320, 240) spans 320 - 32 = 288 to 352 across, and twice that, 576 to 704, at 1280x960. At
    // 45 degrees a corner lies 32 * sqrt(2) = 45.2548 from the centre. The pivot is an offset
    // added to the corners: halfway between the keys (0, 0) and (-32, -32) it is -16, which puts
    // the left edge at 304.
    struct Case {
        const char* name;
        int layer;
        float t;
        DWORD vw, vh;
        Corner want[4];
    } cases[] = {
        {"centred at its own size", 0, 0, 640, 480, {{288, 208}, {352, 208}, {288, 272}, {352, 272}}},
        {"1280x960 viewport doubles it", 0, 0, 1280, 960, {{576, 416}, {704, 416}, {576, 544}, {704, 544}}},
        // Positive angles turn clockwise on the screen: the top-left corner goes top-right.
        {"quarter turn", 1, 1, 640, 480, {{352, 208}, {352, 272}, {288, 208}, {288, 272}}},
        {"half of the quarter turn", 1, 0.5f, 640, 480,
         {{320, 240 - 45.2548f}, {320 + 45.2548f, 240}, {320 - 45.2548f, 240}, {320, 240 + 45.2548f}}},
        {"pivot at the top-left corner", 2, 0, 640, 480, {{320, 240}, {384, 240}, {320, 304}, {384, 304}}},
        {"scale along screen x after turning", 3, 1, 640, 480,
         {{384, 208}, {384, 272}, {256, 208}, {256, 272}}},
        {"no texture: 256 units", 4, 1, 640, 480, {{-28, -78}, {228, -78}, {-28, 178}, {228, 178}}},
        {"pivot keys out of order are sorted", 5, 1.5f, 640, 480,
         {{304, 224}, {368, 224}, {304, 288}, {368, 288}}},
    };
    for (const Case& c : cases) {
        image(c.layer)->buildVertices(show_.textures, c.t, c.vw, c.vh);
        expectCorners(*image(c.layer), c.want, c.name);
    }
    // An unknown texture name gives index -1 and a 256-unit square. The position key is absolute,
    // not added to the screen centre: 100 - 128 = -28 for the left edge.
    EXPECT_EQ(image(4)->texture(), -1);
}

TEST_F(ImageEffectTest, LayerArgumentsAndColour) {
    // The optional layer arguments are source blend, destination blend and filter. The fraction is
    // cut off, so 5.9 becomes 5, D3DBLEND_SRCALPHA, and a filter of 0 selects point sampling.
    ASSERT_EQ(run("createcapturetexture('t64', 64, 64)\n"
                              "a = layer(0, 't64')\n"
                              "b = layer(0, 't64', 5.9, 6, 0)\n"
                              "setimagecolor(0, b, 255, 128.7, -1, 128)\n"),
              0);
    prepareAllLayers(show_);
    auto* a = static_cast<ImageEffect*>(findLayer(show_, 0)->effect());
    auto* b = static_cast<ImageEffect*>(findLayer(show_, 1)->effect());
    EXPECT_EQ(a->sourceBlend(), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(a->destBlend(), DWORD(D3DBLEND_ZERO));
    EXPECT_EQ(a->filter(), DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(b->sourceBlend(), DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(b->destBlend(), DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(b->filter(), DWORD(D3DTEXF_POINT));

    a->buildVertices(show_.textures, 3, 640, 480);
    // Without a colour key the image is opaque white.
    EXPECT_EQ(a->vertices()[0].diffuse, 0xFFFFFFFFu);
    // A script key at time 0 follows the default key, so it holds for every later time.
    // Components are truncated and combined without masking: -1 spills into every byte.
    b->buildVertices(show_.textures, 3, 640, 480);
    // The first three terms give 0x80FF8000, and OR with all ones gives 0xFFFFFFFF. Masking each
    // component to a byte would give 0x80FF80FF instead, so this value pins the unmasked
    // behaviour.
    const D3DCOLOR want = (128u << 24) | (255u << 16) | (128u << 8) | 0xFFFFFFFFu;
    for (const ImageVertex& v : b->vertices()) {
        EXPECT_EQ(v.diffuse, want);
        EXPECT_EQ(v.specular, want);
        EXPECT_FLOAT_EQ(v.z, 0.5f);
        EXPECT_FLOAT_EQ(v.rhw, 0.5f);
    }
    // Texture coordinates follow the strip order of the corners, u running right and v down.
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b->vertices()[i].u, uv[i][0]);
        EXPECT_EQ(b->vertices()[i].v, uv[i][1]);
    }
}

TEST_F(ImageEffectTest, KeyFunctionsFindTheirLayer) {
    ASSERT_EQ(run("a = layer(0, 'x')\n"), 0);
    // A bad layer index stops the script with the lookup's error.
    testing::internal::CaptureStderr();
    // Only layer 0 exists, so index 5 is out of range. Capturing has to start before the script
    // runs, because the error text goes to stderr during the call.
    EXPECT_NE(run("setimagepos(0, 5, 10, 10)\n"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Invalid layer id for some effect method (out of range)"),
              std::string::npos);
    // 0.99 addresses layer 0.
    ASSERT_EQ(run("setimagepos(2, 0.99, 10, 20)\n"), 0);
    auto* a = static_cast<ImageEffect*>(findLayer(show_, 0)->effect());
    // Key 0 is the default that the track starts with and key 1 the one just set. A count of 2
    // also shows that the refused call left no key on this layer.
    ASSERT_EQ(a->position().keyCount(), 2u);
    EXPECT_EQ(a->position().keys()[1].x, 10.0f);
    EXPECT_EQ(a->position().keys()[1].y, 20.0f);
}

// The device states of one draw, in the order the effect sets them.
TEST_F(ImageEffectTest, DrawsWithTheStatesInOrder) {
    ASSERT_EQ(run("createcapturetexture('t64', 64, 64)\n"
                              "a = layer(0, 't64', 5, 6, 1)\n"),
              0);
    prepareAllLayers(show_);
    NullDeviceControl* null = asNullDevice(device_);
    ASSERT_NE(null, nullptr);
    setViewport(640, 480);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    // Drops what was recorded so far, such as SetViewport and BeginScene, so that the log starts
    // with the effect's own calls.
    null->clearCalls();
    findLayer(show_, 0)->effect()->render(show_, 1.0f, 0.0f);
    ASSERT_EQ(device_->EndScene(), S_OK);
    EXPECT_TRUE(reportsOf(device_).violations().empty()) << reportsOf(device_).describeViolations();

    // The expected call name and its leading arguments. Entries with fewer arguments to compare
    // fill the rest with 0, and the loop below decides which ones count.
    struct Want {
        const char* call;
        DWORD a0, a1, a2;
    };
    // The script's 5 and 6 come back as source and destination blend, with the destination set
    // first. The three entries after the draw turn depth testing on again and blending and alpha
    // testing off, so later draws do not inherit them from this layer.
    const std::vector<Want> want = {
        {"SetTexture", 0, 0, 0},
        {"SetTexture", 1, 0, 0},
        {"SetTextureStageState", 0, D3DTSS_MINFILTER, D3DTEXF_LINEAR},
        {"SetTextureStageState", 0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR},
        {"SetTextureStageState", 0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
        {"SetTextureStageState", 0, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {"SetTextureStageState", 0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {"SetTextureStageState", 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
        {"SetTextureStageState", 1, D3DTSS_COLOROP, D3DTOP_DISABLE},
        {"SetRenderState", D3DRS_ALPHATESTENABLE, 1, 0},
        {"SetRenderState", D3DRS_ALPHAFUNC, D3DCMP_GREATER, 0},
        {"SetRenderState", D3DRS_ALPHAREF, 0, 0},
        {"SetTextureStageState", 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {"SetTextureStageState", 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {"SetTextureStageState", 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {"SetTextureStageState", 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
        {"SetRenderState", D3DRS_ALPHABLENDENABLE, 1, 0},
        {"SetRenderState", D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA, 0},
        {"SetRenderState", D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, 0},
        {"SetRenderState", D3DRS_AMBIENT, 0xFFFFFFFF, 0},
        {"SetRenderState", D3DRS_SPECULARENABLE, 0, 0},
        {"SetRenderState", D3DRS_LIGHTING, 0, 0},
        {"SetRenderState", D3DRS_ZENABLE, 0, 0},
        {"SetVertexShader", ImageEffect::kVertexFormat, 0, 0},
        {"DrawPrimitiveUP", D3DPT_TRIANGLESTRIP, 2, 0},
        {"SetRenderState", D3DRS_ZENABLE, 1, 0},
        {"SetRenderState", D3DRS_ALPHABLENDENABLE, 0, 0},
        {"SetRenderState", D3DRS_ALPHATESTENABLE, 0, 0},
    };
    std::vector<NullCall> calls;
    // The effect's viewport query and the EndScene issued above are also in the log but set no
    // state, so they are left out of the comparison.
    for (const NullCall& c : null->calls())
        if (!c.is("GetViewport") && !c.is("EndScene")) calls.push_back(c);
    // The sizes must match before going on, since the loop and the stride check index calls by
    // position in want.
    ASSERT_EQ(calls.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(calls[i].name, want[i].call);
        EXPECT_EQ(calls[i].arg(0), want[i].a0);
        // The second argument of SetTexture is the texture itself, for which the table holds only
        // a 0. The bound textures are checked after the loop instead.
        if (std::string(want[i].call) == "SetTexture") continue;
        EXPECT_EQ(calls[i].arg(1), want[i].a1);
        // Only SetTextureStageState has a third argument worth comparing here; for DrawPrimitiveUP
        // it is the vertex data pointer.
        if (std::string(want[i].call) == "SetTextureStageState") {
            EXPECT_EQ(calls[i].arg(2), want[i].a2);
        }
    }
    // Stage 0 holds the layer's texture, stage 1 none.
    EXPECT_EQ(null->texture(0), show_.textures.textureAt(0));
    EXPECT_EQ(null->texture(1), nullptr);
    // Entry 24, counted from 0, is the DrawPrimitiveUP call, and its fourth argument is the vertex
    // stride. Adding or removing a state before the draw in want shifts this index.
    EXPECT_EQ(calls[24].arg(3), sizeof(ImageVertex));
}

}  // namespace
