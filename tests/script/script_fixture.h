// A script host as the player builds it (music, textures, timeline, base and math
// libraries, then the modules), on a null device, in a scratch show folder that the test
// makes the working directory.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/runner/show_runner.h"
#include "platform/lua4/lua4.h"
#include "resources/textures/texture_library.h"
#include "script/clear.h"
#include "script/host.h"
#include "script/layers.h"
#include "effects/scene/scene_module.h"
#include "script/script_load.h"
#include "script/show_state.h"
#include "tests/script/null_device_fixture.h"
#include "tests/script/test_module.h"
#include "resources/data/data_access.h"

// What one load gave: the result of loadShowScript and the text it wrote to each stream.
struct ScriptRun {
    bool ok;
    std::string out;
    std::string err;
};

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("script-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_ / "data");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        testEffectLog().clear();
        EffectModule* const modules[] = {&module_, sceneEffectModule()};
        ASSERT_TRUE(runner_.start({.showModules = false, .extraModules = modules}));
        runner_.attach(device_.device());
    }
    void TearDown() override {
        runner_.detach();
        runner_.finish();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    // The show's data from data.rar (packed, with `password`) or data/ from here on, as a
    // show opened so.
    void openData(bool packed, const ArchivePassword& password = {}) {
        show_.data = DataSource({.developmentMode = !packed, .password = password});
    }
    void writeData(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / "data" / name, std::ios::binary) << bytes;
    }
    ScriptRun run(const std::string& script) {
        writeData("script.lua", script);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool ok = loadShowScript(show_.L);
        std::fflush(stdout);
        std::fflush(stderr);
        ScriptRun r{ok, testing::internal::GetCapturedStdout(),
                    testing::internal::GetCapturedStderr()};
        return r;
    }

    NullDeviceHolder device_;
    TestModule module_;
    ShowRunner runner_;
    Show& show_ = runner_.show();
    std::filesystem::path folder_, previous_;
};
