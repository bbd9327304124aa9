#include "platform/d3d/null/null_d3d.h"

D3DPRESENT_PARAMETERS nullWindowedParams(UINT width, UINT height, D3DFORMAT depthFormat) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = depthFormat;
    return p;
}

IDirect3DDevice8* createNullWindowedDevice(IDirect3D8* d3d, UINT width, UINT height,
                                           D3DFORMAT depthFormat) {
    D3DPRESENT_PARAMETERS p = nullWindowedParams(width, height, depthFormat);
    IDirect3DDevice8* device = nullptr;
    if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device)))
        return nullptr;
    return device;
}
