// Capture markers in every order a script can put them, textures that cannot serve, and
// resets between frames: after each frame the target, the depth buffer and every reference
// count are what they were before it, and the device saw no misuse.
#include <unistd.h>

#include <filesystem>
#include <random>

#include "resources/data/data_access.h"
#include "script/clear.h"
#include "tests/capture/capture_fixture.h"

namespace {

namespace fs = std::filesystem;

// In a scratch show folder whose data/ holds one image, for a file texture.
class CaptureOrderTest : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        folder_ = fs::temp_directory_path() / ("capture-test-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "data");
        fs::copy_file(fs::path(DEMO_SOURCE_DIR) / "tests/resources/fixtures/blue.png",
                      folder_ / "data" / "file.png", fs::copy_options::overwrite_existing);
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        CaptureFixture::TearDown();
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    fs::path folder_, previous_;
};

// Textures: 'cap' 256 x 256, 'big' 1024 x 600 (larger than the screen),
// 'file.png' a file texture (cannot be a target), 'none' never made.
const char* const kTextures =
    "createcapturetexture('cap', 256, 256)\ncreatecapturetexture('big', 1024, 600)\n"
    "createcapturetexture('other', 128, 64)\nloadtexture('file.png')\n";

TEST_F(CaptureOrderTest, EveryOrderLeavesTheFrameAsItFoundIt) {
    struct Case {
        const char* name;
        const char* layers;  // after the textures; every layer gets start(0, l)
        bool openAtFrameEnd;
    } cases[] = {
        {"begin, end", "layer(3, 'cap', 0) layer(0, 'x') layer(3, 'cap', 1)", false},
        {"begin only", "layer(3, 'cap', 0) layer(0, 'x')", true},
        {"end only", "layer(3, 'cap', 1) layer(0, 'x')", false},
        {"end, then begin", "layer(3, 'cap', 1) layer(3, 'cap', 0) layer(0, 'x')", true},
        {"begin, begin, end", "layer(3, 'cap', 0) layer(3, 'other', 0) layer(3, 'cap', 1)",
         false},
        {"begin, end, end", "layer(3, 'cap', 0) layer(3, 'cap', 1) layer(3, 'other', 1)", false},
        {"two pairs", "layer(3, 'cap', 0) layer(3, 'cap', 1) layer(3, 'other') "
                      "layer(0, 'cap') layer(3, 'other', 1) layer(0, 'other')",
         false},
        {"larger than the depth surface", "layer(3, 'big', 0) layer(0, 'x') layer(3, 'big', 1)",
         false},
        {"larger one left open", "layer(3, 'big', 0) layer(0, 'x')", true},
        {"unknown names", "layer(3, 'none', 0) layer(3, 'none', 1)", false},
        {"a file texture", "layer(3, 'file.png', 0) layer(0, 'x') layer(3, 'file.png', 1)", false},
        {"begin by the missing argument", "layer(3, 'cap') layer(0, 'x')", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyAllLayers(show_);
        show_.textures.deleteAllTextures();
        std::string script = kTextures;
        std::string layers = c.layers;
        script += "l = 0\n";
        for (size_t at = layers.find("layer("); at != std::string::npos;
             at = layers.find("layer(", at + 1)) {
            const size_t close = layers.find(')', at);
            script += "l = " + layers.substr(at, close - at + 1) + " start(0, l)\n";
        }
        std::string out;
        ASSERT_EQ(run(script, &out), 0);
        ASSERT_EQ(show_.textures.textureKind(3), TEXTURE_FILE) << out;
        prepareAllLayers(show_);
        const DeviceSnapshot before = snapshot();
        ASSERT_EQ(device_->BeginScene(), S_OK);
        for (size_t i = 0; i < layerCount(show_); ++i) findLayer(show_, int(i))->render(show_, 1.0f);
        EXPECT_EQ(slots().captureOpen(), c.openAtFrameEnd);
        runAfterLayersHooks(show_);
        ASSERT_EQ(device_->EndScene(), S_OK);
        EXPECT_FALSE(slots().captureOpen());
        EXPECT_EQ(slots().depthSlot(), nullptr);
        expectSameDevice(before, snapshot(), c.name);
        // And the same again in a second frame, then across a reset.
        frame(2.0f);
        expectSameDevice(before, snapshot(), std::string(c.name) + ", again");
        ASSERT_EQ(reset(), S_OK);
        const DeviceSnapshot afterReset = snapshot();
        frame(3.0f);
        expectSameDevice(afterReset, snapshot(),
                         std::string(c.name) + ", after a reset");
        EXPECT_TRUE(null().diagnostics()->violations().empty()) << null().diagnostics()->describeViolations();
    }
}

TEST_F(CaptureOrderTest, LargeTextureIsDrawnWithItsOwnDepthBuffer) {
    ASSERT_EQ(run(std::string(kTextures) + "b = layer(3, 'big', 0)\nstart(0, b)\n"
                                           "e = layer(3, 'big', 1)\nstart(0, e)\n"),
              0);
    prepareAllLayers(show_);
    IDirect3DSurface8* screenDepth = null().depthStencil();
    ASSERT_EQ(device_->BeginScene(), S_OK);
    capture(0)->render(show_, 0.0f, 0.0f);
    EXPECT_TRUE(slots().captureOpen());
    ASSERT_NE(show_.textures.captureDepthAt(1), nullptr);
    EXPECT_EQ(null().depthStencil(), show_.textures.captureDepthAt(1));
    EXPECT_EQ(null().viewport().Width, 1024u);
    // The layer clear of a full-screen capture (colour and depth) is no longer refused.
    EXPECT_EQ(clearTarget(show_, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 1.0f, 0), S_OK);
    EXPECT_EQ(slots().depthSlot(), screenDepth);
    capture(1)->render(show_, 0.0f, 0.0f);
    ASSERT_EQ(device_->EndScene(), S_OK);
    EXPECT_EQ(null().depthStencil(), screenDepth);
    EXPECT_EQ(slots().depthSlot(), nullptr);
}

// Random marker layers, capture textures released around resets and frames in any order.
TEST_F(CaptureOrderTest, RandomMarkersAndResets) {
    std::mt19937 rng(3);
    const char* names[] = {"'cap'", "'big'", "'other'", "'none'", "{}", "nil", "7"};
    const char* modes[] = {"0", "1", "-2", "0/0", "'x'", "1e300", ""};
    for (int round = 0; round < 40; ++round) {
        destroyAllLayers(show_);
        std::string script = kTextures;
        for (int n = 0; n < 8; ++n) {
            std::string mode = modes[rng() % std::size(modes)];
            script += std::string("l = layer(") + (rng() % 4 ? "3" : "0") + ", " +
                      names[rng() % std::size(names)] + (mode.empty() ? "" : ", " + mode) +
                      ")\nstart(" + std::to_string(rng() % 3) + ", l)\n";
        }
        ASSERT_EQ(run(script), 0) << script;
        prepareAllLayers(show_);
        DeviceSnapshot before = snapshot();
        for (int f = 0; f < 4; ++f) {
            frame(float(f));
            expectSameDevice(before, snapshot(), script);
            if (rng() % 3 == 0) {
                // The capture textures and their depth surfaces are new objects after it.
                ASSERT_EQ(reset(), S_OK) << script;
                before = snapshot();
            }
        }
        ASSERT_TRUE(null().diagnostics()->violations().empty()) << script << null().diagnostics()->describeViolations();
    }
}

}  // namespace
