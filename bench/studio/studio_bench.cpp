// The studio's save: writing an edit back into a 10 000-line script and reloading it,
// against the reload alone, in this run. Also what recording call sites adds to a reload.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/runner/show_runner.h"
#include "bench/timing.h"
#include "resources/data/data_access.h"
#include "studio/key_edit.h"
#include "studio/show_model.h"
#include "studio/write_back.h"

namespace {

constexpr int kLines = 10000;
constexpr int kRounds = 9;

std::string script() {
    std::string s = "-- a long show\nlogo = layer(0)\nstart(0, logo)\n";
    char line[128];
    for (int i = 0; i < kLines - 3; ++i) {
        std::snprintf(line, sizeof line, "setimagepos(%d.25, logo, %d, %d.5)  -- key %d\n", i, i % 640, i % 480, i);
        s += line;
    }
    return s;
}

// The median time of `run`, in seconds.
template <class Run>
double timed(Run run) {
    std::vector<double> samples;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run(i);
        samples.push_back(bench::seconds(std::chrono::steady_clock::now() - start));
    }
    return bench::median(samples);
}

}  // namespace

int main() {
    const auto folder = std::filesystem::temp_directory_path() / ("studio-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "data");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::ofstream("data/script.lua", std::ios::binary) << script();

    // Standard output carries the script's own lines; the figures go to standard error.
    ShowRunner plain;
    plain.start({});
    const double plainReload = timed([&](int) { plain.loadScript(); });

    ShowRunner runner;
    runner.start({.callSites = true});
    runner.loadScript();
    studio::ShowModel model(runner.show());
    const double reload = timed([&](int) {
        runner.loadScript();
        model.refresh();
    });
    bool saved = true;
    const double saveAndReload = timed([&](int round) {
        studio::Editor editor(model);
        // A key in the middle of the script gets a new value, then the save and the reload.
        const auto key = model.key(0, 1, kLines / 2).id;  // track 1: position
        editor.setValue(key, 0, 100.0f + static_cast<float>(round));
        saved = studio::saveEdits(model).ok && saved;
        runner.loadScript();
        model.refresh();
    });
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);

    std::fprintf(stderr, "studio: %d-line script: reload %.1f ms (without call sites %.1f ms), save and reload %.1f ms\n",
                 kLines, reload * 1e3, plainReload * 1e3, saveAndReload * 1e3);
    std::fprintf(stderr, "studio: save and reload / reload = %.2f (at most 1.5)%s\n", saveAndReload / reload,
                 saved ? "" : "  SAVE FAILED");
    std::fprintf(stderr, "studio: reload with call sites / without = %.2f\n", reload / plainReload);
    return saved ? 0 : 1;
}
