// The script function `loadmusic` through the Lua 4.0 host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "music/music.h"
#include "platform/audio/bass.h"
#include "resources/data/data_access.h"
#include "platform/lua4/lua4.h"
#include "script/script_function.h"
#include "script/show_state.h"
#include "tests/audio/tone_files.h"

namespace {

class LoadMusicScript : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        show_.music.init(nullptr);
        ASSERT_TRUE(show_.music.ready());
        show_.L = L = lua_open(0);
        bindShow(show_);
        lua_baselibopen(L);
        registerScriptTable(L, musicFunctions());
    }
    // Runs `script`; returns its standard error output, or "ok" when it succeeded silently.
    std::string run(const char* script) {
        ::testing::internal::CaptureStderr();
        int rc = lua_dostring(L, script);
        std::string err = ::testing::internal::GetCapturedStderr();
        return rc == 0 && err.empty() ? "ok" : err;
    }
    Show show_;  // closes the script state and frees the music
    lua_State* L = nullptr;
};

// Wrong counts, and a single argument that names no file, stop the script and keep the
// stream that was open.
TEST_F(LoadMusicScript, BadArgumentsStopTheScriptAndKeepTheStream) {
    const std::string dir = tone::scratchPath("");
    const std::string file = dir + "/keep.wav";
    ASSERT_TRUE(tone::writeSoundFile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone::pattern(441)));
    show_.music.load(show_.data, file.c_str());
    const DWORD open = show_.music.stream();
    ASSERT_NE(open, 0u);
    for (const char* script : {"loadmusic() reached = 1", "loadmusic('a.wav', 'b.wav') reached = 1",
                               "loadmusic(nil) reached = 1", "loadmusic({}) reached = 1",
                               "loadmusic(print) reached = 1"}) {
        std::string err = run(script);
        EXPECT_EQ(err, "error: Bad params for loadmusic\n") << script;
        EXPECT_EQ(run("if reached then error('went on') end"), "ok") << script;
        EXPECT_EQ(show_.music.stream(), open) << script;
    }
}

TEST_F(LoadMusicScript, OpensTheFileNamedByTheArgumentAndSaysWhenItCannot) {
    std::string dir = tone::scratchPath("");
    std::string previous = std::filesystem::current_path().string();
    ASSERT_TRUE(tone::writeSoundFile(dir + "/7", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone::pattern(441)));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(run("loadmusic(7)"), "ok");
    const DWORD seven = show_.music.stream();
    // A resource problem, not a script error: said on standard error and to the overlay's
    // error lines, for a missing file and for one that is no sound.
    std::vector<std::string> noted;
    DataHooks hooks;
    hooks.host = &noted;
    hooks.loadFailureNote = [](void* host, const char* line) { static_cast<std::vector<std::string>*>(host)->push_back(line); };
    show_.data.setHooks(hooks);
    EXPECT_EQ(run("loadmusic('missing.wav')"), "Failed to load music missing.wav\n");
    const DWORD missing = show_.music.stream();
    std::ofstream("noise.wav") << "not a sound";
    EXPECT_EQ(run("loadmusic('noise.wav')"), "Failed to load music noise.wav\n");
    show_.data.setHooks({});
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_NE(seven, 0u);
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(noted, (std::vector<std::string>{"Failed to load music missing.wav", "Failed to load music noise.wav"}));
}

// Each show has its own stream and its own list of the script's music files, whatever the
// other does; a packed show (an archive source, no archive here) reads its music from the
// file beside the archive as a folder show does. Either show may go first.
TEST_F(LoadMusicScript, TwoShowsEachPlayTheirOwnStream) {
    const std::string dir = tone::scratchPath("");
    ASSERT_TRUE(tone::writeSoundFile(dir + "/a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone::pattern(441)));
    ASSERT_TRUE(tone::writeSoundFile(dir + "/b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, tone::pattern(882)));
    const std::string previous = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    for (bool packedFirst : {false, true}) {
        SCOPED_TRACE(packedFirst ? "the packed show goes first" : "the folder show goes first");
        auto other = std::make_unique<Show>();
        other->data = DataSource(DataSource::Kind::Archive);
        other->music.init(nullptr);
        ASSERT_TRUE(other->music.ready());
        other->L = lua_open(0);
        bindShow(*other);
        lua_baselibopen(other->L);
        registerScriptTable(other->L, musicFunctions());
        EXPECT_EQ(run("loadmusic('a.wav')"), "ok");
        ASSERT_EQ(lua_dostring(other->L, "loadmusic('b.wav')"), 0);
        const DWORD a = show_.music.stream(), b = other->music.stream();
        ASSERT_NE(a, 0u);
        ASSERT_NE(b, 0u);
        EXPECT_NE(a, b);
        EXPECT_EQ(BASS_StreamGetLength(a), 441u * 4);
        EXPECT_EQ(BASS_StreamGetLength(b), 882u * 4);
        EXPECT_EQ(other->music.scriptFiles(), std::vector<std::string>{"b.wav"});
        other->music.playFrom(0.0f);
        EXPECT_TRUE(BASS_ChannelIsPlaying(b));
        EXPECT_FALSE(BASS_ChannelIsPlaying(a));
        if (packedFirst) {
            other.reset();  // its stream goes, this one stays and plays
            EXPECT_EQ(BASS_StreamGetLength(b), 0xFFFFFFFFu);
            show_.music.playFrom(0.0f);
            EXPECT_TRUE(BASS_ChannelIsPlaying(a));
        } else {
            show_.music.free();  // its stream goes, the other one plays on
            EXPECT_EQ(BASS_StreamGetLength(a), 0xFFFFFFFFu);
            EXPECT_TRUE(BASS_ChannelIsPlaying(b));
            other.reset();
            show_.music.init(nullptr);
            ASSERT_TRUE(show_.music.ready());
        }
    }
    EXPECT_EQ(show_.music.scriptFiles(), (std::vector<std::string>{"a.wav", "a.wav"}));
    ASSERT_EQ(chdir(previous.c_str()), 0);
}

}  // namespace
