// The capture effect on the null device: the layer's arguments, the life of each capture
// texture's depth surface, and exactly what a begin and an end do to the target, the depth buffer, the two
// slots and the reference counts.
#include "tests/capture/capture_fixture.h"

namespace {

using CaptureEffectTest = CaptureFixture;

TEST_F(CaptureEffectTest, LayerArguments) {
    std::string out;
    ASSERT_EQ(run("createcapturetexture('cap', 128, 128)\n"), 0);
    struct Case {
        const char* call;
        int texture;
        bool begin;
        const char* message;
    } cases[] = {
        {"layer(3, 'cap', 0)", 0, true, ""},
        {"layer(3, 'cap', 1)", 0, false, ""},
        {"layer(3, 'cap', -2)", 0, false, ""},
        {"layer(3, 'cap')", 0, true, ""},
        {"layer(3, 'cap', 0/0)", 0, false, ""},
        {"layer(3, 'cap', 'x', 5, 6)", 0, true, ""},
        {"layer(3, 'nope', 1)", -1, false, "There is no capture texture named nope created"},
        {"layer(3, 'Cap')", -1, true, "There is no capture texture named Cap created"},
        {"layer(3, {}, 1)", -1, false, "There is no capture texture named (no name) created"},
        {"layer(3, 7)", -1, true, "There is no capture texture named 7 created"},
        {"layer(3)", -1, true, ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(run(std::string("l = ") + c.call + "\n", &out), 0);
        EXPECT_EQ(out, c.message);  // the message has no line end
        ASSERT_NE(capture(index), nullptr);
        EXPECT_EQ(capture(index)->texture(), c.texture);
        EXPECT_EQ(capture(index)->beginMode(), c.begin);
        ++index;
    }
}

TEST_F(CaptureEffectTest, EachCaptureTextureHasADepthSurfaceOfItsOwnSize) {
    null().clearCalls();
    ASSERT_EQ(run("createcapturetexture('small', 256, 128)\n"
                  "createcapturetexture('screen', 640, 480)\n"
                  "createcapturetexture('big', 1024, 1024)\n"),
              0);
    const UINT sizes[][2] = {{256, 128}, {640, 480}, {1024, 1024}};
    int call = -1;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        call = null().findCall("CreateDepthStencilSurface", call + 1);
        ASSERT_GE(call, 0);
        const NullCall& c = null().calls()[call];
        EXPECT_EQ(c.arg(0), sizes[i][0]);
        EXPECT_EQ(c.arg(1), sizes[i][1]);
        EXPECT_EQ(c.arg(2), DWORD(D3DFMT_D16));  // the screen's depth format
        EXPECT_EQ(c.arg(3), DWORD(D3DMULTISAMPLE_NONE));
        IDirect3DSurface8* depth = show_.textures.captureDepthAt(i);
        ASSERT_NE(depth, nullptr);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(depth->GetDesc(&desc), S_OK);
        EXPECT_EQ(desc.Width, sizes[i][0]);
        EXPECT_EQ(desc.Height, sizes[i][1]);
        EXPECT_EQ(snapshot().refs[depth], 1u);  // the library's is the only reference
    }
    EXPECT_EQ(null().findCall("CreateDepthStencilSurface", call + 1), -1);
    // Layers come and go without touching them; the textures take them along.
    ASSERT_EQ(run("b = layer(3, 'big', 0)\ne = layer(3, 'big', 1)\n"), 0);
    prepareAllLayers(show_);
    destroyAllLayers(show_);
    EXPECT_NE(show_.textures.captureDepthAt(2), nullptr);
    show_.textures.deleteAllTextures();
    for (const NullLiveObject& o : null().diagnostics()->liveObjects())
        EXPECT_TRUE(o.kind != NullObjectKind::Surface || o.implicit)
            << "a depth surface outlived its texture";
}

TEST_F(CaptureEffectTest, BeginAndEndSwapTargetsWithTheReferencesGiven) {
    ASSERT_EQ(run("createcapturetexture('cap', 256, 128)\n"
                  "b = layer(3, 'cap', 0)\nstart(0, b)\ne = layer(3, 'cap', 1)\nstart(0, e)\n"),
              0);
    prepareAllLayers(show_);
    IDirect3DSurface8* own = show_.textures.captureDepthAt(0);
    ASSERT_NE(own, nullptr);
    IDirect3DSurface8* screen = null().backBuffer();
    IDirect3DSurface8* screenDepth = null().depthStencil();
    IDirect3DSurface8* level0 = nullptr;
    ASSERT_EQ(show_.textures.textureAt(0)->GetSurfaceLevel(0, &level0), S_OK);
    level0->Release();
    const DeviceSnapshot before = snapshot();

    ASSERT_EQ(device_->BeginScene(), S_OK);
    capture(0)->render(show_, 1.0f, 0.0f);
    // Begin: the texture is the target with its own depth buffer; the slots hold the
    // screen's surfaces without references of their own.
    EXPECT_TRUE(slots().captureOpen());
    EXPECT_EQ(null().renderTarget(), level0);
    EXPECT_EQ(null().depthStencil(), own);
    EXPECT_EQ(slots().depthSlot(), screenDepth);
    EXPECT_EQ(slots().savedTarget(), screen);
    const D3DVIEWPORT8 vp = null().viewport();
    EXPECT_EQ(vp.Width, 256u);
    EXPECT_EQ(vp.Height, 128u);
    DeviceSnapshot open = snapshot();
    EXPECT_EQ(open.refs[own], 2u);  // the library's and the device's binding
    EXPECT_EQ(open.refs[screen], before.refs.at(screen) - 1);  // no longer bound
    EXPECT_EQ(open.refs[screenDepth], before.refs.at(screenDepth) - 1);

    capture(1)->render(show_, 1.0f, 0.0f);
    ASSERT_EQ(device_->EndScene(), S_OK);
    EXPECT_FALSE(slots().captureOpen());
    EXPECT_EQ(slots().depthSlot(), nullptr);
    EXPECT_EQ(slots().savedTarget(), nullptr);
    EXPECT_EQ(null().viewport().Width, 640u);
    expectSameDevice(before, snapshot(), "after begin and end");
}

TEST_F(CaptureEffectTest, DeviceWithoutDepthBufferOrFailingCreation) {
    // A device without a depth buffer: no depth surface, captures draw without one.
    D3DPRESENT_PARAMETERS p = windowedPresentParameters(640, 480, D3DFMT_X8R8G8B8, D3DFMT_D16);
    p.EnableAutoDepthStencil = FALSE;
    IDirect3D8* d3d = createNullDirect3D8();
    IDirect3DDevice8* bare = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &bare),
              S_OK);
    runner_.detach();
    runner_.attach(bare);
    NullDeviceControl* control = asNullDevice(bare);
    ASSERT_EQ(run("createcapturetexture('cap', 64, 64)\n"
                  "b = layer(3, 'cap', 0)\nstart(0, b)\ne = layer(3, 'cap', 1)\nstart(0, e)\n"),
              0);
    EXPECT_EQ(show_.textures.captureDepthAt(0), nullptr);
    prepareAllLayers(show_);
    const DeviceSnapshot before = snapshot(bare);
    ASSERT_EQ(bare->BeginScene(), S_OK);
    capture(0)->render(show_, 0.0f, 0.0f);
    EXPECT_NE(control->renderTarget(), control->backBuffer());
    EXPECT_EQ(control->depthStencil(), nullptr);
    renderAllLayers(show_, 0.0f);
    ASSERT_EQ(bare->EndScene(), S_OK);
    expectSameDevice(before, snapshot(bare), "no depth buffer");
    runner_.detach();
    bare->Release();
    d3d->Release();
    runner_.attach(device_);

    // A depth creation that fails keeps the texture, which draws without depth.
    null().failNext("CreateDepthStencilSurface", E_OUTOFMEMORY);
    ASSERT_EQ(run("createcapturetexture('cap', 64, 64)\nb = layer(3, 'cap', 0)\nstart(0, b)\n"), 0);
    ASSERT_NE(show_.textures.textureAt(0), nullptr);
    EXPECT_EQ(show_.textures.captureDepthAt(0), nullptr);
    prepareAllLayers(show_);
    frame(0.0f);
}

TEST_F(CaptureEffectTest, ResetReleasesAndRemakesTheDepthSurfaces) {
    ASSERT_EQ(run("createcapturetexture('cap', 128, 128)\n"
                  "b = layer(3, 'cap', 0)\nstart(0, b)\n"
                  "i = layer(0, 'cap')\nstart(0, i)\n"
                  "e = layer(3, 'cap', 1)\nstart(0, e)\n"
                  "s = layer(0, 'cap')\nstart(0, s)\n"),
              0);
    prepareAllLayers(show_);
    frame(1.0f);
    // The depth surface lives in device memory: without releasing it the device would
    // refuse to reset.
    ASSERT_EQ(reset(), S_OK);
    EXPECT_EQ(null().counters().resets, 1u);
    IDirect3DSurface8* own = show_.textures.captureDepthAt(0);
    ASSERT_NE(own, nullptr);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(own->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Width, 128u);
    EXPECT_EQ(slots().depthSlot(), nullptr);
    const DeviceSnapshot before = snapshot();
    frame(2.0f);
    expectSameDevice(before, snapshot(), "frame after the reset");
    EXPECT_EQ(null().depthStencil(), before.depth);
    // A reset with an unmatched begin left from earlier drawing (no frame end yet).
    ASSERT_EQ(device_->BeginScene(), S_OK);
    capture(0)->render(show_, 3.0f, 0.0f);
    ASSERT_EQ(device_->EndScene(), S_OK);
    ASSERT_EQ(reset(), S_OK);
    EXPECT_FALSE(slots().captureOpen());
    EXPECT_EQ(null().renderTarget(), null().backBuffer());
    frame(4.0f);
    EXPECT_EQ(null().counters().resets, 2u);
}

TEST_F(CaptureEffectTest, DestroyingLayersWithACaptureOpen) {
    ASSERT_EQ(run("createcapturetexture('cap', 128, 128)\n"
                  "b = layer(3, 'cap', 0)\nstart(0, b)\n"),
              0);
    prepareAllLayers(show_);
    DeviceSnapshot before = snapshot();
    ASSERT_EQ(device_->BeginScene(), S_OK);
    capture(0)->render(show_, 0.0f, 0.0f);
    EXPECT_EQ(slots().depthSlot(), before.depth);
    // The layer goes while its capture is open: the screen's target and depth buffer come
    // back, and the texture keeps its depth surface.
    destroyAllLayers(show_);
    ASSERT_EQ(device_->EndScene(), S_OK);
    EXPECT_FALSE(slots().captureOpen());
    expectSameDevice(before, snapshot(), "layers destroyed mid-capture");
}

}  // namespace
