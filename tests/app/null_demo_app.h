// The player's DemoApp over the null device, without a window: the framework's steps are
// run by hand in the order create runs them.
#pragma once
#include <filesystem>
#include <string>

#include "app/demo/demo_app.h"
#include "framework/timer/frame_timer.h"
#include "platform/d3d/null/null_d3d.h"

class NullDemoApp : public DemoApp {
public:
    ~NullDemoApp() override {
        if (device_ || d3d_) cleanup();
    }
    // oneTimeInit, device, initDeviceObjects, restoreDeviceObjects, timer started, ready.
    HRESULT open() {
        setDirect3DFactory(createNullDirect3D8);
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        if (!d3d_) return E_FAIL;
        HRESULT hr = enumeration().enumerateDevices(
            d3d_, {useDepthBuffer, minDepthBits, minStencilBits},
            [this](D3DCAPS8* c, DWORD b, D3DFORMAT f) { return confirmDevice(c, b, f); });
        if (SUCCEEDED(hr)) hr = oneTimeInit();
        if (SUCCEEDED(hr)) hr = openDevice();
        if (FAILED(hr)) return hr;
        timerCommand(TIMER_START);
        ready_ = true;
        return S_OK;
    }
    void close() { cleanup(); }
    NullDeviceControl* null() const { return asNullDevice(device()); }
};

// Runs the test inside a fresh show folder and returns to the previous folder afterwards.
class ShowFolder {
public:
    explicit ShowFolder(const std::string& name)
        : previous_(std::filesystem::current_path()),
          path_(std::filesystem::temp_directory_path() / ("demo-app-test-" + name)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_ / "data");
        std::filesystem::current_path(path_);
    }
    ~ShowFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    void write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path previous_, path_;
};
