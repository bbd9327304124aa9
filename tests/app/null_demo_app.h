// The player's DemoApp over the null device, started by the framework without a window.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/demo/demo_app.h"
#include "framework/timer/frame_timer.h"
#include "platform/d3d/null/null_d3d.h"

class NullDemoApp : public DemoApp {
public:
    NullDemoApp() { openWindow = false; }
    HRESULT open() {
        setDirect3DFactory(createNullDirect3D8);
        return create(nullptr);
    }
    NullDeviceControl* null() const { return asNullDevice(device()); }
};

// Runs the test inside a fresh show folder and returns to the previous folder afterwards.
// The process id in its name keeps apart test runs of other build trees on the machine.
class ShowFolder {
public:
    explicit ShowFolder(const std::string& name)
        : previous_(std::filesystem::current_path()),
          path_(std::filesystem::temp_directory_path() /
                ("demo-app-test-" + std::to_string(::getpid()) + "-" + name)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_ / "data");
        std::filesystem::current_path(path_);
    }
    ~ShowFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    void write(const std::string& relative, const std::string& text) const {
        std::ofstream(path_ / relative, std::ios::binary) << text;
    }

private:
    std::filesystem::path previous_, path_;
};
