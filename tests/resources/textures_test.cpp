/*
 * Checks the texture library against a null Direct3D 8 device and real image files in a scratch
 * folder. The tests add, find, reload, bind and delete textures by name or index, then compare the
 * library's answers with the device's live objects, the texels and the text printed on standard
 * output. Images come through a DataSource, which some tests replace with one that reads an
 * archive. Paths such as "data/first.png" are relative, so the scratch folder has to be the
 * working directory while a test runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/d3dx/d3dx8.h"
#include "resources/data/data_access.h"
#include "resources/textures/texture_library.h"
#include "tests/archive/rar_writer.h"
#include "tests/script/null_device_fixture.h"
#include "tests/d3d/null_report.h"

namespace fs = std::filesystem;

namespace {

// A scratch show folder with the image fixtures in data/, made the working directory.
class Textures : public ::testing::Test {
protected:
    // The default argument lets TEST_F build the fixture without arguments, while a derived
    // fixture can hand in other adapters. They must be known here, because d_ is taken from
    // device_ during construction.
    explicit Textures(std::vector<NullAdapterConfig> adapters = {NullAdapterConfig{}})
        : device_(std::move(adapters)) {}

    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("textures-test-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "data" / "sub");
        const fs::path fixtures = fs::path(DEMO_SOURCE_DIR) / "tests/resources/fixtures";
        for (const char* name : {"colour.png", "grey.png", "blue.png", "broken.png"})
            fs::copy_file(fixtures / name, folder_ / "data" / name);
        // The same picture under other names: the library tells entries apart by name, so a copy
        // yields a second entry with equal texels.
        fs::copy_file(fixtures / "colour.png", folder_ / "data" / "Colour.png");
        fs::copy_file(fixtures / "colour.png", folder_ / "data" / "colour2.png");
        fs::copy_file(fixtures / "colour.png", folder_ / "data" / "sub" / "colour.png");
        // Kept so that TearDown can go back.
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        // Leaves the folder before deleting it; a process whose working directory is gone fails on
        // later relative paths.
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

    // Runs `f` and returns what it printed on standard output.
    template <class F>
    std::string printed(F f) {
        // gtest allows one capture of standard output at a time, so calls of printed must not be
        // nested.
        testing::internal::CaptureStdout();
        f();
        // Pushes out text that stdio still buffers while the capture is on.
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    // Counts since the last clearCalls, which shows whether a texture was really created or
    // answered from an existing entry.
    int createTextureCalls() const {
        const auto& calls = device_.control().calls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                               [](const NullCall& c) { return c.is("CreateTexture"); }));
    }

    // The order matters: d_ comes from device_ and lib_ is built on data_. Destruction runs
    // backwards, so the library goes before its data source and the device.
    NullDeviceHolder device_;
    IDirect3DDevice8* d_ = device_.device();
    DataSource data_;
    TextureLibrary lib_{data_};
    fs::path folder_, previous_;
};

TEST_F(Textures, LoadsOnceAndFindsByExactName) {
    device_.control().clearCalls();
    // The inner check is on the returned index, the outer one on the printed text: a successful
    // load is silent.
    EXPECT_EQ(printed([&] { EXPECT_EQ(lib_.addTexture(d_, "colour.png"), 0); }), "");
    EXPECT_EQ(lib_.addTexture(d_, "colour.png"), 0);
    // Two adds of one name made a single texture; the second was answered by name.
    EXPECT_EQ(createTextureCalls(), 1);
    EXPECT_EQ(lib_.addTexture(d_, "Colour.png"), 1);  // names are case-sensitive
    EXPECT_EQ(lib_.findTexture("colour.png"), 0);
    // Names are not trimmed either, so a trailing blank makes a different name.
    EXPECT_EQ(lib_.findTexture("colour.png "), -1);
    EXPECT_EQ(lib_.findTexture("COLOUR.PNG"), -1);
    EXPECT_EQ(lib_.textureKind(0), TEXTURE_FILE);

    const D3DXIMAGE_INFO* info = lib_.imageInfoAt(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Width, 8u);
    EXPECT_EQ(info->Height, 8u);
    EXPECT_EQ(info->ImageFileFormat, D3DXIFF_PNG);
    IDirect3DTexture8* texture = lib_.textureAt(0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetLevelCount(), 4u);  // 8, 4, 2, 1
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    // Direct3D itself brings managed textures through a device reset, so file textures need no
    // restoring.
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    // -1 is also what findTexture answers for an unknown name, so its result can be passed on
    // unchecked.
    EXPECT_EQ(lib_.textureAt(-1), nullptr);
    EXPECT_EQ(lib_.imageInfoAt(-1), nullptr);
}

TEST_F(Textures, NamesWithADirectoryReadFromBelowData) {
    // The directory stays part of the name, so this entry is distinct from a plain "colour.png".
    EXPECT_EQ(lib_.addTexture(d_, "sub/colour.png"), 0);
    EXPECT_EQ(lib_.textureName(0), "sub/colour.png");
}

TEST_F(Textures, UnreadableImagesPrintTheirNameAndAddNothing) {
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"missing.png", "Failed to load texture missing.png\n"},
        {"broken.png", "Failed to load texture broken.png\n"},
        {"", "Failed to load texture \n"},
        {"sub", "Failed to load texture sub\n"},  // a directory
    };
    // Each bad name is tried as a plain texture, as the colour image beside a good alpha image,
    // and as the alpha image beside a good colour image. The message names the image that failed,
    // not the entry.
    for (const Case& c : cases) {
        EXPECT_EQ(printed([&] { EXPECT_EQ(lib_.addTexture(d_, c.name), -1); }), c.message);
        EXPECT_EQ(printed([&] { EXPECT_EQ(lib_.addAlphaTexture(d_, c.name, "grey.png"), -1); }),
                  c.message);
        EXPECT_EQ(printed([&] { EXPECT_EQ(lib_.addAlphaTexture(d_, "colour.png", c.name), -1); }),
                  c.message);
    }
    // This covers the third form too: a colour image that loaded well must not stay behind as an
    // entry when its alpha image fails.
    EXPECT_EQ(lib_.textureCount(), 0);
    EXPECT_TRUE(reportsOf(d_).violations().empty()) << reportsOf(d_).describeViolations();
}

// Every level of the merged texture: red, green and blue of the colour texture, alpha from
// the low byte of the alpha image's texture, each loaded on its own for comparison.
void expectMerged(IDirect3DTexture8* merged, IDirect3DTexture8* colour,
                  IDirect3DTexture8* alpha) {
    // A failed ASSERT only leaves this function, which must return void for it; the calling test
    // goes on.
    ASSERT_EQ(merged->GetLevelCount(), colour->GetLevelCount());
    for (UINT level = 0; level < merged->GetLevelCount(); ++level) {
        D3DSURFACE_DESC d{};
        // The merged level's size drives the loops for all three textures, so the colour and alpha
        // images must be at least as large.
        merged->GetLevelDesc(level, &d);
        D3DLOCKED_RECT m{}, c{}, a{};
        ASSERT_EQ(merged->LockRect(level, &m, nullptr, 0), S_OK);
        ASSERT_EQ(colour->LockRect(level, &c, nullptr, 0), S_OK);
        ASSERT_EQ(alpha->LockRect(level, &a, nullptr, 0), S_OK);
        for (UINT y = 0; y < d.Height; ++y)
            for (UINT x = 0; x < d.Width; ++x) {
                // Pitch counts bytes and may exceed four times the width, so the row offset is
                // added to a byte pointer before the cast to DWORD.
                auto texel = [&](const D3DLOCKED_RECT& r) {
                    return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(r.pBits) +
                                                          y * r.Pitch)[x];
                };
                // For example, a colour texel 0xFF102030 and an alpha texel 0xFF0000C0 give
                // 0xC0102030; the colour image's own alpha is dropped.
                const DWORD expected = (texel(c) & 0xFFFFFF) | ((texel(a) & 0xFF) << 24);
                ASSERT_EQ(texel(m), expected) << "level " << level << " at " << x << "," << y;
            }
        merged->UnlockRect(level);
        colour->UnlockRect(level);
        alpha->UnlockRect(level);
    }
}

TEST_F(Textures, AlphaImagesGiveTheirBlueChannelAsAlphaInEveryLevel) {
    for (const char* alphaName : {"grey.png", "blue.png"}) {
        // Without this the second round would find "colour.png" by name and ignore the new alpha
        // image.
        lib_.deleteAllTextures();
        const int merged = lib_.addAlphaTexture(d_, "colour.png", alphaName);
        ASSERT_EQ(merged, 0) << alphaName;
        EXPECT_EQ(lib_.textureKind(merged), TEXTURE_WITH_ALPHA);
        // Loads the copy, because "colour.png" already names the merged entry and would return
        // that one.
        const int colour = lib_.addTexture(d_, "colour2.png");
        const int alpha = lib_.addTexture(d_, alphaName);
        expectMerged(lib_.textureAt(merged), lib_.textureAt(colour), lib_.textureAt(alpha));
    }
    // The alpha texture was released after the merge: only the three entries live.
    const auto live = reportsOf(d_).liveObjects();
    // Merged, colour and alpha of the second round; those of the first went with
    // deleteAllTextures.
    EXPECT_EQ(std::count_if(live.begin(), live.end(),
                            [](const auto& o) { return o.kind == NullObjectKind::Texture; }),
              3);
}

TEST_F(Textures, AnExistingNameIgnoresTheAlphaImage) {
    ASSERT_EQ(lib_.addTexture(d_, "colour.png"), 0);
    // The silence shows more than the index: the missing alpha image is not even tried. The entry
    // also keeps its kind.
    EXPECT_EQ(printed([&] { EXPECT_EQ(lib_.addAlphaTexture(d_, "colour.png", "missing.png"), 0); }), "");
    EXPECT_EQ(lib_.textureKind(0), TEXTURE_FILE);
    EXPECT_EQ(lib_.textureCount(), 1);
}

// The texels of level 0.
std::vector<DWORD> topLevel(IDirect3DTexture8* texture) {
    // Row by row from the top left. If the lock fails the result is empty, which no real texture's
    // texels equal.
    std::vector<DWORD> out;
    D3DSURFACE_DESC d{};
    texture->GetLevelDesc(0, &d);
    D3DLOCKED_RECT r{};
    if (texture->LockRect(0, &r, nullptr, 0) != S_OK) return out;
    for (UINT y = 0; y < d.Height; ++y)
        for (UINT x = 0; x < d.Width; ++x)
            out.push_back(reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(r.pBits) +
                                                         y * r.Pitch)[x]);
    texture->UnlockRect(0);
    return out;
}

TEST_F(Textures, ReloadPutsTheEditedImageIntoTheSameIndex) {
    fs::copy_file("data/colour.png", "data/first.png");
    ASSERT_EQ(lib_.addTexture(d_, "first.png"), 0);
    ASSERT_EQ(lib_.addTexture(d_, "grey.png"), 1);
    const std::vector<DWORD> before = topLevel(lib_.textureAt(0));
    const std::vector<DWORD> grey = topLevel(lib_.textureAt(1));
    // If both images had the same texels, the comparisons after the reload would prove nothing.
    ASSERT_NE(before, grey);

    fs::copy_file("data/grey.png", "data/first.png", fs::copy_options::overwrite_existing);
    // The entry keeps its index and name while its texture is replaced, so indices held elsewhere
    // stay valid.
    EXPECT_TRUE(lib_.reloadTexture(d_, 0));
    EXPECT_EQ(lib_.findTexture("first.png"), 0);
    EXPECT_EQ(lib_.textureCount(), 2);
    EXPECT_EQ(topLevel(lib_.textureAt(0)), grey);

    // A broken edit keeps the last good texels, with the load's message.
    fs::copy_file("data/broken.png", "data/first.png", fs::copy_options::overwrite_existing);
    // The new image must therefore be loaded before the old texture is let go.
    EXPECT_EQ(printed([&] { EXPECT_FALSE(lib_.reloadTexture(d_, 0)); }),
              "Failed to load texture first.png\n");
    EXPECT_EQ(topLevel(lib_.textureAt(0)), grey);

    // A capture texture has no file to read again, and with entries 0 to 2 present, 3 and -1 lie
    // just outside the range.
    ASSERT_EQ(lib_.addCaptureTexture(d_, "cap", 16, 16), 2);
    EXPECT_FALSE(lib_.reloadTexture(d_, 2));
    EXPECT_FALSE(lib_.reloadTexture(d_, 3));
    EXPECT_FALSE(lib_.reloadTexture(d_, -1));
    // Only the three entries' textures live: the replaced one was released.
    const auto live = reportsOf(d_).liveObjects();
    // Two file textures and the capture texture.
    EXPECT_EQ(std::count_if(live.begin(), live.end(),
                            [](const auto& o) { return o.kind == NullObjectKind::Texture; }),
              3);
    EXPECT_TRUE(reportsOf(d_).violations().empty()) << reportsOf(d_).describeViolations();
}

TEST_F(Textures, ReloadOfAnAlphaTextureTakesTheEditedAlphaImage) {
    ASSERT_EQ(lib_.addAlphaTexture(d_, "colour.png", "grey.png"), 0);
    // Only the alpha file changes on disk, so the reload has to read it again and not just the
    // colour image.
    fs::copy_file("data/blue.png", "data/grey.png", fs::copy_options::overwrite_existing);
    EXPECT_TRUE(lib_.reloadTexture(d_, 0));
    EXPECT_EQ(lib_.textureKind(0), TEXTURE_WITH_ALPHA);
    EXPECT_EQ(lib_.textureAlphaName(0), "grey.png");
    // The compiler may evaluate these arguments in either order. That does no harm, as each new
    // index goes straight into textureAt.
    expectMerged(lib_.textureAt(0), lib_.textureAt(lib_.addTexture(d_, "colour2.png")),
                 lib_.textureAt(lib_.addTexture(d_, "blue.png")));
}

TEST_F(Textures, CaptureTexturesAreRenderTargetsThatSurviveAReset) {
    ASSERT_EQ(lib_.addTexture(d_, "colour.png"), 0);
    // An existing name wins here too, whatever its kind and the size asked for.
    EXPECT_EQ(lib_.addCaptureTexture(d_, "colour.png", 64, 64), 0);  // the file texture's entry
    const int capture = lib_.addCaptureTexture(d_, "target", 128, 64);
    ASSERT_EQ(capture, 1);
    EXPECT_EQ(lib_.textureKind(capture), TEXTURE_CAPTURE);
    D3DSURFACE_DESC desc{};
    lib_.textureAt(capture)->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    // Direct3D 8 allows render targets in the default pool only, which is why they need the
    // release and restore below.
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(lib_.textureAt(capture)->GetLevelCount(), 1u);

    // Reset fails while a default-pool texture is alive, so the order is release, Reset, restore.
    // The entry and its index stay, only its texture is null in between.
    lib_.releaseCaptureTextures();
    EXPECT_EQ(lib_.textureAt(capture), nullptr);
    EXPECT_NE(lib_.textureAt(0), nullptr);
    D3DPRESENT_PARAMETERS pp = device_.control().presentParameters();
    EXPECT_EQ(device_.device()->Reset(&pp), S_OK);
    lib_.restoreCaptureTextures(d_);
    ASSERT_NE(lib_.textureAt(capture), nullptr);
    lib_.textureAt(capture)->GetLevelDesc(0, &desc);
    // The library remembered the size by itself; unequal sides would reveal a swap of width and
    // height.
    EXPECT_EQ(desc.Width, 128u);
    EXPECT_EQ(desc.Height, 64u);
    EXPECT_EQ(lib_.imageInfoAt(capture)->Width, 128u);
    EXPECT_EQ(lib_.imageInfoAt(capture)->Format, D3DFMT_A8R8G8B8);
    EXPECT_TRUE(reportsOf(d_).violations().empty()) << reportsOf(d_).describeViolations();
}

TEST_F(Textures, CaptureSizesTheDeviceCannotHoldAreRefused) {
    // Covers zero, negative and too large sides. Turned into an unsigned number, -5 would be
    // 4294967291, so the sign has to be handled before the device sees it. Only the first pair
    // needs its type written, as the list's element type is deduced from it.
    for (auto size : {std::pair{0, 64}, {64, -5}, {-1, -1}, {4096, 64}, {64, 100000}}) {
        // The name "c" can be used in every round because a refused texture leaves no entry to be
        // found.
        EXPECT_EQ(printed([&] { EXPECT_EQ(lib_.addCaptureTexture(d_, "c", size.first, size.second), -1); }),
                  "Failed to create capture texture\n");
    }
    EXPECT_EQ(lib_.textureCount(), 0);
}

TEST_F(Textures, BindSetsOrUnbindsTheStage) {
    ASSERT_EQ(lib_.addTexture(d_, "colour.png"), 0);
    lib_.bindTexture(d_, 1, 0);
    EXPECT_EQ(device_.control().texture(1), lib_.textureAt(0));
    // Index -1 unbinds, so the result of a failed lookup leaves the stage empty and not with the
    // previous texture.
    lib_.bindTexture(d_, 1, -1);
    EXPECT_EQ(device_.control().texture(1), nullptr);
}

TEST_F(Textures, DeleteAllReleasesEverything) {
    lib_.addTexture(d_, "colour.png");
    lib_.addAlphaTexture(d_, "Colour.png", "grey.png");
    lib_.addCaptureTexture(d_, "c", 32, 32);
    lib_.bindTexture(d_, 0, 0);
    // A Direct3D 8 device holds its own reference to a bound texture; left bound, this one would
    // outlive deleteAllTextures and be counted below.
    lib_.bindTexture(d_, 0, -1);
    lib_.deleteAllTextures();
    EXPECT_EQ(lib_.textureCount(), 0);
    const auto live = reportsOf(d_).liveObjects();
    EXPECT_EQ(std::count_if(live.begin(), live.end(),
                            [](const auto& o) { return o.kind == NullObjectKind::Texture; }),
              0);
    EXPECT_EQ(lib_.addTexture(d_, "grey.png"), 0);  // indices start again
}

TEST_F(Textures, PackedModeWithoutArchivePrintsUnpackFailure) {
    data_ = DataSource(DataSource::Kind::Archive);  // the library reads through data_
    // The image does lie in data/, but no archive was written, so the message speaks of unpacking.
    EXPECT_EQ(printed([&] { EXPECT_EQ(lib_.addTexture(d_, "colour.png"), -1); }),
              "Failed to unpack colour.png\n");
    // The colour image is the one reported, not the alpha image.
    EXPECT_EQ(printed([&] { EXPECT_EQ(lib_.addAlphaTexture(d_, "colour.png", "grey.png"), -1); }),
              "Failed to unpack colour.png\n");
}

TEST_F(Textures, PackedModeReadsTheArchiveAndNeverData) {
    // Reads a fixture's raw bytes; the empty braces stand for the end-of-stream iterator.
    const auto bytes = [&](const char* name) {
        std::ifstream in(folder_ / "data" / name, std::ios::binary);
        return rartest::Bytes(std::istreambuf_iterator<char>(in), {});
    };
    // Stores the colour image only as "sub/colour.png", so plain "colour.png" exists in data/ but
    // not in the archive.
    ASSERT_TRUE(rartest::writeFile(
        "data.rar", rartest::storedArchive({{"sub/colour.png", bytes("colour.png")},
                                            {"grey.png", bytes("grey.png")},
                                            {"broken.png", bytes("broken.png")}},
                                           "texture-test")));
    // The password must be the one the archive was written with above.
    data_ = DataSource(DataSource::Kind::Archive, ArchivePassword("texture-test"));
    EXPECT_EQ(printed([&] { EXPECT_EQ(lib_.addTexture(d_, "sub/colour.png"), 0); }), "");
    EXPECT_EQ(lib_.imageInfoAt(0)->Width, 8u);
    // One member may serve as colour and alpha image at once.
    EXPECT_EQ(printed([&] { EXPECT_EQ(lib_.addAlphaTexture(d_, "grey.png", "grey.png"), 1); }), "");
    // In the data folder but not in the archive: no fallback.
    EXPECT_EQ(printed([&] { EXPECT_EQ(lib_.addTexture(d_, "colour.png"), -1); }),
              "Failed to unpack colour.png\n");
    // This member unpacks well but does not decode, hence the load message and not the unpack
    // message.
    EXPECT_EQ(printed([&] { EXPECT_EQ(lib_.addTexture(d_, "broken.png"), -1); }),
              "Failed to load texture broken.png\n");
}

// A device that cannot render into A8R8G8B8 textures.
NullAdapterConfig withoutRenderTargets() {
    NullAdapterConfig a;
    // Leaves a single render-target format, one without alpha.
    a.renderTargetFormats = {D3DFMT_X8R8G8B8};
    return a;
}

class TexturesWithoutRenderTargets : public Textures {
protected:
    // The adapter has to go through the base constructor, since the device is already made when
    // this body runs.
    TexturesWithoutRenderTargets() : Textures({withoutRenderTargets()}) {}
};

TEST_F(TexturesWithoutRenderTargets, CaptureTexturesFail) {
    // The size is an ordinary one, so the refusal comes from the format. It prints the same
    // message as a bad size.
    EXPECT_EQ(printed([&] { EXPECT_EQ(lib_.addCaptureTexture(d_, "c", 64, 64), -1); }),
              "Failed to create capture texture\n");
    EXPECT_EQ(lib_.textureCount(), 0);
}

}  // namespace
