/*
 * Opens a window with an OpenGL-backed Direct3D 8 device on it and gives the tests small tools to
 * draw, read back and compare colours. SetUp opens the owner, keeps a plain pointer to its device
 * in dev and sets simple states; a test then clears, draws with rect() and reads pixels from the
 * back buffer. TearDown closes it all. The free functions at the end need no device.
 */
#include "tests/gl/gl_fixture.h"

#include <cmath>
#include <cstdio>

namespace {

LRESULT windowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// The class is registered once per process, since a second RegisterClassA with the same name
// fails. The static keeps the first result for later calls.
bool registerClass() {
    static bool done = [] {
        WNDCLASSA cls{0, &windowProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, "D3D Window"};
        return RegisterClassA(&cls) != 0;
    }();
    return done;
}

}  // namespace

bool DeviceOwner::open(IDirect3D8* (*factory)(), UINT width, UINT height) {
    if (!registerClass()) return false;
    constexpr DWORD style = 0x90CE0000;
    RECT r{0, 0, LONG(width), LONG(height)};
    // Grows the rectangle by the frame so that the client area, not the window, gets the requested
    // size. The window must be created with the same style for the sum to hold.
    AdjustWindowRect(&r, style, FALSE);
    window = CreateWindowExA(0, "D3D Window", "test", style, CW_USEDEFAULT, 0, r.right - r.left, r.bottom - r.top,
                             nullptr, nullptr, nullptr, nullptr);
    if (!window) return false;
    d3d = factory();
    if (!d3d) return false;
    params = windowedPresentParameters(width, height, D3DFMT_A8R8G8B8, D3DFMT_D24S8, window);
    HRESULT hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device);
    // The caller gets just a bool, so the error code is printed here or lost.
    if (FAILED(hr)) std::fprintf(stderr, "CreateDevice: 0x%08x\n", unsigned(hr));
    return SUCCEEDED(hr);
}

// The device goes before the object that made it, and both go before the window they draw in. This
// also cleans up after an open() that failed half way.
void DeviceOwner::close() {
    safeRelease(device);
    safeRelease(d3d);
    if (window) DestroyWindow(window);
    window = nullptr;
}

void GLTest::SetUp() {
    ASSERT_TRUE(owner.open(&createGLDirect3D8, kWidth, kHeight));
    dev = owner.device;
    plainStates();
}

void GLTest::plainStates() {
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    dev->SetVertexShader(kFvfTL);
}

void GLTest::clear(D3DCOLOR colour, float z) {
    // The stencil part of the depth buffer is not cleared. ASSERT_EQ returns from this helper
    // alone; the calling test runs on.
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, z, 0), S_OK);
}

std::vector<DWORD> GLTest::read() {
    std::vector<DWORD> px(size_t(kWidth) * kHeight);
    EXPECT_EQ(dev->ReadBackBuffer(px.data(), kWidth, kHeight), S_OK);
    return px;
}

// Rows are stored one after another, so (32, 32) is element 32 * 64 + 32 = 2080. Each call reads
// the whole buffer back; x and y must lie within 0 to 63.
DWORD GLTest::pixel(int x, int y) { return read()[size_t(y) * kWidth + size_t(x)]; }

void GLTest::rect(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z, D3DCOLOR specular) {
    // Pixel centres lie on whole coordinates, so the edges move by half a pixel: 0 to 8 becomes
    // -0.5 to 7.5 and covers the centres 0 to 7.
    const TLVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1.0f, colour, specular, 0.0f, 0.0f},
                           {x1 - 0.5f, y0 - 0.5f, z, 1.0f, colour, specular, 1.0f, 0.0f},
                           {x0 - 0.5f, y1 - 0.5f, z, 1.0f, colour, specular, 0.0f, 1.0f},
                           {x1 - 0.5f, y1 - 0.5f, z, 1.0f, colour, specular, 1.0f, 1.0f}};
    // Inside a scene the caller has begun, BeginScene fails, and the scene is then left open for
    // the caller to end.
    bool began = SUCCEEDED(dev->BeginScene());
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)), S_OK);
    if (began) dev->EndScene();
}

::testing::AssertionResult colourNear(DWORD actual, float r, float g, float b, float a, int tolerance) {
    // Clamps before rounding, so a sum of lights above 1 expects 255, as the device saturates.
    auto byte = [](float f) { return int(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255.0f)); };
    const DWORD expected = DWORD(byte(a)) << 24 | DWORD(byte(r)) << 16 | DWORD(byte(g)) << 8 | DWORD(byte(b));
    return colourNear(actual, expected, tolerance);
}

::testing::AssertionResult colourNear(DWORD actual, DWORD expected, int tolerance) {
    for (int shift : {0, 8, 16, 24})
        if (std::abs(channel(actual, shift) - channel(expected, shift)) > tolerance)
        {
            char text[64];
            std::snprintf(text, sizeof text, "got 0x%08X, expected 0x%08X", unsigned(actual), unsigned(expected));
            return ::testing::AssertionFailure() << text;
        }
    return ::testing::AssertionSuccess();
}

D3DMATRIX identity() {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// Left-handed perspective as the platform's helper builds it.
D3DMATRIX perspective(float fovY, float aspect, float zn, float zf) {
    // With a 90-degree view and aspect 1 both scales are 1. For planes 1 and 100, depth 1 maps to
    // 0 and depth 100 to 1 after the division by w, which equals the view depth.
    const float ys = 1.0f / std::tan(fovY / 2.0f), xs = ys / aspect;
    D3DMATRIX m{};
    m.m[0][0] = xs;
    m.m[1][1] = ys;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}
