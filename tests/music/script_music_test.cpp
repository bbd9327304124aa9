// The script function `loadmusic` through the Lua 4.0 host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "music/music.h"
#include "resources/data/data_access.h"
#include "platform/lua4/lua4.h"
#include "script/script_function.h"
#include "tests/audio/tone_files.h"

namespace {

class LoadMusicScript : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        initMusic(nullptr);
        ASSERT_TRUE(musicLibraryReady());
        L = lua_open(0);
        lua_baselibopen(L);
        registerScriptTable(L, musicFunctions());
    }
    void TearDown() override {
        lua_close(L);
        freeMusic();
    }
    // Runs `script`; returns its standard error output, or "ok" when it succeeded silently.
    std::string run(const char* script) {
        ::testing::internal::CaptureStderr();
        int rc = lua_dostring(L, script);
        std::string err = ::testing::internal::GetCapturedStderr();
        return rc == 0 && err.empty() ? "ok" : err;
    }
    lua_State* L = nullptr;
};

// Wrong counts, and a single argument that names no file, stop the script and keep the
// stream that was open.
TEST_F(LoadMusicScript, BadArgumentsStopTheScriptAndKeepTheStream) {
    const std::string dir = tone::scratchPath("");
    const std::string file = dir + "/keep.wav";
    ASSERT_TRUE(tone::writeSoundFile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone::pattern(441)));
    loadMusic(file.c_str());
    const DWORD open = currentMusicStream();
    ASSERT_NE(open, 0u);
    for (const char* script : {"loadmusic() reached = 1", "loadmusic('a.wav', 'b.wav') reached = 1",
                               "loadmusic(nil) reached = 1", "loadmusic({}) reached = 1",
                               "loadmusic(print) reached = 1"}) {
        std::string err = run(script);
        EXPECT_EQ(err, "error: Bad params for loadmusic\n") << script;
        EXPECT_EQ(run("if reached then error('went on') end"), "ok") << script;
        EXPECT_EQ(currentMusicStream(), open) << script;
    }
}

TEST_F(LoadMusicScript, OpensTheFileNamedByTheArgumentAndSaysWhenItCannot) {
    std::string dir = tone::scratchPath("");
    std::string previous = std::filesystem::current_path().string();
    ASSERT_TRUE(tone::writeSoundFile(dir + "/7", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone::pattern(441)));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(run("loadmusic(7)"), "ok");
    const DWORD seven = currentMusicStream();
    // A resource problem, not a script error: said on standard error and to the overlay's
    // error lines, for a missing file and for one that is no sound.
    std::vector<std::string> noted;
    DataSource::setMusicFailureNote(
        [](void* host, const char* line) { static_cast<std::vector<std::string>*>(host)->push_back(line); }, &noted);
    EXPECT_EQ(run("loadmusic('missing.wav')"), "Failed to load music missing.wav\n");
    const DWORD missing = currentMusicStream();
    std::ofstream("noise.wav") << "not a sound";
    EXPECT_EQ(run("loadmusic('noise.wav')"), "Failed to load music noise.wav\n");
    DataSource::forgetMusicFailureNote(&noted);
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_NE(seven, 0u);
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(noted, (std::vector<std::string>{"Failed to load music missing.wav", "Failed to load music noise.wav"}));
}

}  // namespace
