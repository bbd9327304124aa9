// The device's life: reset rules, a lost context and the way back, the queries the framework
// reads, and bad input refused without harm.
#include "tests/gl/gl_fixture.h"

using DeviceLife = GLTest;

// Default-pool objects block Reset for as long as one of them lives. The first refusal comes with
// a render target and a dynamic buffer alive, the second with the buffer alone, so releasing some
// of them is not enough.
TEST_F(DeviceLife, ResetIsRefusedWhileDefaultPoolObjectsLive) {
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), S_OK);
    IDirect3DVertexBuffer8* dynamic = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(280, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &dynamic), S_OK);
    // Reset takes a pointer to non-const parameters, so the test hands over a copy and keeps
    // owner.params as it was.
    D3DPRESENT_PARAMETERS p = owner.params;
    EXPECT_EQ(dev->Reset(&p), D3DERR_INVALIDCALL);
    target->Release();
    EXPECT_EQ(dev->Reset(&p), D3DERR_INVALIDCALL);
    dynamic->Release();
    // TRUE is the platform's default for lighting, so the state has to be FALSE before the reset.
    // Otherwise the check below could not tell a restored default from a state that was left
    // alone.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(dev->Reset(&p), S_OK);
    DWORD lighting = 0;
    dev->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, TRUE) << "a reset device starts from the default states";
}

// A managed texture gets one known texel, the context is lost, and after Reset the same texture
// object is drawn without being filled again. The colour can then come only from what the texture
// kept outside the context.
TEST_F(DeviceLife, LostContextIsReportedAndResetBringsManagedTexturesBack) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), S_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), S_OK);
    *static_cast<DWORD*>(lr.pBits) = 0xFF3060C0;
    t->UnlockRect(0);
    EXPECT_EQ(dev->TestCooperativeLevel(), S_OK);

    ASSERT_TRUE(glDeviceSimulateContextLoss(dev));
    // The two calls report the same loss differently: TestCooperativeLevel says that a Reset is
    // now possible, while Present just says that the device is lost.
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // BeginScene still succeeds on the lost device, so the draw's failure below is due to the loss
    // and not to a missing scene.
    ASSERT_EQ(dev->BeginScene(), S_OK);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, &lr, 32), D3DERR_DEVICELOST) << "nothing is drawn";
    dev->EndScene();

    D3DPRESENT_PARAMETERS p = owner.params;
    ASSERT_EQ(dev->Reset(&p), S_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), S_OK);
    // Reset put the default states back, lighting included, so the fixture's states must be set
    // again before a pre-transformed rectangle shows its plain colour.
    plainStates();
    dev->SetTexture(0, t);
    // plainStates() selects argument 1 as the stage's colour. Pointing that argument at the
    // texture makes the texel show instead of the rectangle's white diffuse.
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    clear(0);
    rect(0, 0, 8, 8, 0xFFFFFFFF);
    // The mask drops alpha, which still comes from the diffuse colour. The texture is 1x1, so the
    // pixel's place within the rectangle does not matter.
    EXPECT_EQ(pixel(4, 4) & 0xFFFFFF, 0x3060C0u) << "rebuilt from the texture's CPU copy";
    dev->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(DeviceLife, QueriesTheFrameworkReads) {
    D3DCAPS8 caps{};
    ASSERT_EQ(dev->GetDeviceCaps(&caps), S_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
    EXPECT_GE(caps.MaxTextureWidth, 1024u);
    D3DDEVICE_CREATION_PARAMETERS cp{};
    ASSERT_EQ(dev->GetCreationParameters(&cp), S_OK);
    // These four values must come back as DeviceOwner::open() passed them to CreateDevice.
    EXPECT_EQ(cp.AdapterOrdinal, 0u);
    EXPECT_EQ(cp.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(cp.hFocusWindow, owner.window);
    EXPECT_EQ(cp.BehaviorFlags, DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING));
    D3DDISPLAYMODE mode{}, adapterMode{};
    ASSERT_EQ(dev->GetDisplayMode(&mode), S_OK);
    owner.d3d->GetAdapterDisplayMode(0, &adapterMode);
    EXPECT_EQ(mode.Width, adapterMode.Width) << "windowed: the desktop's mode";
    EXPECT_EQ(mode.Format, adapterMode.Format);
    IDirect3D8* d3d = nullptr;
    ASSERT_EQ(dev->GetDirect3D(&d3d), S_OK);
    EXPECT_EQ(d3d, owner.d3d);
    // GetDirect3D hands out a counted reference. Without this Release the object would outlive
    // owner.close().
    d3d->Release();
    D3DVIEWPORT8 vp{};
    dev->GetViewport(&vp);
    // No viewport was ever set, so this is the default one, which covers the whole 64x64 back
    // buffer.
    EXPECT_EQ(vp.Width, kWidth);
    EXPECT_EQ(vp.Height, kHeight);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
}

TEST_F(DeviceLife, RenderTargetTexturesCannotBeLocked) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), S_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
    // The texture was created with one level, so level 1 does not exist. Both LockRect and
    // GetSurfaceLevel must refuse the index.
    EXPECT_EQ(t->LockRect(1, &lr, nullptr, 0), D3DERR_INVALIDCALL);
    IDirect3DSurface8* s = nullptr;
    EXPECT_EQ(t->GetSurfaceLevel(1, &s), D3DERR_INVALIDCALL);
    t->Release();
}

// The test keeps a texture, a buffer, the back buffer and a depth surface past the end of their
// device. They must still answer calls, and the last Release must still bring their counts to
// zero.
TEST_F(DeviceLife, ResourcesOutliveTheirDeviceSafely) {
    IDirect3DTexture8* t = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), S_OK);
    ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb), S_OK);
    IDirect3DSurface8 *back = nullptr, *depth = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    ASSERT_EQ(dev->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), S_OK);
    // The fixture's dev is a plain copy of the pointer and is not cleared here, so nothing below
    // may use it. TearDown and the owner's destructor call close() again, which is why close()
    // must bear repeated calls.
    owner.close();  // device gone first
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), S_OK);
    EXPECT_EQ(t->UnlockRect(0), S_OK);
    IDirect3DDevice8* d = nullptr;
    // With the device gone, GetDevice has to fail rather than hand out a pointer to a dead object.
    EXPECT_EQ(t->GetDevice(&d), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(back->GetDevice(&d), D3DERR_INVALIDCALL);
    EXPECT_EQ(back->Release(), 0u);
    EXPECT_EQ(depth->Release(), 0u);
}

// Two devices live side by side, and objects made by one are offered to the other. Texture, vertex
// stream and render target must all be turned down with an error.
TEST_F(DeviceLife, AnotherDevicesObjectsAreRefused) {
    DeviceOwner other;
    ASSERT_TRUE(other.open(&createGLDirect3D8, 16, 16));
    IDirect3DTexture8* t = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(other.device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), S_OK);
    ASSERT_EQ(other.device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb), S_OK);
    ASSERT_EQ(other.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    EXPECT_EQ(dev->SetTexture(0, t), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetStreamSource(0, vb, 32), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetRenderTarget(back, nullptr), D3DERR_INVALIDCALL);
    // The objects are released while their own device still exists; other's destructor closes it
    // at the end of the scope.
    back->Release();
    vb->Release();
    t->Release();
}

// Unlike a lost context, which reports D3DERR_DEVICENOTRESET and can be reset, a destroyed window
// leaves nothing to reset onto. TestCooperativeLevel therefore stays at D3DERR_DEVICELOST, and
// Reset fails with the same code.
TEST_F(DeviceLife, AGoneWindowIsALostDevice) {
    ASSERT_TRUE(DestroyWindow(owner.window));
    // Clearing the handle keeps close() from destroying the window a second time.
    owner.window = nullptr;
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = owner.params;
    EXPECT_EQ(dev->Reset(&p), D3DERR_DEVICELOST);
}

TEST_F(DeviceLife, ResizedWindowKeepsTheBackBufferSize) {
    // 300x200 is the outer size with the frame, so the client area no longer matches the 64x64
    // back buffer.
    ASSERT_TRUE(SetWindowPos(owner.window, HWND_NOTOPMOST, 0, 0, 300, 200, 0));
    clear(0xFF00FF00);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), S_OK) << "presented stretched";
    IDirect3DSurface8* back = nullptr;
    dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC d{};
    back->GetDesc(&d);
    back->Release();
    EXPECT_EQ(d.Width, kWidth);
    EXPECT_EQ(d.Height, kHeight);
    // The bottom right pixel (63, 63) is read after Present, so the check also needs the back
    // buffer to keep its contents through it.
    EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), 0xFF00FF00u);
}

TEST_F(DeviceLife, ResetSwitchesToFullScreenAtADisplayModeAndBack) {
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(owner.d3d->EnumAdapterModes(0, 0, &mode), S_OK);
    // A full-screen back buffer has to match a listed display mode, so size and format are copied
    // from mode 0. Changing a copy leaves owner.params windowed for the way back.
    D3DPRESENT_PARAMETERS full = owner.params;
    full.Windowed = FALSE;
    full.BackBufferWidth = mode.Width;
    full.BackBufferHeight = mode.Height;
    full.BackBufferFormat = mode.Format;
    ASSERT_EQ(dev->Reset(&full), S_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), S_OK);
    D3DDISPLAYMODE now{};
    dev->GetDisplayMode(&now);
    EXPECT_EQ(now.Width, mode.Width);
    IDirect3DSurface8* back = nullptr;
    dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC d{};
    back->GetDesc(&d);
    back->Release();
    EXPECT_EQ(d.Width, mode.Width);
    EXPECT_EQ(d.Height, mode.Height);
    // The fixture's pixel() reads a 64x64 buffer, so this test reads into one of the mode's size:
    // at 640x480 that would be 307200 pixels. The last of them is the bottom right corner, which
    // shows that the clear and the read reach the full size.
    std::vector<DWORD> px(size_t(mode.Width) * mode.Height);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233, 1.0f, 0), S_OK);
    ASSERT_EQ(dev->ReadBackBuffer(px.data(), mode.Width, mode.Height), S_OK);
    EXPECT_EQ(px[px.size() - 1], 0xFF112233u);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), S_OK);

    D3DPRESENT_PARAMETERS windowed = owner.params;
    ASSERT_EQ(dev->Reset(&windowed), S_OK);
    dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    back->GetDesc(&d);
    back->Release();
    EXPECT_EQ(d.Width, kWidth);
    EXPECT_EQ(dev->TestCooperativeLevel(), S_OK);
}
