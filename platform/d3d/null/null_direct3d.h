// The null Direct3D object: adapters, modes and formats from a list of NullAdapterConfig.
#pragma once
#include <vector>

#include "platform/d3d/null/null_object.h"

class NullDirect3D8 final : public NullObject<IDirect3D8> {
public:
    explicit NullDirect3D8(std::vector<NullAdapterConfig> adapters);

    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags,
                                 D3DADAPTER_IDENTIFIER8* identifier) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                              DWORD usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT checkFormat) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;
    NullLiveObject liveInfo() const override;

    // For the device: the adapter it runs on and its capabilities.
    const NullAdapterConfig* adapter(UINT ordinal) const;
    const NullDeviceTypeConfig* deviceType(UINT adapter, D3DDEVTYPE type) const;
    D3DCAPS8 caps(UINT adapter, const NullDeviceTypeConfig& type) const;
    // The client size of the window a null device draws into (it has none of its own).
    static constexpr UINT kWindowWidth = 640, kWindowHeight = 480;

private:
    void destroy() override {}

    std::vector<NullAdapterConfig> adapters_;
};

// Whether `formats` lists `format`.
bool nullListed(const std::vector<D3DFORMAT>& formats, D3DFORMAT format);
