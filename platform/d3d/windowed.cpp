/*
 * Fills the present parameters for a windowed device with one back buffer, leaving the other
 * fields zero.
 */
#include "platform/d3d/d3d8.h"

D3DPRESENT_PARAMETERS windowedPresentParameters(UINT width, UINT height,
                                                D3DFORMAT backBufferFormat,
                                                D3DFORMAT depthFormat, HWND window) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = backBufferFormat;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    // D3DFMT_UNKNOWN as the depth format means no automatic depth buffer.
    p.EnableAutoDepthStencil = depthFormat != D3DFMT_UNKNOWN;
    p.AutoDepthStencilFormat = depthFormat;
    return p;
}
