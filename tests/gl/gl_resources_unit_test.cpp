// Locking rules of the OpenGL device's resources, on their CPU side alone (no GL context:
// nothing is uploaded before a resource first reaches GL), so they also run under the
// sanitizers. Bad ranges must be refused before any memory is touched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d/gl/gl_shaders.h"
#include "platform/d3d/gl/gl_resources.h"

namespace {

// Checks which locks the vertex buffer, index buffer and texture classes grant and which they
// refuse, against a stub host whose GL hooks do nothing. Each test declares the host first and
// creates its resource with new, passing the host's address, so the host outlives the resource.
// Resources are freed by dropping the last reference with Release, not with delete. They enter
// themselves in the host's live list and leave it again, so an empty list at the end of a test
// shows that the object was really destroyed.
class FakeHost final : public glb::ResourceHost {
public:
    void makeCurrent() override {}
    std::uint32_t contextGeneration() const override { return 1; }
    IDirect3DDevice8* deviceInterface() override { return nullptr; }
    void registerResource(glb::Resource* r) override { live.push_back(r); }
    void unregisterResource(glb::Resource* r) override { std::erase(live, r); }
    void bindUploadTexture(GLuint) override {}
    GLenum bindUploadBuffer(bool, GLuint) override { return 0; }
    std::vector<std::uint8_t>& uploadScratch() override { return scratch; }
    std::vector<std::uint8_t> scratch;
    void forgetTexture(GLuint) override {}
    void forgetBuffer(GLuint) override {}
    void forgetRenderbuffer(GLuint) override {}
    std::vector<glb::Resource*> live;
};

// One lock request on a 64-byte buffer and whether it must succeed. A size of 0 asks for
// everything from offset to the end.
struct LockCase {
    const char* name;
    UINT offset, size;
    bool ok;
};

class BufferLocks : public ::testing::TestWithParam<LockCase> {};

}  // namespace

TEST_P(BufferLocks, RangesInsideTheBufferOnly) {
    FakeHost host;
    auto* vb = new glb::VertexBuffer(&host, 64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED);
    const LockCase& c = GetParam();
    BYTE* p = nullptr;
    EXPECT_EQ(vb->Lock(c.offset, c.size, &p, 0), c.ok ? S_OK : D3DERR_INVALIDCALL);
    if (c.ok) {
        // Size 0 is expanded here as the buffer must expand it: offset 10 gives 54 writable bytes,
        // and offset 64 gives a valid lock of none.
        const UINT n = c.size ? c.size : 64 - c.offset;
        std::memset(p, 0xAB, n);  // the whole range is writable (the sanitizers check)
        EXPECT_EQ(vb->Unlock(), S_OK);
    }
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_TRUE(host.live.empty());
}

// The limit is inclusive: 60 + 4 = 64 fits, 60 + 5 = 65 does not. In wrapsAround, 8 + 0xFFFFFFF8
// is 0 in 32 bits, so a plain test of the sum against 64 would let it through.
INSTANTIATE_TEST_SUITE_P(Ranges, BufferLocks,
                         ::testing::Values(LockCase{"whole", 0, 0, true}, LockCase{"tail", 60, 4, true},
                                           LockCase{"restFromOffset", 10, 0, true},
                                           LockCase{"emptyAtEnd", 64, 0, true},
                                           LockCase{"pastEnd", 60, 5, false}, LockCase{"offsetPastEnd", 65, 0, false},
                                           LockCase{"wrapsAround", 8, 0xFFFFFFF8u, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IndexRange, LargestIndexFollowsEveryUnlock) {
    FakeHost host;
    auto* ib = new glb::IndexBuffer(&host, 8 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED);
    BYTE* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), S_OK);
    const std::uint16_t all[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    std::memcpy(p, all, sizeof all);
    ib->Unlock();
    EXPECT_TRUE(ib->indicesWithin(0, 8, 0, 8));
    EXPECT_FALSE(ib->indicesWithin(0, 8, 0, 7));
    // Lock takes bytes, not indices: offset 14 is the eighth 16-bit index.
    ASSERT_EQ(ib->Lock(14, 2, &p, 0), S_OK);  // lower the largest index: 7 -> 1
    const std::uint16_t one = 1;
    std::memcpy(p, &one, 2);
    ib->Unlock();
    EXPECT_TRUE(ib->indicesWithin(0, 8, 0, 7)) << "a lowered maximum is found again";
    ASSERT_EQ(ib->Lock(2, 2, &p, 0), S_OK);
    const std::uint16_t big = 60000;
    std::memcpy(p, &big, 2);
    ib->Unlock();
    EXPECT_FALSE(ib->indicesWithin(0, 8, 0, 100));
    EXPECT_TRUE(ib->indicesWithin(2, 6, 0, 100)) << "only the range drawn counts";
    EXPECT_TRUE(ib->indicesWithin(7, 100, 0, 100)) << "a count past the end stops at the end";
    EXPECT_FALSE(ib->indicesWithin(2, 6, 2, 100)) << "index 1 is below the lowest vertex";
    // The last two arguments are a first vertex and a count, not two bounds: the indices 2 to 6
    // fit because 2 + 5 = 7 lies above 6.
    EXPECT_TRUE(ib->indicesWithin(2, 5, 2, 5));
    ib->Release();
}

TEST(TextureLocks, LevelsRectanglesAndSharedReferences) {
    FakeHost host;
    glb::TextureFormat tf;
    ASSERT_TRUE(glb::textureFormat(D3DFMT_A4R4G4B4, &tf));
    auto* t = new glb::Texture(&host, 16, 8, d3d::textureLevels(16, 8, 0), 0, tf, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED);
    EXPECT_EQ(t->GetLevelCount(), 5u);  // 16x8, 8x4, 4x2, 2x1, 1x1
    D3DSURFACE_DESC d{};
    // Level 4 would be 16 >> 4 = 1 by 8 >> 4 = 0, so the height has to be held at 1.
    ASSERT_EQ(t->GetLevelDesc(4, &d), S_OK);
    EXPECT_EQ(d.Width, 1u);
    EXPECT_EQ(d.Height, 1u);
    EXPECT_EQ(t->GetLevelDesc(5, &d), D3DERR_INVALIDCALL);

    D3DLOCKED_RECT lr{};
    // On the 16-texel wide level, outside ends one texel too far right, and empty has equal left
    // and right edges.
    const RECT inside{4, 2, 8, 4}, outside{4, 2, 17, 4}, empty{3, 3, 3, 4};
    ASSERT_EQ(t->LockRect(0, &lr, &inside, 0), S_OK);
    // The pitch is that of the whole level, 16 texels of 2 bytes, even though the rectangle is
    // only 4 texels wide.
    EXPECT_EQ(lr.Pitch, 32);
    std::memset(lr.pBits, 0, 4 * 2);  // first row of the rectangle
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
    EXPECT_EQ(t->UnlockRect(0), S_OK);
    EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->LockRect(0, &lr, &empty, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->LockRect(9, &lr, nullptr, 0), D3DERR_INVALIDCALL);

    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(1, &level), S_OK);
    EXPECT_EQ(t->Release(), 1u) << "the level's reference keeps the texture";
    ASSERT_EQ(level->LockRect(&lr, nullptr, 0), S_OK);
    // Level 1 is 8 by 4 texels of 2 bytes, 64 bytes in all.
    std::memset(lr.pBits, 0, 8 * 4 * 2);
    EXPECT_EQ(level->UnlockRect(), S_OK);
    // Texture and level share one count, so releasing the level last destroys the texture too.
    EXPECT_EQ(level->Release(), 0u);
    EXPECT_TRUE(host.live.empty());
}
