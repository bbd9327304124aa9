// The player's DemoApp over the null device in a fresh show folder, with the frame timer on
// a manual clock: time moves only through advance().
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "resources/data/data_access.h"
#include "script/clear.h"
#include "tests/app/null_demo_app.h"
#include "tests/framework/manual_clock.h"

class DemoAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        timer.clock.step = 0;  // time moves only through advance()
    }
    void TearDown() override {
        app_.reset();  // before its folder goes
        folder_.reset();
    }

    // Moves the manual clock on so the next frame sees `seconds` pass.
    void advance(double seconds) { timer.clock.now += static_cast<std::int64_t>(seconds * 1000); }

    // The player opened over the null device (app_) in a fresh show folder that holds
    // `script` as data/script.lua (no script when null), reading its data as `data` says.
    // False when it did not open.
    bool openShow(const char* name, const char* script = nullptr, const DataSettings& data = {}) {
        folder_.emplace(name);
        if (script) folder_->write("data/script.lua", script);
        app_.emplace();
        timer.use(*app_);
        app_->dataSettings = data;
        return app_->open() == S_OK;
    }

    ManualTimer timer;
    std::optional<ShowFolder> folder_;
    std::optional<NullDemoApp> app_;
};

inline void bumpModificationTime(const char* path) {
    const auto t = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, t + std::chrono::seconds(2));
}

inline bool waitForReload(const DemoApp& app) {
    for (int i = 0; i < 500 && !app.reloadRequested(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return app.reloadRequested();
}
