// A null drawing device for the test's lifetime.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d/null/null_d3d.h"

// Creates a null Direct3D 8 object and a windowed device on it, lends tests the device and its
// control interface, and releases both objects when it is destroyed.
class NullDeviceHolder {
public:
    NullDeviceHolder() : NullDeviceHolder(std::vector<NullAdapterConfig>{NullAdapterConfig{}}) {}
    explicit NullDeviceHolder(std::vector<NullAdapterConfig> adapters) {
        d3d_ = createNullDirect3D8With(std::move(adapters));
        device_ = createNullWindowedDevice(d3d_);
        EXPECT_NE(device_, nullptr);
        control_ = asNullDevice(device_);
    }
    // The control pointer comes from the device and is not released separately, so it must not be
    // used after this.
    ~NullDeviceHolder() {
        if (device_) device_->Release();
        d3d_->Release();
    }
    // A copy would release the same two references again.
    NullDeviceHolder(const NullDeviceHolder&) = delete;
    NullDeviceHolder& operator=(const NullDeviceHolder&) = delete;

    IDirect3DDevice8* device() const { return device_; }
    NullDeviceControl& control() const { return *control_; }
    // The device's rule violations and live objects.
    const NullDiagnostics& record() const { return *control_->diagnostics(); }

private:
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    NullDeviceControl* control_ = nullptr;
};
