// The OpenGL backend's Direct3D object: adapters and modes from the video driver, the format
// checks the enumeration relies on, device creation.
#include "tests/gl/gl_fixture.h"

namespace {

// Tests the IDirect3D8 object without a device. The desktop mode read in SetUp gives the tests a
// display format that the adapter is really using, so none of them has to assume one.
class Direct3DObject : public ::testing::Test {
protected:
    void SetUp() override {
        d3d = createGLDirect3D8();
        ASSERT_NE(d3d, nullptr);
        ASSERT_GE(d3d->GetAdapterCount(), 1u);
        ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), S_OK);
    }
    // GoogleTest calls TearDown even after a fatal failure in SetUp, so d3d may still be null
    // here.
    void TearDown() override { safeRelease(d3d); }
    IDirect3D8* d3d = nullptr;
    D3DDISPLAYMODE desktop{};
};

}  // namespace

TEST_F(Direct3DObject, AdapterHasAtLeastTheDesktopMode) {
    const UINT n = d3d->GetAdapterModeCount(0);
    ASSERT_GE(n, 1u);
    bool found = false;
    for (UINT i = 0; i < n; ++i) {
        D3DDISPLAYMODE m{};
        ASSERT_EQ(d3d->EnumAdapterModes(0, i, &m), S_OK);
        // A mode counts as the desktop's when size and format agree. The refresh rate is left out
        // of the comparison.
        found = found || (m.Width == desktop.Width && m.Height == desktop.Height && m.Format == desktop.Format);
    }
    EXPECT_TRUE(found);
    D3DDISPLAYMODE m{};
    // Valid modes are 0 to n - 1, so n is the first index past the end. The next check does the
    // same with the adapter count.
    EXPECT_EQ(d3d->EnumAdapterModes(0, n, &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(d3d->GetAdapterCount(), &m), D3DERR_INVALIDCALL);
    D3DADAPTER_IDENTIFIER8 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), S_OK);
    EXPECT_GT(std::strlen(id.Description), 0u);
}

TEST_F(Direct3DObject, OnlyTheHardwareDeviceIsOffered) {
    D3DCAPS8 caps{};
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
    EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
    // An unsupported device type gives D3DERR_NOTAVAILABLE, which differs from the
    // D3DERR_INVALIDCALL given for a bad adapter or mode index.
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, desktop.Format, desktop.Format, TRUE), D3DERR_NOTAVAILABLE);
}

TEST_F(Direct3DObject, FormatChecksAcceptWhatTheDeviceDraws) {
    const D3DFORMAT f = desktop.Format;
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, f, f, TRUE), S_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, f, f, FALSE), S_OK);
    // The last argument asks for full screen, where the format has to be one the display can be
    // set to.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4, FALSE), D3DERR_NOTAVAILABLE);
    for (D3DFORMAT z : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32}) {
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, f, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, z), S_OK) << z;
        // A depth format must pass both questions: whether it exists as a depth surface, and
        // whether it goes with this colour format. The format is streamed into the message because
        // a failure in the loop would not name it otherwise.
        EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, f, f, z), S_OK) << z;
    }
    for (D3DFORMAT z : {D3DFMT_D15S1, D3DFMT_D24X4S4})
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, f, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, z),
                  D3DERR_NOTAVAILABLE)
            << z;
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, f, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
              S_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, f, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4),
              D3DERR_NOTAVAILABLE);
}

// Each refused case spoils one thing in parameters that are otherwise good, and p is reloaded from
// owner.params between the cases so that an earlier change cannot cause a later refusal.
TEST_F(Direct3DObject, DeviceCreationChecksItsArguments) {
    DeviceOwner owner;
    ASSERT_TRUE(owner.open(&createGLDirect3D8, 32, 32));
    D3DPRESENT_PARAMETERS p = owner.params;
    IDirect3DDevice8* device = nullptr;
    constexpr DWORD hw = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    // The focus window is null, but p.hDeviceWindow still names one. Once that is cleared too, the
    // device has no window and creation must fail.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, hw, &p, &device), S_OK) << "the device window is enough";
    safeRelease(device);
    p.hDeviceWindow = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, hw, &p, &device), D3DERR_INVALIDCALL) << "no window";
    p = owner.params;
    p.MultiSampleType = D3DMULTISAMPLE_TYPE(2);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, owner.window, hw, &p, &device), D3DERR_INVALIDCALL);
    p = owner.params;
    // D15S1 is also refused by CheckDeviceFormat above, so the check and the creation agree.
    p.AutoDepthStencilFormat = D3DFMT_D15S1;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, owner.window, hw, &p, &device), D3DERR_INVALIDCALL);
    p = owner.params;
    p.Windowed = FALSE;
    p.BackBufferWidth = 333;  // no such display mode
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, owner.window, hw, &p, &device), D3DERR_INVALIDCALL);
    p = owner.params;
    // Zero sizes and an unknown format ask CreateDevice to choose, and it writes its choice back
    // into p. The owner's window has a 32x32 client area, hence the 32 expected below.
    p.BackBufferWidth = p.BackBufferHeight = 0;
    p.BackBufferFormat = D3DFMT_UNKNOWN;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, owner.window, hw, &p, &device), S_OK);
    EXPECT_EQ(p.BackBufferWidth, 32u) << "windowed defaults: the client size";
    EXPECT_EQ(p.BackBufferFormat, desktop.Format);
    safeRelease(device);
    // p now holds the filled-in values that have just worked, so the device type here and the
    // adapter number below are the only things left to refuse.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, owner.window, hw, &p, &device), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CreateDevice(7, D3DDEVTYPE_HAL, owner.window, hw, &p, &device), D3DERR_INVALIDCALL);
}
