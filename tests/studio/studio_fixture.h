// A show that records its call sites, run by the show runner as the player runs it, in a
// scratch show folder that the test makes the working directory; with the studio's model
// and editor on it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/runner/show_runner.h"
#include "resources/data/data_access.h"
#include "studio/key_edit.h"
#include "studio/show_model.h"

// Every key of the show: "layer track time: values", times and values exact (%.9g).
inline std::vector<std::string> allKeys(const studio::ShowModel& model) {
    std::vector<std::string> out;
    for (const studio::LayerView& layer : model.layers())
        for (std::uint32_t t = 0; t < layer.tracks.size(); ++t)
            for (std::size_t i = 0; i < model.keyCount(layer.index, t); ++i) {
                const studio::KeyValue k = model.key(layer.index, t, i);
                char line[256];
                int n = std::snprintf(line, sizeof line, "%s %s %.9g:", layer.name.c_str(),
                                      layer.tracks[t].name.c_str(), static_cast<double>(k.time));
                for (std::size_t c = 0; c < layer.tracks[t].components.size(); ++c)
                    n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " %.9g",
                                       static_cast<double>(k.values[c]));
                out.push_back(line);
            }
    return out;
}

class StudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  ("studio-test-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "data");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        editor_.reset();
        model_.reset();
        if (runner_) runner_->finish();
        runner_.reset();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) {
        std::ifstream in(folder_ / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A fresh show runner recording call sites, the script loaded, a model and an editor.
    bool load() {
        editor_.reset();
        model_.reset();
        if (runner_) runner_->finish();
        runner_ = std::make_unique<ShowRunner>();
        if (!runner_->start({.callSites = true})) return false;
        testing::internal::CaptureStdout();
        const bool ok = runner_->loadScript();
        testing::internal::GetCapturedStdout();
        model_ = std::make_unique<studio::ShowModel>(runner_->show());
        editor_ = std::make_unique<studio::Editor>(*model_);
        return ok;
    }

    // The layer and track of those names.
    std::pair<std::uint32_t, std::uint32_t> track(const std::string& layer, const std::string& name) {
        for (const studio::LayerView& l : model_->layers())
            for (std::uint32_t t = 0; t < l.tracks.size(); ++t)
                if (l.name == layer && l.tracks[t].name == name) return {l.index, t};
        ADD_FAILURE() << "no track " << layer << " " << name;
        return {0, 0};
    }
    // The key of that track at that time.
    studio::KeyId keyAt(const std::string& layer, const std::string& name, float time) {
        const auto [l, t] = track(layer, name);
        for (std::size_t i = 0; i < model_->keyCount(l, t); ++i)
            if (model_->key(l, t, i).time == time) return model_->key(l, t, i).id;
        ADD_FAILURE() << "no key at " << time << " on " << layer << " " << name;
        return {};
    }

    std::filesystem::path folder_, previous_;
    std::unique_ptr<ShowRunner> runner_;
    std::unique_ptr<studio::ShowModel> model_;
    std::unique_ptr<studio::Editor> editor_;
};
