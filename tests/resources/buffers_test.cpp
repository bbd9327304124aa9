/*
 * Checks the buffer registry and the render-state helpers against a null Direct3D 8 device. The
 * fixture gives each test its own device and registry. A test acts through the registry or a
 * helper and then reads the outcome back from the device's side: recorded calls, stage states and
 * transforms from its control, live objects and rule violations from its report. Where the exact
 * number of calls matters, the record is cleared just before the helper runs.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "resources/buffers/buffer_registry.h"
#include "resources/buffers/render_states.h"
#include "tests/script/null_device_fixture.h"
#include "tests/d3d/null_report.h"

namespace {

// Counts both kinds together from the device's own report, so it can contradict the registry's
// counts.
std::size_t liveBuffers(IDirect3DDevice8* device) {
    const auto live = reportsOf(device).liveObjects();
    return static_cast<std::size_t>(std::count_if(live.begin(), live.end(), [](const auto& o) {
        return o.kind == NullObjectKind::VertexBuffer || o.kind == NullObjectKind::IndexBuffer;
    }));
}

// The member order matters: d_ is taken from device_, and registry_, declared last, is destroyed
// first, while the device still exists.
class BufferRegistryTest : public ::testing::Test {
protected:
    NullDeviceHolder device_;
    IDirect3DDevice8* d_ = device_.device();
    BufferRegistry registry_;
};

TEST_F(BufferRegistryTest, ReleasesEveryBufferExactlyOnce) {
    IDirect3DVertexBuffer8* v[3];
    for (auto*& b : v)
        b = registry_.createVertexBuffer(d_, 64, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_MANAGED);
    IDirect3DIndexBuffer8* i[2];
    for (auto*& b : i)
        b = registry_.createIndexBuffer(d_, 32, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                              D3DPOOL_MANAGED);
    for (auto* b : v) ASSERT_NE(b, nullptr);
    for (auto* b : i) ASSERT_NE(b, nullptr);
    EXPECT_EQ(liveBuffers(d_), 5u);

    // Takes one from the middle: two of three stay registered, and releaseAll must not touch v[1]
    // again.
    registry_.releaseVertexBuffer(v[1]);
    EXPECT_EQ(registry_.vertexBufferCount(), 2u);
    registry_.releaseAll();
    EXPECT_EQ(liveBuffers(d_), 0u);
    EXPECT_EQ(registry_.vertexBufferCount(), 0u);
    EXPECT_EQ(registry_.indexBufferCount(), 0u);
    EXPECT_FALSE(reportsOf(d_).hasViolation(NullRule::ReleasePastZero)) << reportsOf(d_).describeViolations();

    registry_.releaseAll();  // empty sets: nothing happens
    registry_.releaseVertexBuffer(nullptr);
    registry_.releaseIndexBuffer(nullptr);
    EXPECT_TRUE(reportsOf(d_).violations().empty()) << reportsOf(d_).describeViolations();

    // Still usable afterwards.
    ASSERT_NE(registry_.createIndexBuffer(d_, 8, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED), nullptr);
    EXPECT_EQ(registry_.indexBufferCount(), 1u);
    registry_.releaseAll();
}

TEST_F(BufferRegistryTest, AFailedCreationRegistersNothing) {
    // The failure is set up for one named device call, so each creation needs its own.
    device_.control().failNext("CreateVertexBuffer", E_OUTOFMEMORY);
    EXPECT_EQ(registry_.createVertexBuffer(d_, 64, 0, D3DFVF_XYZ, D3DPOOL_MANAGED), nullptr);
    device_.control().failNext("CreateIndexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(registry_.createIndexBuffer(d_, 64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED), nullptr);
    EXPECT_EQ(registry_.vertexBufferCount() + registry_.indexBufferCount(), 0u);
    // A null device is answered with null as well.
    EXPECT_EQ(registry_.createVertexBuffer(nullptr, 64, 0, D3DFVF_XYZ, D3DPOOL_MANAGED), nullptr);
}

TEST_F(BufferRegistryTest, ABufferReleasedTwiceThroughTheRegistryIsReleasedOnce) {
    IDirect3DVertexBuffer8* b =
        registry_.createVertexBuffer(d_, 16, 0, D3DFVF_XYZ, D3DPOOL_MANAGED);
    // Creation leaves the count at 1 and this makes it 2. The registry's single release brings it
    // to 1, releaseAll leaves it there, and the final Release returns 0. A second release by the
    // registry would end the buffer early.
    b->AddRef();  // our own reference, to watch the count
    registry_.releaseVertexBuffer(b);
    registry_.releaseAll();
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_TRUE(reportsOf(d_).violations().empty()) << reportsOf(d_).describeViolations();
}

TEST_F(BufferRegistryTest, DefaultTextureFiltersInOrder) {
    device_.control().clearCalls();
    setDefaultTextureFilters(d_);
    const auto& calls = device_.control().calls();
    // Two stages with three filters each.
    ASSERT_EQ(calls.size(), 6u);
    const DWORD order[] = {D3DTSS_MINFILTER, D3DTSS_MIPFILTER, D3DTSS_MAGFILTER};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_TRUE(calls[k].is("SetTextureStageState"));
        // For k = 4 this expects stage 4 / 3 = 1 and filter order[1], the mip filter.
        EXPECT_EQ(calls[k].arg(0), k / 3);
        EXPECT_EQ(calls[k].arg(1), order[k % 3]);
        EXPECT_EQ(calls[k].arg(2), static_cast<DWORD>(D3DTEXF_LINEAR));
    }
}

TEST_F(BufferRegistryTest, ReflectionMappingRestoresTheStage) {
    NullDeviceControl& c = device_.control();
    // COUNT3 differs from the COUNT2 that switching on sets, so a restore that did nothing would
    // show.
    device_.device()->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    device_.device()->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    ReflectionSave saved;
    setReflectionMapping(d_, saved, 1, 1);
    EXPECT_EQ(c.stageState(1, D3DTSS_TEXTURETRANSFORMFLAGS), static_cast<DWORD>(D3DTTFF_COUNT2));
    EXPECT_EQ(c.stageState(1, D3DTSS_TEXCOORDINDEX), D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    const D3DMATRIX m = c.transform(D3DTS_TEXTURE1);
    // With Direct3D's row vectors this gives u = 0.4x + 0.5 and v = -0.4y - 0.5: a reflection
    // vector with x = 1, y = 0 lands on (0.9, -0.5).
    const float expected[4][4] = {{0.4f, 0, 0, 0}, {0, -0.4f, 0, 0}, {0, 0, 0, 0}, {0.5f, -0.5f, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(m.m[r][k], expected[r][k]) << r << k;
    // Needs the same saved object as the call that switched it on, since the old states are kept
    // there.
    setReflectionMapping(d_, saved, 1, 0x100);  // low byte 0: off
    EXPECT_EQ(c.stageState(1, D3DTSS_TEXTURETRANSFORMFLAGS), static_cast<DWORD>(D3DTTFF_COUNT3));
    EXPECT_EQ(c.stageState(1, D3DTSS_TEXCOORDINDEX), 1u);
    EXPECT_EQ(c.transform(D3DTS_TEXTURE1).m[0][0], 0.4f);  // the matrix stays
}

// A save that was never filled holds zeros. The stage gets nonzero states first, so the zeros read
// back must come from the helper.
TEST_F(BufferRegistryTest, ReflectionOffWithoutOnSetsBothStatesToZero) {
    d_->SetTextureStageState(2, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    d_->SetTextureStageState(2, D3DTSS_TEXCOORDINDEX, 2);
    ReflectionSave fresh;
    setReflectionMapping(d_, fresh, 2, 0);
    EXPECT_EQ(device_.control().stageState(2, D3DTSS_TEXTURETRANSFORMFLAGS), 0u);
    EXPECT_EQ(device_.control().stageState(2, D3DTSS_TEXCOORDINDEX), 0u);
}

// For a render state, argument 0 is the state and argument 1 its value.
TEST_F(BufferRegistryTest, BlendFactorsSourceThenDestination) {
    device_.control().clearCalls();
    setBlendFactors(d_, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    const auto& calls = device_.control().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].arg(0), static_cast<DWORD>(D3DRS_SRCBLEND));
    EXPECT_EQ(calls[0].arg(1), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(calls[1].arg(0), static_cast<DWORD>(D3DRS_DESTBLEND));
    EXPECT_EQ(calls[1].arg(1), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
}

}  // namespace

