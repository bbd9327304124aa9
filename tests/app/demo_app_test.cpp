/*
 * Drives the whole player over a null device and a manual clock, from opening the show to closing
 * it. A typical test writes a script with openShow, advances the clock, calls renderFrame and then
 * reads the show's state or the device's recorded calls. The first frame after opening runs the
 * script, so whatever the script needs must be in place before it. Space releases lead through
 * pause to a restart, and a pending reload is taken up there. Tests of file changes also wait in
 * real time, because the watcher does not follow the manual clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "framework/overlay/overlay_font.h"
#include "resources/data/data_access.h"
#include "resources/textures/texture_library.h"
#include "script/clear.h"
#include "tests/archive/rar_writer.h"
#include "script/effect.h"
#include "script/layers.h"
#include "tests/app/demo_app_fixture.h"

namespace {

// This test makes its own folder and app instead of using openShow, so that the constructor's
// values can be read before open() runs. The folder is declared first and so is destroyed last,
// after the app that works in it.
TEST_F(DemoAppTest, ConstructorAndOneTimeInitGiveTheShowDefaults) {
    ShowFolder folder("defaults");
    NullDemoApp app;
    timer.use(app);
    EXPECT_EQ(app.creationWidth, 640u);
    EXPECT_EQ(app.creationHeight, 480u);
    EXPECT_TRUE(app.useDepthBuffer);
    EXPECT_EQ(app.minDepthBits, 16u);
    EXPECT_EQ(app.restartCounter(), RESTART_INITIAL);
    ASSERT_EQ(app.open(), S_OK);
    EXPECT_NE(app.show().L, nullptr);
    EXPECT_EQ(app.show().endTime, 100.0f);
    // Opening only requests the load; the script itself runs in the first frame.
    EXPECT_TRUE(app.reloadRequested());
    EXPECT_TRUE(app.watcherRunning());
    EXPECT_NE(app.overlayFont(), nullptr);
    EXPECT_EQ(app.runner().device(), app.device());
    EXPECT_EQ(app.null()->renderState(D3DRS_ZENABLE), 1u);
    // The demo refuses pure devices, so hardware vertex processing is chosen.
    EXPECT_EQ(app.enumeration().currentModeRecord().behavior,
              DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING));
}

// The half second before the first frame does not count as show time: that frame loads the script
// and restarts the clock, so app time is 0 after it and show time is the start time, 10.
TEST_F(DemoAppTest, FirstFrameRunsTheScriptAndStartsTheShowAtItsStartTime) {
    ASSERT_TRUE(openShow("first-frame",
                         "setstarttime(10) setendtime(20) setclearcolor(255, 0, 0, 255)\n"));
    NullDemoApp& app = *app_;
    advance(0.5);
    ASSERT_EQ(app.renderFrame(), S_OK);
    EXPECT_TRUE(app.scriptLoaded());
    EXPECT_FALSE(app.reloadRequested());
    EXPECT_EQ(app.restartCounter(), RESTART_RUNNING);
    EXPECT_EQ(app.show().startTime, 10.0f);
    EXPECT_FALSE(app.timer().stopped());
    EXPECT_EQ(app.timerCommand(TIMER_APPTIME), 0.0f);

    // Show time is the start time plus app time: 10 + 4 = 14. The further 6.5 s make 20.5, past
    // the end time of 20.
    advance(4.0);
    ASSERT_EQ(app.renderFrame(), S_OK);
    EXPECT_FLOAT_EQ(app.showTime(), 14.0f);

    // Past the end time: render fails without drawing, which ends the program.
    advance(6.5);
    // The record is emptied so that the two -1 results speak of the failing frame alone and not of
    // the frames drawn before it.
    app.null()->clearCalls();
    EXPECT_EQ(app.renderFrame(), E_FAIL);
    EXPECT_EQ(app.null()->findCall("Clear"), -1);
    EXPECT_EQ(app.null()->findCall("BeginScene"), -1);
}

// Without data/script.lua the overlay's error line names it and the folder looked in, as
// standard error does; the show stands at 0.
TEST_F(DemoAppTest, AMissingScriptIsNamedInTheOverlay) {
    // openShow without a script argument writes no data/script.lua, while the folder itself exists
    // and the app still opens.
    ASSERT_TRUE(openShow("no-script"));
    NullDemoApp& app = *app_;
    advance(0.5);
    testing::internal::CaptureStderr();
    ASSERT_EQ(app.renderFrame(), S_OK);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string text = "data/script.lua not found in " + std::filesystem::current_path().string();
    EXPECT_FALSE(app.scriptLoaded());
    ASSERT_GE(app.loadReport().lineCount(), 1);
    EXPECT_EQ(std::string(app.loadReport().line(0)), "error: " + text);
    EXPECT_NE(err.find(text + "\n"), std::string::npos) << err;
}

// The first frame loads the script and sets the clear colour; render() is then called directly, so
// the record holds exactly one drawing pass.
TEST_F(DemoAppTest, RenderClearsBeginsDrawsTheOverlayAndEnds) {
    ASSERT_TRUE(openShow("render", "setclearcolor(0, 0, 255, 255)\n"));
    NullDemoApp& app = *app_;
    advance(0.1);
    ASSERT_EQ(app.renderFrame(), S_OK);
    advance(0.1);
    NullDeviceControl* null = app.null();
    null->clearCalls();
    ASSERT_EQ(app.render(), S_OK);
    const int clear = null->findCall("Clear");
    ASSERT_GE(clear, 0);
    const NullCall& c = null->calls()[clear];
    // Recorded as count, flags, colour, z, stencil.
    EXPECT_EQ(c.arg(0), 0u);
    EXPECT_EQ(c.arg(1), D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    // The script's red, green, blue and alpha of 0, 0, 255, 255 arrive packed as alpha, red,
    // green, blue: 0xFF0000FF.
    EXPECT_EQ(c.arg(2), 0xFF0000FFu);
    EXPECT_EQ(c.argFloat(3), 1.0f);
    EXPECT_EQ(c.arg(4), 0u);
    // Each search starts at the index of an earlier call, so what is found lies in the expected
    // order. A call that is missing gives -1 and fails the comparisons below.
    const int begin = null->findCall("BeginScene", clear);
    const int draw = null->findCall("DrawPrimitive", begin);
    const int end = null->findCall("EndScene", begin);
    EXPECT_GT(begin, clear);
    EXPECT_GT(draw, begin);  // the overlay's text
    EXPECT_GT(end, draw);
    EXPECT_FALSE(null->inScene());
}

// A kind of effect that only notes the times it is drawn at, and where in the frame.
struct ProbeModule : EffectModule {
    // The effect writes into its module, because the show owns the effects it creates while the
    // test holds the module. The module must therefore outlive every effect made from it.
    struct Probe : Effect {
        explicit Probe(ProbeModule& m) : module(m) {}
        int kindId() const override { return 7; }
        bool init(int, lua_State*) override { return true; }
        void render(Show& show, float time, float) override {
            module.times.push_back(time);
            // Noted during the draw itself, since the scene is closed again by the time
            // renderFrame returns.
            module.inScene.push_back(asNullDevice(show.device)->inScene());
        }
        void shutdown(int) override {}
        ProbeModule& module;
    };
    int kindCount() const override { return 1; }
    int kindId(int) const override { return 7; }
    std::unique_ptr<Effect> create(int) override { return std::make_unique<Probe>(*this); }
    // The two lists grow together, one entry per draw, so equal indices belong to the same draw.
    std::vector<float> times;
    std::vector<bool> inScene;
};

TEST_F(DemoAppTest, LayersDrawAtTheShowTimeInsideTheScene) {
    ASSERT_TRUE(openShow("layers", "setstarttime(5) l = layer(7) start(0, l) stop(100, l)\n"));
    NullDemoApp& app = *app_;
    ProbeModule probe;
    // The module has to be added before the first frame, which runs the script; otherwise layer(7)
    // would name an unknown kind and the script would fail.
    addEffectModule(app.show(), &probe);
    advance(0.1);
    ASSERT_EQ(app.renderFrame(), S_OK);
    ASSERT_TRUE(app.scriptLoaded());
    // Draws of the loading frame are forgotten, so what remains comes from the next frame alone:
    // start time 5 plus 2.5 s gives 7.5.
    probe.times.clear();
    probe.inScene.clear();
    advance(2.5);
    ASSERT_EQ(app.renderFrame(), S_OK);
    EXPECT_EQ(probe.times, (std::vector<float>{7.5f}));
    EXPECT_EQ(probe.inScene, (std::vector<bool>{true}));
    // The probe is a local and is gone before TearDown resets the app. Closing here drops the
    // layers while the module they refer to still exists.
    app.close();
}

// The script first makes and schedules a valid layer of kind 7 and only then fails, as no kind 1
// is registered. One layer therefore exists when the load is given up.
TEST_F(DemoAppTest, LayersOfAFailedScriptAreNotDrawn) {
    ASSERT_TRUE(openShow("failed-layers", "l = layer(7) start(0, l) stop(100, l) layer(1)\n"));
    NullDemoApp& app = *app_;
    ProbeModule probe;
    addEffectModule(app.show(), &probe);
    testing::internal::CaptureStderr();
    advance(0.1);
    app.renderFrame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Invalid effect id for 'layer'"), std::string::npos) << err;
    EXPECT_FALSE(app.scriptLoaded());
    EXPECT_EQ(layerCount(app_->show()), 1u);  // kept, undrawn, until the next load
    // Called directly because renderFrame would skip the frame: after a failed script the clock
    // stands still.
    ASSERT_EQ(app.render(), S_OK);
    EXPECT_TRUE(probe.times.empty());
    // Closed before the local probe goes, since the layer kept from the failed script still refers
    // to it.
    app.close();
}

// Without its archive a packed show does not start: "Failed to unpack script.lua", the
// reason on standard error (no box without a display).
TEST_F(DemoAppTest, PackedModeWithoutItsScriptDoesNotStart) {
    // Both streams are captured, as the short message goes to standard output and the detailed
    // reason to standard error.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool opened = openShow("packed-without-archive", nullptr, {.developmentMode = false});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Failed to unpack script.lua\n"), std::string::npos);
    EXPECT_FALSE(opened);
    EXPECT_NE(err.find(": data.rar not found in " + std::filesystem::current_path().string() + "\n"),
              std::string::npos) << err;
}

TEST_F(DemoAppTest, PackedModeDrawsNoOverlayAndIgnoresSpace) {
    // The steps of openShow are written out here because the archive must be in the folder before
    // open(), which fails in packed mode without it. The script is stored as script.lua, without
    // the data/ prefix it has on disk.
    folder_.emplace("packed");
    ASSERT_TRUE(rartest::writeFile("data.rar", rartest::storedArchive({{"script.lua", rartest::bytesOf("setendtime(5)")}},
                                                                      "tern")));
    app_.emplace();
    timer.use(*app_);
    app_->dataSettings = {.developmentMode = false, .password = ArchivePassword("tern")};
    ASSERT_EQ(app_->open(), S_OK);
    NullDemoApp& app = *app_;
    EXPECT_FALSE(app.watcherRunning());
    // Nor is the overlay's font made: no glyph texture.
    EXPECT_EQ(app.overlayFont(), nullptr);
    // The call record has not been cleared since opening, so this covers everything done while the
    // device objects were made.
    EXPECT_EQ(app.null()->findCall("CreateTexture"), -1);
    advance(0.1);
    app.renderFrame();
    EXPECT_TRUE(app.scriptLoaded());
    app.null()->clearCalls();
    ASSERT_EQ(app.render(), S_OK);
    EXPECT_GE(app.null()->findCall("Clear"), 0);
    EXPECT_EQ(app.null()->findCall("DrawPrimitive"), -1);
    // In development mode this release would move the counter from running to paused; here the
    // show simply runs on.
    app.msgProc(nullptr, WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(app.restartCounter(), RESTART_RUNNING);
    EXPECT_TRUE(app.ready());
}

// A refused BeginScene is not fatal: render still reports success, so the program goes on to the
// next frame. EndScene must not follow, as no scene was opened.
TEST_F(DemoAppTest, FailedBeginSceneSkipsTheFrame) {
    ASSERT_TRUE(openShow("begin-fails"));
    NullDemoApp& app = *app_;
    app.null()->failNext("BeginScene", E_FAIL);
    app.null()->clearCalls();
    EXPECT_EQ(app.render(), S_OK);
    EXPECT_EQ(app.null()->findCall("EndScene"), -1);
    EXPECT_EQ(app.null()->findCall("DrawPrimitive"), -1);
}

// No effect kind 1 is registered, so the script stops with an error. The clock then stays stopped,
// and even 3 s later the app time is 0 and nothing is cleared or drawn.
TEST_F(DemoAppTest, ScriptErrorLeavesTheTimerFrozenAtZero) {
    ASSERT_TRUE(openShow("script-error", "layer(1)\n"));
    NullDemoApp& app = *app_;
    testing::internal::CaptureStderr();
    advance(0.1);
    app.renderFrame();
    // The captured text is dropped; the capture only keeps the expected script error out of the
    // test's output.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(app.scriptLoaded());
    EXPECT_TRUE(app.timer().stopped());
    advance(3.0);
    app.null()->clearCalls();
    EXPECT_EQ(app.renderFrame(), S_OK);  // skipped: the stopped clock reports no elapsed time
    EXPECT_EQ(app.null()->findCall("Clear"), -1);
    EXPECT_EQ(app.timerCommand(TIMER_APPTIME), 0.0f);
}

// One step of a key sequence: the message to send, then the state expected right after it. The
// steps build on each other, so their order matters.
struct KeyStep {
    UINT message;
    WPARAM key;
    std::int32_t counter;  // after the message
    bool ready;
};

// The first release pauses and the second asks for a restart, which the next frame carries out.
// Between them ready() is false only while paused.
TEST_F(DemoAppTest, SpaceReleasesWalkTheRestartCounter) {
    ASSERT_TRUE(openShow("space", "setendtime(50)\n"));
    NullDemoApp& app = *app_;
    advance(0.1);
    app.renderFrame();
    ASSERT_EQ(app.restartCounter(), RESTART_RUNNING);
    const KeyStep steps[] = {
        {WM_KEYDOWN, VK_SPACE, RESTART_RUNNING, true},  // presses do nothing
        {WM_KEYUP, 'A', RESTART_RUNNING, true},
        {WM_KEYUP, VK_SPACE, RESTART_PAUSED, false},
        {WM_KEYUP, VK_SPACE, RESTART_PENDING, true},
        {WM_KEYUP, VK_SPACE, RESTART_PENDING, true},  // ignored until the restart
    };
    for (const KeyStep& s : steps) {
        app.msgProc(nullptr, s.message, s.key, 0);
        EXPECT_EQ(app.restartCounter(), s.counter) << s.message << " " << s.key;
        EXPECT_EQ(app.ready(), s.ready);
    }
    // These 2 s pass before the restart and are thrown away by it, hence the app time of 0 below.
    advance(2.0);
    app.renderFrame();  // the restart
    EXPECT_EQ(app.restartCounter(), RESTART_RUNNING);
    EXPECT_EQ(app.timerCommand(TIMER_APPTIME), 0.0f);
}

TEST_F(DemoAppTest, EditedScriptRunsAgainOnlyAtTheNextRestart) {
    // The global runs counts executions and is passed on as the start time, so startTime shows how
    // often the script has run: 1 after the first load, 2 after a second.
    ASSERT_TRUE(openShow("reload", "runs = (runs or 0) + 1 setstarttime(runs)\n"));
    NullDemoApp& app = *app_;
    advance(0.1);
    app.renderFrame();
    ASSERT_EQ(app.show().startTime, 1.0f);

    // A restart without an edit does not run the script.
    app.msgProc(nullptr, WM_KEYUP, VK_SPACE, 0);
    // Two releases are needed, one to pause and one to request the restart. They repeat the first
    // load's conditions except for the reload request, which is no longer set.
    app.msgProc(nullptr, WM_KEYUP, VK_SPACE, 0);
    advance(0.1);
    app.renderFrame();
    EXPECT_EQ(app.show().startTime, 1.0f);

    // Only the time stamp changes, by two seconds, so the file counts as edited though its text is
    // the same.
    bumpModificationTime(DemoApp::kScriptFile);
    // Waits in real time, polling every 20 ms for up to about 10 s, because the watcher notices
    // files independently of the manual clock.
    ASSERT_TRUE(waitForReload(app));
    advance(0.1);
    app.renderFrame();  // running: the edit waits
    EXPECT_EQ(app.show().startTime, 1.0f);
    EXPECT_TRUE(app.reloadRequested());

    app.msgProc(nullptr, WM_KEYUP, VK_SPACE, 0);
    app.msgProc(nullptr, WM_KEYUP, VK_SPACE, 0);
    advance(0.1);
    app.renderFrame();
    EXPECT_EQ(app.show().startTime, 2.0f);  // the state keeps the script's globals
    EXPECT_FALSE(app.reloadRequested());
}

// The first texel of level 0.
DWORD firstTexel(IDirect3DTexture8* texture) {
    D3DLOCKED_RECT r{};
    // A missing texture or a failed lock gives 0. The lock must be released again before
    // returning, so the texel is copied out first.
    if (!texture || texture->LockRect(0, &r, nullptr, 0) != S_OK) return 0;
    const DWORD texel = *static_cast<const DWORD*>(r.pBits);
    texture->UnlockRect(0);
    return texel;
}

// An edit must reach the texture entry that uses the file, also when the file is only the mask of
// another image. The entry keeps its index, so numbers the script already holds stay valid, while
// the texture behind it is replaced.
TEST_F(DemoAppTest, EditedImagesMakeAReloadPendingAndAreReloadedInPlace) {
    ASSERT_TRUE(openShow("assets", "loadtexture(\"pic.png\")\n"
                                   "loadalphatexture(\"masked.png\", \"mask.png\")\n"));
    const std::filesystem::path fixtures =
        std::filesystem::path(DEMO_SOURCE_DIR) / "tests/resources/fixtures";
    // The images are copied after openShow, which makes the folder, and before the first frame, in
    // which the script loads them. All three start as the same picture.
    for (const char* name : {"pic.png", "masked.png", "mask.png"})
        std::filesystem::copy_file(fixtures / "colour.png", std::string("data/") + name);
    NullDemoApp& app = *app_;
    advance(0.1);
    ASSERT_EQ(app.renderFrame(), S_OK);
    // Three files make two entries, since the mask is merged into masked.png's texture; all three
    // are still watched.
    ASSERT_EQ(app_->show().textures.textureCount(), 2);
    // The beats file beside the script is looked for at every load, so creating it counts.
    const std::vector<std::string> expected = {DemoApp::kScriptFile, "data/pic.png",
                                               "data/masked.png", "data/mask.png", DemoApp::kBeatsFile};
    EXPECT_EQ(app.watchedFiles(), expected);
    const DWORD colourTexel = firstTexel(app_->show().textures.textureAt(0));

    struct Case {
        const char* file;   // edited
        int texture;        // the entry it belongs to
    };
    for (const Case c : {Case{"pic.png", 0}, Case{"mask.png", 1}}) {
        // A real pause gives the watcher time to report a change that did not happen, such as one
        // left over from the previous reload. Without it the check that no reload is requested
        // could pass too early.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_FALSE(app.reloadRequested()) << c.file;
        const std::string path = std::string("data/") + c.file;
        std::filesystem::copy_file(fixtures / "grey.png", path,
                                   std::filesystem::copy_options::overwrite_existing);
        bumpModificationTime(path.c_str());
        ASSERT_TRUE(waitForReload(app)) << c.file;
        // Taken before the restart and used later only as an address to compare with; it is not
        // read through once the texture has been replaced.
        IDirect3DTexture8* old = app_->show().textures.textureAt(c.texture);

        app.msgProc(nullptr, WM_KEYUP, VK_SPACE, 0);
        app.msgProc(nullptr, WM_KEYUP, VK_SPACE, 0);
        advance(0.1);
        app.renderFrame();
        EXPECT_FALSE(app.reloadRequested()) << c.file;
        EXPECT_EQ(app_->show().textures.textureCount(), 2) << c.file;
        EXPECT_EQ(app_->show().textures.findTexture(c.texture ? "masked.png" : "pic.png"), c.texture);
        EXPECT_NE(app_->show().textures.textureAt(c.texture), old) << c.file;
    }
    // The colour of pic.png is now grey's; masked.png keeps its colour with grey's alpha.
    const DWORD greyTexel = firstTexel(app_->show().textures.textureAt(0));
    // The two pictures must differ here, or the reload of pic.png would not be proven by its
    // texel.
    EXPECT_NE(greyTexel, colourTexel);
    // The low byte of the grey texel becomes the alpha and the colour bytes stay. With a colour
    // texel of 0xFF102030 and a grey one of 0xFF808080, for example, the result would be
    // 0x80102030.
    EXPECT_EQ(firstTexel(app_->show().textures.textureAt(1)),
              (colourTexel & 0xFFFFFFu) | ((greyTexel & 0xFFu) << 24));
}

// Direct3D 8 refuses a reset while default pool objects are alive, so they must be released first.
// The capture texture and the bound overlay buffer put that to the test.
TEST_F(DemoAppTest, LostDeviceIsResetAfterTheOverlayHasDrawn) {
    ASSERT_TRUE(openShow("reset", "createcapturetexture(\"cap\", 64, 64)\n"));
    NullDemoApp& app = *app_;
    advance(0.1);
    ASSERT_EQ(app.renderFrame(), S_OK);
    advance(0.1);
    ASSERT_EQ(app.renderFrame(), S_OK);  // the overlay's buffer is bound now
    // The device counts as lost for one frame: the first frame after this only waits and the
    // second resets it. Both return S_OK, as a lost device does not end the program.
    app.null()->loseDevice(1);
    advance(0.1);
    EXPECT_EQ(app.renderFrame(), S_OK);  // lost: wait
    advance(0.1);
    EXPECT_EQ(app.renderFrame(), S_OK);  // reset
    EXPECT_EQ(app.null()->counters().resets, 1u);
    EXPECT_FALSE(app.null()->diagnostics()->hasViolation(NullRule::ResetWithDefaultPoolObjects))
        << app.null()->diagnostics()->describeViolations();
    // The next frame has to draw again and have depth testing on, which shows that objects and
    // states were set up anew after the reset.
    app.null()->clearCalls();
    advance(0.1);
    ASSERT_EQ(app.renderFrame(), S_OK);
    EXPECT_GE(app.null()->findCall("DrawPrimitive"), 0);
    EXPECT_EQ(app.null()->renderState(D3DRS_ZENABLE), 1u);
}

// The app object is still alive after close(), so its members can be read here; TearDown destroys
// it later, after it has already been closed once.
TEST_F(DemoAppTest, DeletingDeviceObjectsDropsLayersAndTheDeviceCopy) {
    ASSERT_TRUE(openShow("delete", ""));
    NullDemoApp& app = *app_;
    advance(0.1);
    app.renderFrame();
    app.close();
    EXPECT_EQ(layerCount(app_->show()), 0u);
    EXPECT_EQ(app.runner().device(), nullptr);
    EXPECT_EQ(app.overlayFont(), nullptr);
}

}  // namespace
