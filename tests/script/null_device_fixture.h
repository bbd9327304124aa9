// A null drawing device made current for the test's lifetime.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d/null/null_d3d.h"
#include "resources/buffers/current_device.h"

class NullDeviceHolder {
public:
    NullDeviceHolder() : NullDeviceHolder(std::vector<NullAdapterConfig>{NullAdapterConfig{}}) {}
    explicit NullDeviceHolder(std::vector<NullAdapterConfig> adapters) {
        d3d_ = createNullDirect3D8With(std::move(adapters));
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 640;
        pp.BackBufferHeight = 480;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device_),
                  S_OK);
        control_ = asNullDevice(device_);
        setCurrentDevice(device_);
        clearNullViolations();
    }
    ~NullDeviceHolder() {
        setCurrentDevice(nullptr);
        if (device_) device_->Release();
        d3d_->Release();
    }
    NullDeviceHolder(const NullDeviceHolder&) = delete;
    NullDeviceHolder& operator=(const NullDeviceHolder&) = delete;

    IDirect3DDevice8* device() const { return device_; }
    NullDeviceControl& control() const { return *control_; }

private:
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    NullDeviceControl* control_ = nullptr;
};
