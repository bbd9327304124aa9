// The player's DemoApp over the null device, started by the framework without a window.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/demo/demo_app.h"
#include "script/effect.h"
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

// Effects of kind 7 that draw nothing, for shows that need layers but no drawing.
struct QuietModule : EffectModule {
    struct Quiet : Effect {
        int kindId() const override { return 7; }
        bool init(int, lua_State*) override { return true; }
        void render(float, float) override {}
        void shutdown(int) override {}
    };
    int kindCount() const override { return 1; }
    int kindId(int) const override { return 7; }
    std::unique_ptr<Effect> create(int) override { return std::make_unique<Quiet>(); }
};
