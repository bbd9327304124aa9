// Texture creation and image loading, on the null device, from small fixture images whose
// texels are known (see fixtures/make_fixtures.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/d3d/null/null_d3d.h"
#include "platform/d3dx/d3dx8tex.h"

namespace {

std::string fixture(const char* name) {
    return std::string(DEMO_SOURCE_DIR) + "/tests/d3dx/fixtures/" + name;
}

// A file that cannot be opened gives an empty vector rather than an error, so tests that index or
// modify the bytes depend on the fixture being present.
std::vector<BYTE> readFixture(const char* name) {
    std::ifstream in(fixture(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A grey PNG of `side` x `side` pixels, all of value `grey`, deflated row by row.
std::vector<BYTE> greyPng(std::uint32_t side, BYTE grey) {
    std::vector<BYTE> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends one PNG chunk: big-endian data length, four-letter type, data, then the CRC. The
    // length counts only the data, while the CRC covers type and data. For the 13-byte header the
    // length bytes are 00 00 00 0D.
    auto chunk = [&](const char* type, const std::vector<BYTE>& data) {
        const std::uint32_t n = std::uint32_t(data.size());
        for (int s = 24; s >= 0; s -= 8) png.push_back(BYTE(n >> s));
        // Kept as an index, not a pointer, because the inserts that follow may reallocate the
        // vector.
        const std::size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        const uLong crc = crc32(0, png.data() + start, uInt(png.size() - start));
        for (int s = 24; s >= 0; s -= 8) png.push_back(BYTE(crc >> s));
    };
    std::vector<BYTE> header(13, 0);
    // Writes the side twice, as width and as height, with the most significant byte first: 8192 is
    // 0x2000 and becomes 00 00 20 00.
    for (int i = 0; i < 2; ++i)
        for (int s = 0; s < 4; ++s) header[i * 4 + s] = BYTE(side >> (24 - 8 * s));
    header[8] = 8;  // 8-bit grey, no interlace
    chunk("IHDR", header);
    // Each PNG row begins with a filter byte, hence side + 1. The same row is fed for the whole
    // image, and idat is only a 1 MiB window that deflate writes through.
    std::vector<BYTE> row(side + 1, grey), idat(1 << 20);
    row[0] = 0;  // no filter
    z_stream z{};
    deflateInit(&z, 1);
    std::vector<BYTE> all;
    // Runs side + 1 times: one pass for each row, then a last one without input that uses Z_FINISH
    // to flush the stream and write its end.
    for (std::uint32_t y = 0; y <= side; ++y) {
        z.next_in = row.data();
        z.avail_in = y < side ? uInt(row.size()) : 0;
        // A completely filled output buffer means deflate may hold more, so it is called again
        // with a fresh window until some space stays free. Stopping earlier would drop compressed
        // bytes.
        do {
            z.next_out = idat.data();
            z.avail_out = uInt(idat.size());
            deflate(&z, y < side ? Z_NO_FLUSH : Z_FINISH);
            all.insert(all.end(), idat.data(), z.next_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk("IDAT", all);
    chunk("IEND", {});
    return png;
}

class TextureLoadTest : public ::testing::Test {
protected:
    void SetUp() override { open({}); }
    void TearDown() override { close(); }

    void open(std::vector<NullAdapterConfig> adapters) {
        // Closing first lets a test call this again to swap the default device for one with other
        // limits; the old device then goes through the same leak checks as at the end of a test.
        close();
        d3d = adapters.empty() ? createNullDirect3D8() : createNullDirect3D8With(adapters);
        D3DPRESENT_PARAMETERS p = windowedPresentParameters(64, 64);
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
                  S_OK);
        // The diagnostics are shared, so they stay readable after the device itself has been
        // released, which is when close() looks at them.
        record = asNullDevice(device)->diagnostics();
    }
    void close() {
        // Released from the most dependent object to the least: texture, then device, then the
        // Direct3D object.
        safeRelease(texture);
        safeRelease(device);
        safeRelease(d3d);
        // Null on the very first open() and when the device could not be created; there is nothing
        // to check then.
        if (!record) return;
        // Checked only after the releases, so anything still alive is a reference that the loader
        // or the test failed to give back.
        EXPECT_TRUE(record->liveObjects().empty());
        EXPECT_EQ(record->describeViolations(), "");
        record.reset();
    }
    std::shared_ptr<const NullDiagnostics> record;  // the open device's reports

    // Stores its results in the members info and texture. The texture pointer is overwritten, so a
    // test must release the previous texture before loading again, or close() reports it as alive.
    HRESULT loadFile(const char* name, UINT width = D3DX_DEFAULT, UINT height = D3DX_DEFAULT,
                     D3DFORMAT format = D3DFMT_A8R8G8B8, D3DCOLOR key = 0) {
        return D3DXCreateTextureFromFileExA(device, fixture(name).c_str(), width, height,
                                            D3DX_DEFAULT, 0, format, D3DPOOL_MANAGED,
                                            D3DX_DEFAULT, D3DX_DEFAULT, key, &info, nullptr,
                                            &texture);
    }
    // The texels of one level, as 32-bit values (for 32-bit formats).
    std::vector<DWORD> texels(UINT level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), S_OK);
        std::vector<DWORD> out;
        // Steps by Pitch, which may be larger than the width in bytes, and packs the rows tightly:
        // texel (x, y) ends up at index y * Width + x.
        for (UINT y = 0; y < desc.Height; ++y) {
            const auto* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) +
                                                             y * locked.Pitch);
            out.insert(out.end(), row, row + desc.Width);
        }
        texture->UnlockRect(level);
        return out;
    }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    IDirect3DTexture8* texture = nullptr;
    D3DXIMAGE_INFO info{};
};

}  // namespace

TEST_F(TextureLoadTest, PngWithAlphaGivesExactTexelsAndABoxFilteredChain) {
    ASSERT_EQ(loadFile("alpha.png"), S_OK);
    EXPECT_EQ(info.Width, 4u);
    EXPECT_EQ(info.Height, 2u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    ASSERT_EQ(texture->GetLevelCount(), 3u);  // 4x2, 2x1, 1x1
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    // Colours survive even at alpha 0, and the means below do not weight by alpha. In the left
    // block, alpha is (255 + 128 + 255 + 255) / 4 = 223.25, giving 0xDF, and red is (255 + 0 + 0 +
    // 64) / 4 = 79.75, giving 0x50.
    EXPECT_EQ(texels(0), (std::vector<DWORD>{0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF,
                                             0xFF000000, 0xFF404040, 0xFF808080, 0xFFC0C0C0}));
    // Rounded means of the 2x2 blocks, worked out by hand.
    EXPECT_EQ(texels(1), (std::vector<DWORD>{0xDF505010, 0xBF9090D0}));
    // The mean of the two texels above: alpha (0xDF + 0xBF) / 2 = 0xCF and blue (0x10 + 0xD0) / 2
    // = 0x70.
    EXPECT_EQ(texels(2), (std::vector<DWORD>{0xCF707070}));
}

TEST_F(TextureLoadTest, LoadsFromMemoryLikeFromAFile) {
    const std::vector<BYTE> bytes = readFixture("alpha.png");
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                  device, bytes.data(), static_cast<UINT>(bytes.size()), D3DX_DEFAULT,
                  D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                  D3DX_DEFAULT, 0, &info, nullptr, &texture),
              S_OK);
    EXPECT_EQ(info.Width, 4u);
    EXPECT_EQ(texels(0)[1], 0x8000FF00u);
}

TEST_F(TextureLoadTest, OtherFormatsDecodeWithTheirSourceInfo) {
    // The format is that of the source file, reported through info; the texture itself is
    // requested as A8R8G8B8 each time. The texels in top are the whole of level 0, row after row,
    // so the 3x2 bitmap lists six.
    struct Case {
        const char* file;
        UINT width, height;
        D3DFORMAT format;
        D3DXIMAGE_FILEFORMAT fileFormat;
        std::vector<DWORD> top;
    };
    const Case cases[] = {
        {"rgb.bmp", 3, 2, D3DFMT_R8G8B8, D3DXIFF_BMP,
         {0xFF0A141E, 0xFF28323C, 0xFF46505A, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFF00}},
        {"rgba.tga", 2, 2, D3DFMT_A8R8G8B8, D3DXIFF_TGA,
         {0x04010203, 0x08050607, 0x0C090A0B, 0x100D0E0F}},
        {"grey.png", 2, 1, D3DFMT_L8, D3DXIFF_PNG, {0xFF000000, 0xFFC8C8C8}},
        {"rgb.png", 2, 1, D3DFMT_R8G8B8, D3DXIFF_PNG, {0xFF010203, 0xFFFAFBFC}},
        {"palette.png", 2, 1, D3DFMT_P8, D3DXIFF_PNG, {0xFF0A141E, 0x8028323C}},
        // The transparent palette entry keeps its colour at alpha 0.
        {"palette.gif", 2, 2, D3DFMT_P8, D3DXIFF_GIF,
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00090909}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(loadFile(c.file), S_OK);
        EXPECT_EQ(info.Width, c.width);
        EXPECT_EQ(info.Height, c.height);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.ImageFileFormat, c.fileFormat);
        // Sources without alpha must come out opaque, and grey is spread over the three colours:
        // 0xC8 becomes 0xFFC8C8C8.
        EXPECT_EQ(texels(0), c.top);
        // The next loadFile() overwrites the pointer, so the reference has to go here.
        safeRelease(texture);
    }

    ASSERT_EQ(loadFile("solid.jpg"), S_OK);
    EXPECT_EQ(info.Width, 16u);
    EXPECT_EQ(info.Height, 8u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    // The longer side decides the chain: 16, 8, 4, 2, 1 makes five levels.
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    // The full image and the final 1x1 level. JPEG is lossy, so colours may be off by 3, but
    // filtering a solid image must not drift any further; alpha has to be exact.
    for (UINT level : {0u, 4u}) {
        for (DWORD t : texels(level)) {
            EXPECT_EQ(t >> 24, 0xFFu);
            EXPECT_NEAR(static_cast<int>((t >> 16) & 0xFF), 200, 3);
            EXPECT_NEAR(static_cast<int>((t >> 8) & 0xFF), 100, 3);
            EXPECT_NEAR(static_cast<int>(t & 0xFF), 50, 3);
        }
    }
}

TEST_F(TextureLoadTest, RequestedSizeResamplesByArea) {
    ASSERT_EQ(loadFile("alpha.png", 8, 4), S_OK);
    EXPECT_EQ(info.Width, 4u);  // the source's size, not the texture's
    const std::vector<DWORD> up = texels(0);
    // 8 x 4 texels. It is fatal because the fixed indexes below rely on this size.
    ASSERT_EQ(up.size(), 32u);
    EXPECT_EQ(up[2], 0x8000FF00u);       // source (1, 0) covers (2..3, 0..1)
    EXPECT_EQ(up[8 + 3], 0x8000FF00u);
    EXPECT_EQ(up[3 * 8 + 7], 0xFFC0C0C0u);
    safeRelease(texture);

    // Halving both sides averages the same 2x2 blocks as the first reduction of the mip chain, so
    // the values match level 1 of the full-size load.
    ASSERT_EQ(loadFile("alpha.png", 2, 1), S_OK);
    EXPECT_EQ(texels(0), (std::vector<DWORD>{0xDF505010, 0xBF9090D0}));
}

TEST_F(TextureLoadTest, SixteenBitFormatsAndColourKey) {
    ASSERT_EQ(loadFile("alpha.png", D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_A4R4G4B4), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    // Only the first row is read, so the pitch is not needed here.
    const auto* words = static_cast<const WORD*>(locked.pBits);
    EXPECT_EQ(words[0], 0xFF00);  // opaque red
    // Four bits are kept per channel, in the order alpha, red, green, blue: 0x80 becomes 8 and
    // 0xFF becomes F, which gives 8, 0, F, 0.
    EXPECT_EQ(words[1], 0x80F0);  // green at alpha 0x80
    EXPECT_EQ(words[2], 0x000F);  // transparent blue
    texture->UnlockRect(0);
    safeRelease(texture);

    // The key is opaque white. A matching texel is replaced by zero in all four channels, while
    // the others keep their value.
    ASSERT_EQ(loadFile("alpha.png", D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_A8R8G8B8, 0xFFFFFFFF),
              S_OK);
    EXPECT_EQ(texels(0)[3], 0u);  // the white texel matched the key
    EXPECT_EQ(texels(0)[0], 0xFFFF0000u);
}

TEST_F(TextureLoadTest, BadImagesFailWithoutATexture) {
    struct Case {
        const char* name;
        HRESULT expected;
    };
    const Case cases[] = {
        {"broken.png", D3DXERR_INVALIDDATA},
        {"make_fixtures.py", D3DXERR_INVALIDDATA},  // a text file
        {"missing.png", D3DERR_NOTFOUND},
    };
    // Quietly: the loader's callers print their own message.
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A deliberately invalid non-null value: the null check below passes only if the loader
        // itself clears the output on failure.
        texture = reinterpret_cast<IDirect3DTexture8*>(1);
        EXPECT_EQ(loadFile(c.name), c.expected);
        EXPECT_EQ(texture, nullptr);
    }
    // The pointer is valid and only the size is zero, which counts as a wrong call and not as bad
    // data.
    const BYTE nothing[1] = {0};
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, nothing, 0, D3DX_DEFAULT, D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, &texture),
              D3DERR_INVALIDCALL);
    // Every prefix that cuts into the image data is refused cleanly (the last 12 bytes are
    // the end marker, which the decoder does not insist on).
    const std::vector<BYTE> bytes = readFixture("alpha.png");
    // Stepping by 3 keeps the number of loads low. For a file of 100 bytes, n would run 1, 4, ...
    // 85, since 88 + 12 is no longer below 100.
    for (size_t n = 1; n + 12 < bytes.size(); n += 3) {
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                      device, bytes.data(), static_cast<UINT>(n), D3DX_DEFAULT, D3DX_DEFAULT,
                      D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                      D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
                  D3DXERR_INVALIDDATA)
            << n;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(TextureLoadTest, DamagedImagesNeverCrashOrLeak) {
    // Bytes of each fixture changed at random places: whatever the decoder makes of them,
    // the result is a texture or a failure code, and nothing is left behind.
    unsigned seed = 12345;
    // A linear congruential generator in wrapping unsigned arithmetic. With the fixed seed each
    // run damages the same bytes, so a failure can be repeated. The callers shift the result
    // because the low bits of such a generator repeat quickly.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    testing::internal::CaptureStderr();
    for (const char* name : {"alpha.png", "palette.png", "rgb.bmp", "rgba.tga", "palette.gif",
                             "solid.jpg"}) {
        const std::vector<BYTE> original = readFixture(name);
        ASSERT_FALSE(original.empty()) << name;
        for (int round = 0; round < 200; ++round) {
            std::vector<BYTE> bytes = original;
            // The shifted value is at most 65535, so the cast stays non-negative and the remainder
            // gives 1 to 4 changes; two of them may hit the same byte.
            const int changes = 1 + static_cast<int>(next() >> 16) % 4;
            for (int i = 0; i < changes; ++i)
                bytes[(next() >> 8) % bytes.size()] = static_cast<BYTE>(next() >> 24);
            const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
                device, bytes.data(), static_cast<UINT>(bytes.size()), D3DX_DEFAULT,
                D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                D3DX_DEFAULT, 0, &info, nullptr, &texture);
            EXPECT_TRUE(hr == S_OK || hr == D3DXERR_INVALIDDATA) << name << " " << hr;
            // The pointer and the result code must agree: a texture on success and null on
            // failure.
            EXPECT_EQ(texture != nullptr, hr == S_OK);
            safeRelease(texture);
        }
    }
    // Ends the capture and drops the text, since decoders may print about damaged data.
    testing::internal::GetCapturedStderr();
}

TEST_F(TextureLoadTest, HeadersClaimingHugeImagesAreRefusedBeforeDecoding) {
    // Without the check the decoder would allocate and clear gigabytes for these.
    std::vector<BYTE> tga(18, 0);
    // This one is a bare 18-byte header with no texels behind it, so only the claimed size can be
    // judged.
    tga[2] = 2;
    tga[12] = tga[13] = tga[14] = tga[15] = 0xFF;  // 65535 x 65535
    tga[16] = 32;
    std::vector<BYTE> bmp = readFixture("rgb.bmp");
    // BMP sizes are little-endian: the bytes 00 00 01 followed by the untouched zero make
    // 0x00010000.
    bmp[18] = 0x00, bmp[19] = 0x00, bmp[20] = 0x01;  // 65536 wide
    bmp[22] = 0x00, bmp[23] = 0x00, bmp[24] = 0x01;  // 65536 high
    std::vector<BYTE> gif = readFixture("palette.gif");
    const size_t descriptor = 13 + 12 + 8;  // header, 4-colour table, control extension
    // Confirms that the computed offset, 33, really lands on the image separator before anything
    // is patched relative to it.
    ASSERT_EQ(gif[descriptor], 0x2C);
    gif[descriptor + 5] = gif[descriptor + 6] = gif[descriptor + 7] = gif[descriptor + 8] = 0xFF;
    std::vector<BYTE> jpg = readFixture("solid.jpg");
    bool patched = false;
    // Looks for the baseline frame marker FF C0 after the two-byte start marker. Height and width
    // follow the marker, a two-byte length and one precision byte, hence offsets 5 to 8. The bound
    // on i keeps those writes inside the file.
    for (size_t i = 2; i + 9 < jpg.size() && !patched; ++i) {
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
            jpg[i + 5] = jpg[i + 6] = jpg[i + 7] = jpg[i + 8] = 0xFF;
            patched = true;
        }
    }
    // Without this, a fixture using another frame type would be sent undamaged and the refusal
    // below would fail for a misleading reason.
    ASSERT_TRUE(patched);
    for (const auto* bytes : {&tga, &bmp, &gif, &jpg}) {
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                      device, bytes->data(), static_cast<UINT>(bytes->size()), D3DX_DEFAULT,
                      D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                      D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &texture),
                  D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
    }
}

// No fixed pixel count: an image larger than the device's side loads, scaled down to it.
TEST_F(TextureLoadTest, AnImageOf8192BySquareLoadsScaledToTheDevicesSide) {
    // A single mip level is requested below, as only the scaling of the top level matters here.
    const std::vector<BYTE> png = greyPng(8192, 0x40);
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                  device, png.data(), UINT(png.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                  D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                  nullptr, &texture),
              S_OK);
    EXPECT_EQ(info.Width, 8192u);
    EXPECT_EQ(info.Height, 8192u);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    D3DCAPS8 caps{};
    device->GetDeviceCaps(&caps);
    // Compared with the limit the device reports, so the test holds whatever that limit is.
    EXPECT_EQ(desc.Width, std::min<UINT>(8192, caps.MaxTextureWidth));
    // Averaging a uniform grey cannot change it, so the exact value is expected after any scaling.
    EXPECT_EQ(texels(0)[0], 0xFF404040u);
}

TEST_F(TextureLoadTest, DeviceLimitsAndFailuresAreHonoured) {
    NullAdapterConfig small;
    small.maxTextureWidth = 2;
    small.maxTextureHeight = 2;
    // Replaces the device from SetUp(). The 4x2 image then exceeds the limit in width only: width
    // drops to 2, height stays 2, and info still gives the source's size.
    open({small});
    ASSERT_EQ(loadFile("alpha.png"), S_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(info.Width, 4u);
    safeRelease(texture);

    // Makes the device's next CreateTexture call fail; the loader must return that same code
    // instead of one of its own.
    asNullDevice(device)->failNext("CreateTexture", E_OUTOFMEMORY);
    EXPECT_EQ(loadFile("alpha.png"), E_OUTOFMEMORY);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(TextureLoadTest, CreateTextureFillsInDefaults) {
    // Default sizes become 256, an unknown format becomes A8R8G8B8, and default levels mean the
    // full chain: 256 is 2 to the 8th, so there are 8 + 1 levels.
    ASSERT_EQ(D3DXCreateTexture(device, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &texture),
              S_OK);
    EXPECT_EQ(texture->GetLevelCount(), 9u);  // 256 down to 1
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    safeRelease(texture);

    // Explicit values are kept, even sides that are not powers of two. Direct3D 8 allows render
    // targets only in the default pool.
    ASSERT_EQ(D3DXCreateTexture(device, 300, 200, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                D3DPOOL_DEFAULT, &texture),
              S_OK);
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 300u);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
}
