// What a development-mode reload picks up besides the script: files run with dofile (nested
// too), names that failed to open and are created later, edited scenes (loaded again in
// place, the old copy's buffers released), and DEMO_RELOAD=keep-time, which reloads at once
// and goes on at the show time it had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "effects/scene/scene_effect.h"
#include "music/music.h"
#include "platform/audio/bass.h"
#include "resources/buffers/buffer_registry.h"
#include "resources/textures/texture_library.h"
#include "scene/scene_list.h"
#include "scene/y3d_writer.h"
#include "script/layers.h"
#include "app/demo/startup.h"
#include "tests/app/demo_app_fixture.h"
#include "tools/demo-capture/wav_writer.h"

namespace {

class Reload : public DemoAppTest {
protected:
    // Space, Space and the frame that restarts the show.
    void spaceSpace() {
        app_->msgProc(nullptr, WM_KEYUP, VK_SPACE, 0);
        app_->msgProc(nullptr, WM_KEYUP, VK_SPACE, 0);
        advance(0.1);
        app_->renderFrame();
    }
    bool watched(const std::string& path) const {
        const std::vector<std::string> files = app_->watchedFiles();
        return std::find(files.begin(), files.end(), path) != files.end();
    }
    // No reload is pending a while after the last load (the watcher looks every 0.1 s).
    bool quiet() const {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return !app_->reloadRequested();
    }
};

const std::filesystem::path kFixtures = std::filesystem::path(DEMO_SOURCE_DIR) / "tests/resources/fixtures";

// A camera at (0, 0, -10) looking at a square of corners at +-half in the plane z = 0;
// with `source`, an import record naming it and the option --fps 25.
std::string squareScene(float half, const std::string& source = "") {
    Y3dWriter w;
    w.begin(y3d::TAG_GROUP);
    if (!source.empty()) w.importRecord(source, {"--fps", "25"});
    w.animationRange(0, 100, 160);
    w.beginDummy();
    w.nodeHeader("origin", 100, -1, -1);
    w.end();
    w.beginCamera({0, 1.2f, 10, {0, 0}});
    w.nodeHeader("cam", 101, -1, 100);
    w.positionKeys({{0, 0, 0, -10}});
    w.end();
    w.beginMesh();
    w.nodeHeader("square", 0, -1, -1);
    w.vertexList({{-half, -half, 0, 0, 0, -1, 0, 1}, {-half, half, 0, 0, 0, -1, 0, 0},
                  {half, half, 0, 0, 0, -1, 1, 0}, {half, -half, 0, 0, 0, -1, 1, 1}});
    w.faceList(-1, {{1, 0, 2}, {2, 0, 3}});
    w.scaleKeys({{0, 1, 1, 1}});
    w.end();
    w.end();
    return std::string(w.bytes().begin(), w.bytes().end());
}

// The bytes of a WAV file: a second of a constant tone.
std::string oneSecondOfMusic() {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("reload-test-tone-" + std::to_string(::getpid()) + ".wav");
    std::vector<std::int16_t> samples(44100, 1000);
    if (!writeWav(path.string(), samples.data(), std::uint32_t(samples.size()), 1, 44100)) return {};
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::remove(path);
    return bytes;
}

TEST_F(Reload, FilesRunWithDofileAreWatchedAndReadAgain) {
    ASSERT_TRUE(openShow("dofile", "dofile(\"data/outer.lua\")\n"));
    folder_->write("data/outer.lua", "setendtime(40) dofile(\"data/inner.lua\")\n");
    folder_->write("data/inner.lua", "setstarttime(1)\n");
    NullDemoApp& app = *app_;
    advance(0.1);
    ASSERT_EQ(app.renderFrame(), S_OK);
    ASSERT_EQ(app.show().startTime, 1.0f);
    EXPECT_TRUE(watched("data/outer.lua"));
    EXPECT_TRUE(watched("data/inner.lua"));
    EXPECT_TRUE(quiet());

    // The innermost file edited: a reload is pending; the restart reads its new text and
    // starts the show at the new start time, in the frame that restarts it.
    advance(3.0);
    app.renderFrame();
    folder_->write("data/inner.lua", "setstarttime(2)\n");
    bumpModificationTime("data/inner.lua");
    ASSERT_TRUE(waitForReload(app));
    spaceSpace();
    EXPECT_EQ(app.show().startTime, 2.0f);
    EXPECT_FLOAT_EQ(app.showTime(), 2.0f);
    EXPECT_FALSE(app.reloadRequested());
    EXPECT_TRUE(quiet());
}

// Every kind of name the script opens: while it is missing (the load fails), creating the
// file makes a reload pending, and the restart loads it.
TEST_F(Reload, NamesThatFailedToOpenAreWatchedUntilTheyExist) {
    struct Case {
        const char* call;
        const char* path;  // as watched, from the show folder
        std::string bytes;
        bool (*loaded)(const Show& show);
    };
    bool (*const musicLoaded)(const Show&) = [](const Show&) { return BASS_ChannelIsPlaying(currentMusicStream()) != FALSE; };
    const std::string music = oneSecondOfMusic();
    ASSERT_FALSE(music.empty());
    const std::ifstream png(kFixtures / "colour.png", std::ios::binary);
    std::ostringstream image;
    image << png.rdbuf();
    const Case cases[] = {
        {"dofile(\"data/late.lua\")", "data/late.lua", "setstarttime(3)\n",
         [](const Show& show) { return show.startTime == 3.0f; }},
        {"loadtexture(\"late.png\")", "data/late.png", image.str(),
         [](const Show& show) { return show.textures.findTexture("late.png") >= 0; }},
        {"loady3d(\"late.y3d\")", "data/late.y3d", squareScene(1),
         [](const Show& show) { return show.scenes.findByName("late.y3d") != nullptr; }},
        {"loadmusic(\"late.wav\")", "late.wav", music, musicLoaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_TRUE(openShow("missing", (std::string(c.call) + "\n").c_str()));
        advance(0.1);
        ASSERT_EQ(app_->renderFrame(), S_OK);
        // Without an audio device no music loads at all; the file is watched all the same.
        const bool loads = c.loaded != musicLoaded || musicLibraryReady();
        EXPECT_FALSE(c.loaded(app_->show()));
        EXPECT_TRUE(watched(c.path));
        EXPECT_TRUE(quiet());
        folder_->write(c.path, c.bytes);
        ASSERT_TRUE(waitForReload(*app_));
        spaceSpace();
        if (loads) {
            EXPECT_TRUE(c.loaded(app_->show()));
        }
        EXPECT_TRUE(quiet());
        app_.reset();
    }
}

// The vertex buffer bound for the last draw, its first vertex's x.
float drawnX(const NullDemoApp& app) {
    IDirect3DVertexBuffer8* buffer = app.null()->streamSource(0);
    BYTE* data = nullptr;
    if (!buffer || buffer->Lock(0, 0, &data, 0) != S_OK || !data) return NAN;
    float x = 0;
    std::memcpy(&x, data, sizeof x);
    buffer->Unlock();
    return x;
}

TEST_F(Reload, AnEditedSceneIsLoadedAgainInPlaceAndTheOldBuffersGo) {
    ASSERT_TRUE(openShow("scene", "setendtime(40) loady3d(\"room.y3d\")\n"
                                  "l = layer(2, \"room.y3d\", \"cam\") start(0, l)\n"));
    folder_->write("data/room.y3d", squareScene(1));
    NullDemoApp& app = *app_;
    const auto record = app.null()->diagnostics();  // the leaks are reported as the device goes
    app.drawOverlay = false;  // the scene's buffer stays bound after the frame
    advance(0.1);
    ASSERT_EQ(app.renderFrame(), S_OK);
    advance(0.1);
    ASSERT_EQ(app.renderFrame(), S_OK);
    const Y3dScene* first = app_->show().scenes.findByName("room.y3d");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::fabs(drawnX(app)), 1.0f);
    const std::size_t vertexBuffers = app_->show().buffers.vertexBufferCount();
    const std::size_t indexBuffers = app_->show().buffers.indexBufferCount();

    // Touched but the same bytes: the loaded scene is kept.
    bumpModificationTime("data/room.y3d");
    ASSERT_TRUE(waitForReload(app));
    spaceSpace();
    EXPECT_EQ(app_->show().scenes.findByName("room.y3d"), first);

    folder_->write("data/room.y3d", squareScene(2));
    bumpModificationTime("data/room.y3d");
    ASSERT_TRUE(waitForReload(app));
    spaceSpace();
    advance(0.1);
    ASSERT_EQ(app.renderFrame(), S_OK);
    ASSERT_EQ(app_->show().scenes.scenes().size(), 1u);
    const Y3dScene* edited = app_->show().scenes.findByName("room.y3d");
    ASSERT_NE(edited, first);
    const auto* effect = static_cast<const SceneEffect*>(findLayer(app_->show(), 0)->effectOfKind(EFFECT_SCENE));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->scene(), edited);
    EXPECT_EQ(std::fabs(drawnX(app)), 2.0f);
    EXPECT_EQ(app_->show().buffers.vertexBufferCount(), vertexBuffers);
    EXPECT_EQ(app_->show().buffers.indexBufferCount(), indexBuffers);

    app.close();
    EXPECT_FALSE(record->hasViolation(NullRule::LeakedObject)) << record->describeViolations();
}

// A scene made by y3d-import: an edit of its source runs the import again in the scene's
// folder with the recorded options (here a stand-in program that writes the next scene),
// and the new scene file is then loaded as an edited scene is.
std::string textOf(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(Reload, AnEditedImportSourceIsImportedAgain) {
    ASSERT_TRUE(openShow("reimport", "setendtime(40) loady3d(\"room.y3d\")\n"
                                     "l = layer(2, \"room.y3d\", \"cam\") start(0, l)\n"));
    folder_->write("data/room.y3d", squareScene(1, "../room.gltf"));
    folder_->write("room.gltf", "the source, as a 3D tool saved it");
    folder_->write("next.y3d", squareScene(2, "../room.gltf"));
    folder_->write("import.sh", "#!/bin/sh\necho \"$(basename \"$PWD\") $*\" >> ../imports.txt\ncp ../next.y3d \"$4\"\n");
    std::filesystem::permissions("import.sh", std::filesystem::perms::owner_all);
    const std::string program = (std::filesystem::current_path() / "import.sh").string();
    ASSERT_EQ(setenv("DEMO_Y3D_IMPORT", program.c_str(), 1), 0);
    NullDemoApp& app = *app_;
    app.drawOverlay = false;
    advance(0.1);
    ASSERT_EQ(app.renderFrame(), S_OK);
    advance(0.1);
    ASSERT_EQ(app.renderFrame(), S_OK);
    EXPECT_EQ(std::fabs(drawnX(app)), 1.0f);
    EXPECT_TRUE(quiet());
    EXPECT_FALSE(std::filesystem::exists("imports.txt"));

    folder_->write("room.gltf", "the source, edited");
    bumpModificationTime("room.gltf");
    ASSERT_TRUE(waitForReload(app));
    spaceSpace();
    advance(0.1);
    ASSERT_EQ(app.renderFrame(), S_OK);
    unsetenv("DEMO_Y3D_IMPORT");
    EXPECT_EQ(textOf("imports.txt"), "data --fps 25 ../room.gltf room.y3d\n");
    EXPECT_EQ(std::fabs(drawnX(app)), 2.0f);
    EXPECT_TRUE(quiet());
    EXPECT_EQ(textOf("imports.txt"), "data --fps 25 ../room.gltf room.y3d\n");  // once
}

// The player with DEMO_RELOAD=keep-time.
class KeepTime : public Reload {
protected:
    // An edit of the script; the next frame reloads it, without keys.
    void edit(const std::string& script) {
        folder_->write("data/script.lua", script);
        bumpModificationTime(DemoApp::kScriptFile);
        ASSERT_TRUE(waitForReload(*app_));
        advance(0.1);
        app_->renderFrame();
        EXPECT_FALSE(app_->reloadRequested());
        EXPECT_EQ(app_->restartCounter(), RESTART_RUNNING);
    }
};

TEST_F(KeepTime, AnEditReloadsAtOnceAndTheShowGoesOnWhereItWas) {
    const std::string music = oneSecondOfMusic();
    ASSERT_FALSE(music.empty());
    auto script = [](int start, int musicStart, const char* extra = "") {
        return "setstarttime(" + std::to_string(start) + ") setendtime(50) loadmusic(\"tone.wav\") "
               "setmusicstarttime(" + std::to_string(musicStart) + ") " + extra + "\n";
    };
    ASSERT_TRUE(openShow("keep-time", script(2, 0).c_str()));
    folder_->write("tone.wav", music);
    NullDemoApp& app = *app_;
    applyReloadSetting(app, "keep-time");
    advance(0.1);
    ASSERT_EQ(app.renderFrame(), S_OK);
    advance(5.0);
    app.renderFrame();
    ASSERT_FLOAT_EQ(app.showTime(), 7.0f);
    const DWORD oldStream = currentMusicStream();

    ASSERT_NO_FATAL_FAILURE(edit(script(2, 1)));
    EXPECT_EQ(app.show().musicStartTime, 1.0f);  // the script ran again
    EXPECT_FLOAT_EQ(app.showTime(), 7.1f);
    advance(1.0);
    app.renderFrame();
    EXPECT_FLOAT_EQ(app.showTime(), 8.1f);
    if (musicLibraryReady()) {
        // Only the new stream sounds, and the old one is gone.
        EXPECT_NE(currentMusicStream(), oldStream);
        EXPECT_TRUE(BASS_ChannelIsPlaying(currentMusicStream()));
        EXPECT_FALSE(BASS_ChannelIsPlaying(oldStream));
        for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(edit(script(2, 1)));
        EXPECT_EQ(audioStreamCount(), 1u);
    }

    // A start time moved past the show time: the show goes on from there.
    ASSERT_NO_FATAL_FAILURE(edit(script(20, 1)));
    EXPECT_FLOAT_EQ(app.showTime(), 20.0f);

    // A failing script holds the time until a load succeeds, silently; paused with P, the
    // reload stays paused.
    advance(1.0);
    app.renderFrame();
    ASSERT_NO_FATAL_FAILURE(edit(script(2, 1, "nosuchfunction()")));
    EXPECT_FALSE(app.scriptLoaded());
    EXPECT_FLOAT_EQ(app.showTime(), 21.1f);
    if (musicLibraryReady()) {
        EXPECT_FALSE(BASS_ChannelIsPlaying(currentMusicStream()));
    }
    ASSERT_NO_FATAL_FAILURE(edit(script(2, 1)));
    EXPECT_TRUE(app.scriptLoaded());
    EXPECT_FLOAT_EQ(app.showTime(), 21.1f);
    app.msgProc(nullptr, WM_KEYDOWN, 'P', 0);
    ASSERT_NO_FATAL_FAILURE(edit(script(2, 1)));
    EXPECT_TRUE(app.clock().paused());
    advance(1.0);
    app.renderFrame();
    EXPECT_FLOAT_EQ(app.showTime(), 21.1f);
    if (musicLibraryReady()) {
        EXPECT_FALSE(BASS_ChannelIsPlaying(currentMusicStream()));
    }
}

}  // namespace
