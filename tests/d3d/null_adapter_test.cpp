// The null Direct3D object: adapters, modes, capabilities and format checks, from the default
// adapter and from configurations that enumeration tests need.
#include <gtest/gtest.h>

#include "platform/d3d/null/null_d3d.h"

namespace {

// Takes over the one reference that comes with the pointer and gives it up in the destructor, so a
// test that a failed ASSERT ends early still releases the object. Keep it to one handle for each
// pointer: a copy would release the same reference again.
struct D3DHandle {
    IDirect3D8* d3d;
    explicit D3DHandle(IDirect3D8* d) : d3d(d) {}
    ~D3DHandle() { safeRelease(d3d); }
    IDirect3D8* operator->() const { return d3d; }
};

// Starts from a zeroed struct, so every field not named here stays zero or null. A D24X8 depth
// buffer is requested in each case; a test whose adapter lists other depth formats has to
// overwrite AutoDepthStencilFormat afterwards.
D3DPRESENT_PARAMETERS presentParams(UINT w, UINT h, D3DFORMAT format, BOOL windowed) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = w;
    p.BackBufferHeight = h;
    p.BackBufferFormat = format;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = windowed;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24X8;
    return p;
}

}  // namespace

TEST(NullDirect3D, DefaultAdapterReportsModesCapsAndFormats) {
    // The factory has to be in place before the Direct3DCreate8 calls below, which are expected to
    // hand out the null object.
    setDirect3DFactory(createNullDirect3D8);
    EXPECT_EQ(Direct3DCreate8(219), nullptr);
    D3DHandle d3d(Direct3DCreate8(D3D_SDK_VERSION));
    // An ASSERT rather than an EXPECT, because the handle's arrow operator passes the pointer on
    // unchecked.
    ASSERT_NE(d3d.d3d, nullptr);
    ASSERT_EQ(d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER8 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), S_OK);
    EXPECT_STREQ(id.Description, "Null device");
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), S_OK);
    EXPECT_EQ(desktop.Width, 1024u);
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
    ASSERT_EQ(d3d->GetAdapterModeCount(0), 6u);
    D3DDISPLAYMODE mode{};
    // The order of the mode list matters as well as its length: index 4 has to be the 800-wide
    // 16-bit mode at 60 Hz.
    ASSERT_EQ(d3d->EnumAdapterModes(0, 4, &mode), S_OK);
    EXPECT_EQ(mode.Width, 800u);
    EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(mode.RefreshRate, 60u);
    // Six modes have indices 0 to 5, so 6 is the first one past the end. In the next line the mode
    // index is valid and the adapter index is one past the only adapter.
    EXPECT_EQ(d3d->EnumAdapterModes(0, 6, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->EnumAdapterModes(1, 0, &mode), D3DERR_INVALIDCALL);

    D3DCAPS8 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
    EXPECT_EQ(caps.MaxTextureWidth, 2048u);
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);

    struct Check {
        const char* name;
        HRESULT hr;
        HRESULT expected;
    };
    // The queries run while the array is being filled, and the loop below only compares stored
    // results, so one failing row does not hide the rest. The 16-bit rows differ only in the
    // windowed flag: full screen may switch the display to R5G6B5, while a window has to live with
    // the X8R8G8B8 desktop.
    const Check checks[] = {
        {"32-bit full screen", d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), S_OK},
        {"16-bit full screen", d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), S_OK},
        {"16-bit windowed on a 32-bit desktop", d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE), D3DERR_NOTAVAILABLE},
        {"unlisted display format", d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, FALSE), D3DERR_NOTAVAILABLE},
        {"reference device", d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3DERR_NOTAVAILABLE},
        {"D24S8 depth", d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8), S_OK},
        {"D15S1 depth", d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1), D3DERR_NOTAVAILABLE},
        {"render-target texture", d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8), S_OK},
        {"depth match", d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_D32), S_OK},
        {"depth match, D24X4S4", d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24X4S4), D3DERR_NOTAVAILABLE},
    };
    for (const auto& c : checks) EXPECT_EQ(c.hr, c.expected) << c.name;
    setDirect3DFactory(nullptr);
}

TEST(NullDirect3D, ConfiguredAdaptersReplaceTheDefault) {
    NullAdapterConfig noWindow;
    noWindow.description = "No window";
    // Each row gives a device type, its DevCaps and its Caps2. HAL lacks the windowed bit and REF
    // has no DevCaps at all, which the capability checks below read back as zeros.
    noWindow.deviceTypes = {{D3DDEVTYPE_HAL, D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0},
                            {D3DDEVTYPE_REF, 0, D3DCAPS2_CANRENDERWINDOWED}};
    noWindow.modes = {{320, 200, 70, D3DFMT_R5G6B5}, {1280, 1024, 75, D3DFMT_X8R8G8B8}};
    noWindow.depthFormats = {D3DFMT_D16};
    NullAdapterConfig second;
    second.description = "Second";
    setNullAdapters({noWindow, second});
    D3DHandle d3d(createNullDirect3D8());
    // The object must keep the adapters it was created with, since the checks below still expect
    // two. Resetting here, ahead of every ASSERT, means an early return cannot leave this
    // configuration to later tests.
    resetNullAdapters();
    ASSERT_EQ(d3d->GetAdapterCount(), 2u);
    D3DADAPTER_IDENTIFIER8 id{};
    d3d->GetAdapterIdentifier(1, 0, &id);
    EXPECT_STREQ(id.Description, "Second");
    EXPECT_EQ(d3d->GetAdapterModeCount(0), 2u);
    D3DCAPS8 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), S_OK);
    EXPECT_EQ(caps.DevCaps, 0u);
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
    EXPECT_EQ(caps.Caps2, 0u);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                     D3DRTYPE_SURFACE, D3DFMT_D24X8),
              D3DERR_NOTAVAILABLE);

    // Device creation honours the configuration: no windowed HAL, only listed modes.
    IDirect3DDevice8* device = nullptr;
    auto windowed = presentParams(640, 480, D3DFMT_X8R8G8B8, TRUE);
    // D16 is the one depth format this adapter lists. Without this change the D24X8 from
    // presentParams would be a second reason to refuse, and the check could no longer be put down
    // to windowed mode.
    windowed.AutoDepthStencilFormat = D3DFMT_D16;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &windowed, &device),
              D3DERR_NOTAVAILABLE);
    // This matches the adapter's second mode, 1280 x 1024 in X8R8G8B8, so the HAL device that was
    // refused in a window is accepted full screen.
    auto full = presentParams(1280, 1024, D3DFMT_X8R8G8B8, FALSE);
    full.AutoDepthStencilFormat = D3DFMT_D16;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &full, &device),
              S_OK);
    D3DDISPLAYMODE mode{};
    device->GetDisplayMode(&mode);
    EXPECT_EQ(mode.Width, 1280u);
    device->Release();
}

TEST(NullDirect3D, CreateDeviceRejectsBadRequests) {
    D3DHandle d3d(createNullDirect3D8());
    struct Case {
        const char* name;
        D3DPRESENT_PARAMETERS params;
        DWORD behavior;
        HRESULT expected;
    };
    const DWORD hw = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    auto badDepth = presentParams(640, 480, D3DFMT_X8R8G8B8, TRUE);
    badDepth.AutoDepthStencilFormat = D3DFMT_D15S1;
    // Rows differ from an accepted request in one respect where they can: badDepth is the first
    // row with another depth format, and the pure device flag passes with hardware vertex
    // processing but fails with software.
    const Case cases[] = {
        {"windowed, desktop format", presentParams(640, 480, D3DFMT_X8R8G8B8, TRUE), hw, S_OK},
        {"pure hardware", presentParams(640, 480, D3DFMT_X8R8G8B8, TRUE), hw | D3DCREATE_PUREDEVICE, S_OK},
        {"pure software", presentParams(640, 480, D3DFMT_X8R8G8B8, TRUE), D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, D3DERR_INVALIDCALL},
        {"no vertex processing", presentParams(640, 480, D3DFMT_X8R8G8B8, TRUE), 0, D3DERR_INVALIDCALL},
        {"windowed, other format", presentParams(640, 480, D3DFMT_R5G6B5, TRUE), hw, D3DERR_INVALIDCALL},
        {"full screen, listed mode", presentParams(800, 600, D3DFMT_R5G6B5, FALSE), hw, S_OK},
        {"full screen, unlisted mode", presentParams(1600, 1200, D3DFMT_X8R8G8B8, FALSE), hw, D3DERR_INVALIDCALL},
        {"unsupported depth", badDepth, hw, D3DERR_INVALIDCALL},
    };
    // Each case is copied because CreateDevice takes a pointer to non-const parameters and the
    // table is const.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DDevice8* device = nullptr;
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, c.behavior, &c.params, &device),
                  c.expected);
        // The pointer starts as null in every round, so this demands a device on success and none
        // on failure. Releasing it below lets the next case start without an earlier device.
        EXPECT_EQ(device != nullptr, SUCCEEDED(c.expected));
        safeRelease(device);
    }
}
