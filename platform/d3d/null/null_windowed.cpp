/*
 * Creates a windowed device on the default adapter, with no focus window and software vertex
 * processing.
 */
#include "platform/d3d/null/null_d3d.h"

IDirect3DDevice8* createNullWindowedDevice(IDirect3D8* d3d, UINT width, UINT height,
                                           D3DFORMAT depthFormat) {
    D3DPRESENT_PARAMETERS p = windowedPresentParameters(width, height, D3DFMT_X8R8G8B8,
                                                        depthFormat);
    IDirect3DDevice8* device = nullptr;
    // Testing d3d first keeps a null object from being called; either failure gives null.
    if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device)))
        return nullptr;
    return device;
}
