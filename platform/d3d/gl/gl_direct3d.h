// The OpenGL backend's IDirect3D8: adapters are SDL's displays, their modes SDL's display
// modes (the desktop mode stands in where a driver lists none), and one device type, the
// hardware device.
#pragma once
#include <vector>

#include "platform/d3d/gl/gl_object.h"

namespace glb {

class Direct3D final : public RefCounted<IDirect3D8> {
public:
    Direct3D();

    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;

    // The capabilities of the hardware device; `maxTexture` from the GL context once one exists.
    static D3DCAPS8 deviceCaps(UINT adapter, DWORD maxTexture);
    bool validAdapter(UINT adapter) const { return adapter < GetAdapterCountConst(); }

private:
    UINT GetAdapterCountConst() const;
    std::vector<D3DDISPLAYMODE> modes(UINT adapter) const;
    bool displayFormatOf(UINT adapter, D3DFORMAT f) const;
};

}  // namespace glb
