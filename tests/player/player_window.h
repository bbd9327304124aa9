// The player in a real window on a private X server, for tests that drive it with keys:
// one X server per test suite, the player started in a fresh show folder, its window's
// picture polled from the server's frame buffer, the sound read from SDL's disk audio file.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/player/picture.h"
#include "tests/player/show_folder.h"
#include "tests/player/xserver.h"

namespace player {

inline constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
inline const char* const kTitle = "Talvor Application";

class PlayerWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<XServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (!server_->ok()) GTEST_SKIP() << server_->failure();
    }

    // Starts the player in the show folder and waits for its window.
    void start(const EnvChanges& extra = {}) {
        EnvChanges env{server_->displayEnv(), "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"};
        env.insert(env.end(), extra.begin(), extra.end());
        player_ = std::make_unique<Process>(show_.path(), std::vector<std::string>{demoProgram()}, env);
        window_ = server_->waitForWindow(kTitle, 15);
        ASSERT_FALSE(window_.empty()) << "no window\n" << player_->outputSoFar();
    }
    // The window's client area as it is on the screen now.
    Picture shot() const { return server_->screen().crop(server_->windowBox(window_)); }
    // Polls the screen until `done` holds for the window's picture; the last picture.
    Picture waitForPicture(const std::function<bool(const Picture&)>& done, double seconds) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        Picture p;
        do {
            p = shot();
            if (p.valid() && done(p)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        } while (std::chrono::steady_clock::now() < deadline);
        return p;
    }
    void key(const char* chord) { ASSERT_TRUE(server_->key(window_, chord)) << chord; }
    RunResult waitForEnd(double seconds) {
        EXPECT_TRUE(player_->waitFor(seconds)) << "the player did not end";
        return player_->result();
    }

    inline static std::unique_ptr<XServer> server_;
    ShowFolder show_;
    std::unique_ptr<Process> player_;
    std::string window_;
};

// Interleaved stereo samples written by SDL's disk audio output so far.
inline std::vector<std::int16_t> audioSamples(const ShowFolder& show) {
    const std::string bytes = show.read("audio.raw");
    std::vector<std::int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}
// Are the last `frames` frames all zero?
inline bool silentTail(const std::vector<std::int16_t>& s, std::size_t frames) {
    if (s.size() < frames * 2) return false;
    for (std::size_t i = s.size() - frames * 2; i < s.size(); ++i)
        if (s[i] != 0) return false;
    return true;
}

}  // namespace player
