// What the surfaces of every backend keep alike: their description, which GetDesc gives and
// a reset re-sizes.
#pragma once
#include "platform/d3d/d3d8.h"
#include "platform/d3d/device_formats.h"

namespace d3d {

class SurfaceCore : public IDirect3DSurface8 {
public:
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = desc_;
        return S_OK;
    }
    const D3DSURFACE_DESC& desc() const { return desc_; }

protected:
    SurfaceCore() = default;
    ~SurfaceCore() override = default;
    // A device-owned surface takes the new size and format of a reset.
    void reshape(UINT width, UINT height, D3DFORMAT format) {
        desc_.Width = width;
        desc_.Height = height;
        desc_.Format = format;
        desc_.Size = width * height * bytesPerPixel(format);
    }

    D3DSURFACE_DESC desc_{};
};

}  // namespace d3d
