// Small builders of null-backend adapters for the enumeration and framework tests.
#pragma once
#include <vector>

#include "platform/d3d/null/null_d3d.h"

inline D3DDISPLAYMODE mode(UINT w, UINT h, D3DFORMAT f, UINT refresh = 60) {
    return {w, h, refresh, f};
}

// One adapter with a HAL device that can draw in a window at an X8R8G8B8 desktop.
inline NullAdapterConfig plainAdapter(std::vector<D3DDISPLAYMODE> modes) {
    NullAdapterConfig a;
    a.modes = std::move(modes);
    return a;
}

// A Direct3D object over `adapters`, released at the end of the scope.
class NullD3D {
public:
    explicit NullD3D(std::vector<NullAdapterConfig> adapters)
        : d3d_(createNullDirect3D8With(std::move(adapters))) {}
    ~NullD3D() { safeRelease(d3d_); }
    NullD3D(const NullD3D&) = delete;
    NullD3D& operator=(const NullD3D&) = delete;
    IDirect3D8* get() const { return d3d_; }

private:
    IDirect3D8* d3d_;
};
