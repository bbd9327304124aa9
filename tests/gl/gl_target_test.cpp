// Render targets: drawing into a texture and showing it, target and depth bindings, the
// viewport that follows the target.
#include "tests/gl/gl_fixture.h"

namespace {

// Holds the target texture and its depth surface as members, so that they are released even when a
// failed ASSERT leaves the test early.
class Targets : public GLTest {
protected:
    void TearDown() override {
        safeRelease(rt);
        safeRelease(depth);
        GLTest::TearDown();
    }
    // The depth size is separate so that a test can ask for a surface that does not fit the
    // target.
    void makeTarget(UINT size, UINT depthSize) {
        ASSERT_EQ(dev->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), S_OK);
        ASSERT_EQ(dev->CreateDepthStencilSurface(depthSize, depthSize, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth), S_OK);
    }
    IDirect3DTexture8* rt = nullptr;
    IDirect3DSurface8* depth = nullptr;
};

}  // namespace

TEST_F(Targets, PictureDrawnIntoATextureShowsUpright) {
    makeTarget(32, 32);
    IDirect3DSurface8 *screen = nullptr, *screenDepth = nullptr, *level = nullptr;
    // These calls hand out references. The test keeps them to bind the screen again later and then
    // releases them.
    ASSERT_EQ(dev->GetRenderTarget(&screen), S_OK);
    ASSERT_EQ(dev->GetDepthStencilSurface(&screenDepth), S_OK);
    ASSERT_EQ(rt->GetSurfaceLevel(0, &level), S_OK);
    ASSERT_EQ(dev->SetRenderTarget(level, depth), S_OK);
    D3DVIEWPORT8 vp;
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 32u) << "the viewport follows the new target";
    EXPECT_EQ(vp.Height, 32u);
    clear(0xFFFF0000);
    // The band is off centre in both directions, so a flip shows: upside down it would fill rows
    // 24 to 31 of the texture, not 0 to 7.
    rect(0, 0, 16, 8, 0xFF00FF00);  // top-left band of the texture
    // The texture has to stop being the target before it is drawn from, since reading a texture
    // while rendering into it is undefined in OpenGL.
    ASSERT_EQ(dev->SetRenderTarget(screen, screenDepth), S_OK);
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, kWidth);
    level->Release();
    screen->Release();
    screenDepth->Release();

    clear(0xFF000000);
    dev->SetTexture(0, rt);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    rect(0, 0, 32, 32, 0xFFFFFFFF);
    // The samples lie inside the band, below it, to its right and outside the textured square.
    EXPECT_EQ(pixel(4, 4), 0xFF00FF00u);
    EXPECT_EQ(pixel(4, 12), 0xFFFF0000u);
    EXPECT_EQ(pixel(20, 4), 0xFFFF0000u);
    EXPECT_EQ(pixel(40, 40), 0xFF000000u);
    dev->SetTexture(0, nullptr);
}

TEST_F(Targets, TargetsWithoutAlphaReadBackOpaque) {
    IDirect3DSurface8 *screen = nullptr, *screenDepth = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(&screen), S_OK);
    ASSERT_EQ(dev->GetDepthStencilSurface(&screenDepth), S_OK);
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &rt), S_OK);
        IDirect3DSurface8* level = nullptr;
        ASSERT_EQ(rt->GetSurfaceLevel(0, &level), S_OK);
        // With no depth surface bound, the next clear may name only the colour target.
        ASSERT_EQ(dev->SetRenderTarget(level, nullptr), S_OK);
        // The alpha of 0 would show if it were stored and read back. These formats have no alpha,
        // so sampling must give 1 and the final pixel 0xFF in the top byte.
        ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0), S_OK);  // alpha 0
        ASSERT_EQ(dev->SetRenderTarget(screen, screenDepth), S_OK);
        level->Release();
        clear(0xFF000000);
        dev->SetTexture(0, rt);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        // Without this the alpha on screen would not have to come from the texture, and the check
        // would say nothing about it.
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        rect(0, 0, 16, 16, 0xFFFFFFFF);
        EXPECT_EQ(pixel(4, 4), 0xFFFF0000u) << format;
        dev->SetTexture(0, nullptr);
        // The member is used again for the next format, so the texture is unbound and released at
        // the end of each round.
        safeRelease(rt);
    }
    screen->Release();
    screenDepth->Release();
}

TEST_F(Targets, DepthBufferOfTheTextureTargetWorks) {
    makeTarget(32, 32);
    IDirect3DSurface8 *screen = nullptr, *level = nullptr;
    dev->GetRenderTarget(&screen);
    rt->GetSurfaceLevel(0, &level);
    ASSERT_EQ(dev->SetRenderTarget(level, depth), S_OK);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    clear(0xFF000000);
    // The nearer rectangle is drawn first. If the depth test did nothing, the white one drawn
    // after it would cover the blue.
    rect(0, 0, 32, 32, 0xFF0000FF, 0.3f);
    rect(0, 0, 32, 32, 0xFFFFFFFF, 0.6f);  // behind
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    IDirect3DSurface8* none = nullptr;
    ASSERT_EQ(dev->SetRenderTarget(screen, none), S_OK);
    // The same pointer, null as an argument above, now receives the result, so nothing needs
    // releasing when the call finds no surface.
    EXPECT_EQ(dev->GetDepthStencilSurface(&none), D3DERR_NOTFOUND) << "a null depth surface means none";
    level->Release();
    screen->Release();
    dev->SetTexture(0, rt);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "no depth bound";
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), S_OK);
    rect(0, 0, 32, 32, 0xFFFFFFFF);
    // Only the colour is compared, because this test does not choose where the alpha comes from.
    EXPECT_EQ(pixel(10, 10) & 0xFFFFFF, 0x0000FFu);
    dev->SetTexture(0, nullptr);
}

TEST_F(Targets, BindingsHoldReferencesAndRefuseWhatCannotBeATarget) {
    makeTarget(32, 16);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &level), S_OK);
    // The depth surface is 16x16 and the target 32x32. A refused call must also leave the current
    // target bound.
    EXPECT_EQ(dev->SetRenderTarget(level, depth), D3DERR_INVALIDCALL) << "depth smaller than the target";
    IDirect3DTexture8* managed = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), S_OK);
    IDirect3DSurface8* managedLevel = nullptr;
    managed->GetSurfaceLevel(0, &managedLevel);
    EXPECT_EQ(dev->SetRenderTarget(managedLevel, nullptr), D3DERR_INVALIDCALL) << "not a render target";
    // A depth surface cannot be the colour target, even though it has the same interface.
    EXPECT_EQ(dev->SetRenderTarget(depth, nullptr), D3DERR_INVALIDCALL);
    managedLevel->Release();
    managed->Release();

    // The device keeps the target alive after the caller lets go of it.
    ASSERT_EQ(dev->SetRenderTarget(level, nullptr), S_OK);
    level->Release();
    // AddRef followed by Release leaves the count unchanged and returns it, which is the way to
    // read it here.
    rt->AddRef();
    EXPECT_EQ(rt->Release(), 2u) << "caller's reference plus the device's binding";
    IDirect3DSurface8* back = nullptr;
    // The back buffer stays the screen's even while a texture is the target, so its width is
    // kWidth and not 32.
    dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC d;
    back->GetDesc(&d);
    EXPECT_EQ(d.Width, kWidth);
    EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
    dev->SetRenderTarget(back, nullptr);
    back->Release();
    rt->AddRef();
    // Binding the back buffer made the device drop the texture, so of the two references only the
    // caller's is left.
    EXPECT_EQ(rt->Release(), 1u);
}
