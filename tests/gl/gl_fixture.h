#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d/d3d8.h"
#include "platform/d3d/gl/gl_d3d.h"
#include "platform/d3d/null/null_d3d.h"
#include "platform/win/win.h"

// A window and a device on it, both released by the fixture. The back buffer is A8R8G8B8 with
// a D24S8 depth buffer so that destination alpha and depth can be tested.
struct DeviceOwner {
    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    D3DPRESENT_PARAMETERS params{};

    bool open(IDirect3D8* (*factory)(), UINT width, UINT height);
    void close();
    ~DeviceOwner() { close(); }
};

class GLTest : public ::testing::Test {
protected:
    static constexpr UINT kWidth = 64, kHeight = 64;
    DeviceOwner owner;
    IDirect3DDevice8* dev = nullptr;

    void SetUp() override;
    void TearDown() override { owner.close(); }

    void clear(D3DCOLOR colour, float z = 1.0f);
    std::vector<DWORD> read();
    DWORD pixel(int x, int y);
    // A pre-transformed rectangle of format 0x1C4 covering pixels [x0, x1) x [y0, y1) under
    // the platform's pixel-centre convention, in one colour, with texture coordinates 0..1.
    void rect(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z = 0.5f, D3DCOLOR specular = 0);
    // Sets the stage states that make a pre-transformed draw show its diffuse colour as is.
    void plainStates();
};

// Vertex of format 0x1C4.
struct TLVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};
// Vertex of format 0x112.
struct LitVertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kFvfTL = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
constexpr DWORD kFvfLit = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

inline DWORD floatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}
inline int channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

// Each channel of `actual` within `tolerance` of the colour given as 0..1 values.
::testing::AssertionResult colourNear(DWORD actual, float r, float g, float b, float a, int tolerance = 2);
::testing::AssertionResult colourNear(DWORD actual, DWORD expected, int tolerance = 2);
D3DMATRIX identity();
D3DMATRIX perspective(float fovY, float aspect, float zn, float zf);
