// --textures with images the player's loader cannot read: TIFF (read by SDL_image's own
// reader), Photoshop and Radiance HDR files (read by stb_image), DDS and OpenEXR (read by
// FreeImage) become PNG files with the same pixels and the materials name them; a kind
// nothing here reads (KTX2) is reported.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>

#include <fstream>
#include <iterator>

#include "platform/d3dx/image_decode.h"
#include "tests/import/freeimage_fixture.h"
#include "tests/import/import_helpers.h"

namespace importtest {
namespace {

// 2 x 2 pixels, top row red and green, bottom row blue and white.
const std::uint8_t kRgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

// The low byte goes first, so put16(s, 42) appends 42 and then 0. These helpers only append, so
// the order of calls in a builder is the layout of its file.
void put16(std::string& s, unsigned v) { s += static_cast<char>(v & 255), s += static_cast<char>(v >> 8 & 255); }
void put32(std::string& s, unsigned v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }
void put16be(std::string& s, unsigned v) { s += static_cast<char>(v >> 8 & 255), s += static_cast<char>(v & 255); }
void put32be(std::string& s, unsigned v) { put16be(s, v >> 16), put16be(s, v & 0xFFFF); }

// Little-endian, uncompressed RGB, one strip.
std::string tiff() {
    std::string s = "II";
    // The directory starts after this 8-byte header and holds 9 entries, so it ends at 8 + 2 + 9 *
    // 12 + 4 = 122. The three sample sizes lie there, and their 6 bytes put the pixels at 128;
    // another entry would move both offsets.
    put16(s, 42), put32(s, 8), put16(s, 9);
    auto entry = [&](unsigned tag, unsigned type, unsigned count, unsigned value) {
        put16(s, tag), put16(s, type), put32(s, count), put32(s, value);
    };
    entry(256, 3, 1, 2), entry(257, 3, 1, 2), entry(258, 3, 3, 122), entry(259, 3, 1, 1), entry(262, 3, 1, 2);
    entry(273, 4, 1, 128), entry(277, 3, 1, 3), entry(278, 3, 1, 2), entry(279, 4, 1, 12);
    put32(s, 0);
    put16(s, 8), put16(s, 8), put16(s, 8);
    return s + std::string(reinterpret_cast<const char*>(kRgb), 12);
}

// Raw planar RGB, no layers.
std::string psd() {
    std::string s = "8BPS";
    put16be(s, 1), s += std::string(6, '\0'), put16be(s, 3), put32be(s, 2), put32be(s, 2), put16be(s, 8), put16be(s, 3);
    // Three sections of length zero, then compression 0, so the samples follow as they are.
    put32be(s, 0), put32be(s, 0), put32be(s, 0), put16be(s, 0);
    // One whole plane per channel: the red plane is 255, 0, 0, 255.
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 4; ++p) s += static_cast<char>(kRgb[p * 3 + c]);
    return s;
}

// Flat RGBE scanlines: full colour is 128 with exponent 129 (1.0).
std::string hdr() {
    std::string s = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2\n";
    for (int p = 0; p < 4; ++p) {
        // A component is mantissa * 2^(exponent - 136): 128 gives 128 / 128 = 1, and 0 stays 0
        // under the same exponent.
        for (int c = 0; c < 3; ++c) s += static_cast<char>(kRgb[p * 3 + c] ? 128 : 0);
        s += static_cast<char>(129);
    }
    return s;
}

// A 4 x 4 DXT1 image of one block: colour 0 red, colour 1 blue; row 1 blue, the rest red.
std::string dds() {
    std::string s = "DDS ";
    put32(s, 124), put32(s, 0x1007 | 0x80000), put32(s, 4), put32(s, 4), put32(s, 8), put32(s, 0), put32(s, 1);
    for (int i = 0; i < 11; ++i) put32(s, 0);
    put32(s, 32), put32(s, 4), s += "DXT1";
    for (int i = 0; i < 5; ++i) put32(s, 0);
    put32(s, 0x1000), put32(s, 0), put32(s, 0), put32(s, 0), put32(s, 0);
    // The first colour must be the larger number (0xF800 > 0x001F) to select the block mode with
    // four opaque colours.
    put16(s, 0xF800), put16(s, 0x001F);
    // The length is given because the bytes include zeros, which would end a plain literal. Each
    // byte is a row of four 2-bit indices, so 0x55 is index 1 four times.
    return s + std::string("\x00\x55\x00\x00", 4);
}

std::vector<std::uint8_t> bytesOf(const fs::path& p) {
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ImportTextures, ImagesThePlayerCannotReadBecomePng) {
    const fs::path dir = scratch() / "textures";
    fs::create_directories(dir);
    const std::vector<std::pair<std::string, std::string>> images = {
        {"a.tif", tiff()}, {"b.psd", psd()}, {"c.hdr", hdr()}, {"d.dds", dds()},
        {"e.png", "no image, though named so"}, {"g.exr", exrFile()}, {"f.ktx2", "\xABKTX 20\xBB\r\n\x1A\n not decodable here"}};
    // Each image gets a material named by its first letter and a triangle using it, so the
    // materials arrive in the order of `images`.
    std::string obj = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n", mtl;
    for (const auto& [name, bytes] : images) {
        writeText((dir / name).string(), bytes);
        mtl += "newmtl " + name.substr(0, 1) + "\nKd 1 1 1\nmap_Kd " + name + "\n";
        obj += "usemtl " + name.substr(0, 1) + "\nf 1/1 2/1 3/1\n";
    }
    writeText((dir / "m.obj").string(), obj);
    writeText((dir / "m.mtl").string(), mtl);
    Assimp::Importer importer;
    std::string error;
    const aiScene* source = readSourceScene(importer, (dir / "m.obj").string(), error);
    ASSERT_TRUE(source) << error;
    ImportOptions options;
    options.convertImages = true;
    ImportReport report;
    // The plan and the conversion share the options and the report; files are written only once
    // the conversion has succeeded.
    const std::vector<TextureFile> files = planTextures(*source, dir.string(), (dir / "out").string(), options, report);
    const ImportResult r = convertScene(*source, options, report);
    ASSERT_TRUE(r.ok) << r.error;
    std::string why;
    ASSERT_TRUE(writeTextures(files, (dir / "out").string(), report, why)) << why;

    std::unique_ptr<Y3dScene> scene = Y3dReader().read(r.bytes.data(), r.bytes.size());
    std::vector<std::string> names;
    for (const auto& m : scene->materials)
        if (m->maps[0].used) names.push_back(m->maps[0].name);
    // f.png is named here although f.ktx2 cannot be converted: the scene's name changes, but no
    // such file is written.
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.png", "c.png", "d.png", "e.png", "g.png", "f.png"}));
    const std::vector<DWORD> square = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    std::vector<DWORD> block(16, 0xFFFF0000);
    // Pixels 4 to 7 are row 1 of the 4-wide block.
    std::fill(block.begin() + 4, block.begin() + 8, 0xFF0000FF);
    struct Case {
        const char* name;
        UINT size;
        const std::vector<DWORD>& pixels;
    };
    for (const Case& k : {Case{"a.tif", 2, square}, Case{"b.psd", 2, square}, Case{"c.hdr", 2, square}, Case{"d.dds", 4, block},
                        Case{"g.exr", 2, square}}) {
        SCOPED_TRACE(k.name);
        DecodedImage image;
        const std::vector<std::uint8_t> original = bytesOf(dir / k.name);
        EXPECT_FALSE(decodeImage(original.data(), original.size(), &image));  // why it is converted
        // The first letter finds the result: a.tif became out/a.png.
        const std::vector<std::uint8_t> png = bytesOf(dir / "out" / (std::string(1, k.name[0]) + ".png"));
        ASSERT_TRUE(decodeImage(png.data(), png.size(), &image));
        ASSERT_EQ(image.width, k.size);
        ASSERT_EQ(image.height, k.size);
        EXPECT_EQ(image.pixels, k.pixels);
    }
    EXPECT_FALSE(fs::exists(dir / "out/e.png"));
    EXPECT_FALSE(fs::exists(dir / "out/f.png"));
    for (const char* line : {"image \"f.ktx2\": cannot convert it to PNG", "image \"e.png\": it is not an image the player reads"}) {
        bool reported = false;
        // Only the start of a report line is compared, so a longer explanation may follow.
        for (const std::string& d : report.dropped) reported = reported || d.find(line) == 0;
        EXPECT_TRUE(reported) << line;
    }
}

}  // namespace
}  // namespace importtest
