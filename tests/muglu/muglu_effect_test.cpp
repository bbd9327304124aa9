// The muglu effect on the null device: the shared grid's contents and life, the centres and
// the pulled texture coordinates, and the device calls of one draw in their order.
#include <cmath>
#include <random>

#include "platform/d3d/null/null_d3d.h"
#include "tests/muglu/muglu_fixture.h"
#include "tests/support/alloc_counter.h"
#include "tests/d3d/null_report.h"

namespace {

using MugluEffectTest = MugluFixture;
// A quarter turn in radians. At this angle a centre's offset lies wholly along v: centre 1 goes
// from (0.8, 0.5) at angle 0 to (0.5, 0.8).
constexpr float kHalfPi = 1.57079632679f;

// Checks the shared grid from three sides: the registry's buffer counts, the recorded create calls
// with their arguments, and the contents read back. The call log is cleared after the script has
// run, so the calls found come from `prepareAllLayers`.
TEST_F(MugluEffectTest, GridIsBuiltOnceWithItsPositionsAndIndices) {
    NullDeviceControl& null = null_.control();
    ASSERT_EQ(run("a = layer(4)\nb = layer(4)\n"), 0);
    null.clearCalls();
    prepareAllLayers(show_);
    // Two layers, one grid: each buffer is made once, with the sizes and formats given.
    ASSERT_EQ(show_.buffers.vertexBufferCount(), 1u);
    ASSERT_EQ(show_.buffers.indexBufferCount(), 1u);
    const int vbCall = null.findCall("CreateVertexBuffer");
    const int ibCall = null.findCall("CreateIndexBuffer");
    ASSERT_GE(vbCall, 0);
    ASSERT_GE(ibCall, 0);
    // Searching on from just after the first hit shows that the second layer did not make a vertex
    // buffer of its own.
    EXPECT_EQ(null.findCall("CreateVertexBuffer", vbCall + 1), -1);
    const NullCall& vbc = null.calls()[vbCall];
    // 64 x 64 points are 4096 vertices, and at 32 bytes each they take 131072 bytes.
    EXPECT_EQ(vbc.arg(0), 131072u);
    EXPECT_EQ(vbc.arg(1), DWORD(D3DUSAGE_WRITEONLY));
    // The draw passes the same value to `SetVertexShader`, as `DrawsWithTheStatesInOrder` expects,
    // so the two must change together.
    EXPECT_EQ(vbc.arg(2), 0x1C4u);
    EXPECT_EQ(vbc.arg(3), DWORD(D3DPOOL_MANAGED));
    const NullCall& ibc = null.calls()[ibCall];
    // 63 x 63 quads are 3969; with 6 indices each that makes 23814, and at 2 bytes an index 47628
    // bytes.
    EXPECT_EQ(ibc.arg(0), 47628u);
    EXPECT_EQ(ibc.arg(1), DWORD(D3DUSAGE_WRITEONLY));
    EXPECT_EQ(ibc.arg(2), DWORD(D3DFMT_INDEX16));
    EXPECT_EQ(ibc.arg(3), DWORD(D3DPOOL_MANAGED));

    const std::vector<MugluVertex> v = gridVertices();
    ASSERT_EQ(v.size(), 4096u);
    // About 1/63, since 64 points leave 63 steps across the viewport. The checks below are exact,
    // so the grouping matters: width times `k` is rounded first and then multiplied by the column,
    // and another order could differ in the last bit.
    const float k = 0.015873017f;
    for (int j = 0; j < 64; ++j) {
        for (int i = 0; i < 64; ++i) {
            const MugluVertex& p = v[64 * j + i];
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j);
            ASSERT_EQ(p.x, float(i) * (640.0f * k));
            ASSERT_EQ(p.y, float(j) * (480.0f * k));
            ASSERT_EQ(p.z, 0.5f);
            ASSERT_EQ(p.rhw, 0.5f);
            ASSERT_EQ(p.diffuse, 0xFFFFFFFFu);
            ASSERT_EQ(p.specular, 0xFFFFFFFFu);
            ASSERT_EQ(p.tu, i / 64.0f);
            ASSERT_EQ(p.tv, j / 64.0f);
        }
    }
    // The last point sits on the viewport's far corner, its resting coordinates at 63/64.
    EXPECT_NEAR(v[4095].x, 640.0f, 1e-3f);
    EXPECT_NEAR(v[4095].y, 480.0f, 1e-3f);
    EXPECT_EQ(v[4095].tu, 63.0f / 64.0f);

    BYTE* data = nullptr;
    // An offset and size of 0 lock the whole buffer.
    ASSERT_EQ(grid().indexBuffer()->Lock(0, 0, &data, 0), S_OK);
    const auto* index = reinterpret_cast<const std::uint16_t*>(data);
    const std::uint16_t first[12] = {0, 1, 64, 64, 1, 65, 1, 2, 65, 65, 2, 66};
    for (int n = 0; n < 12; ++n) EXPECT_EQ(index[n], first[n]) << n;
    // Row 1 starts after the 63 quads of row 0; the very last quad ends on vertex 4095.
    EXPECT_EQ(index[63 * 6], 64);
    // The last quad is in row 62, column 62, so its top left vertex is 64 * 62 + 62 = 4030 and the
    // one below it 4094.
    const std::uint16_t last[6] = {4030, 4031, 4094, 4094, 4031, 4095};
    for (int n = 0; n < 6; ++n) EXPECT_EQ(index[23814 - 6 + n], last[n]) << n;
    // Every quad is the two triangles (top left, top right, bottom left) and
    // (bottom left, top right, bottom right).
    for (int q = 0; q < 3969; ++q) {
        // Rows have 63 quads but 64 vertices, hence the two different factors. Quad 63 starts at
        // vertex 64, not 63, because the last vertex of a row is no quad's left edge.
        const int a = 64 * (q / 63) + q % 63;
        const int want[6] = {a, a + 1, a + 64, a + 64, a + 1, a + 65};
        for (int n = 0; n < 6; ++n) ASSERT_EQ(index[6 * q + n], want[n]) << "quad " << q;
    }
    grid().indexBuffer()->Unlock();
}

// The grid is tied to the life of its buffers in the registry. A viewport change alone must not
// rebuild it, while a release makes `ready()` false and stops drawing until the next
// `prepareAllLayers`.
TEST_F(MugluEffectTest, GridFollowsTheRegistryNotTheViewport) {
    ASSERT_EQ(run("a = layer(4, 'x')\nstart(0, a)\n"), 0);
    prepareAllLayers(show_);
    IDirect3DVertexBuffer8* built = grid().vertexBuffer();
    ASSERT_NE(built, nullptr);
    // Positions stay as built when the viewport changes afterwards.
    D3DVIEWPORT8 small{0, 0, 320, 240, 0.0f, 1.0f};
    device_->SetViewport(&small);
    prepareAllLayers(show_);
    EXPECT_EQ(grid().vertexBuffer(), built);
    EXPECT_NEAR(gridVertices()[4095].x, 640.0f, 1e-3f);

    // Once the registry has released it the grid is gone: nothing is drawn with it...
    show_.buffers.releaseAll();
    EXPECT_FALSE(grid().ready());
    NullDeviceControl& null = null_.control();
    ASSERT_EQ(device_->BeginScene(), S_OK);
    // The counters are not cleared again in this test, so the one draw call seen at the end also
    // shows that the render without a grid added none.
    null.clearCounters();
    renderAllLayers(show_, 1.0f);
    EXPECT_EQ(null.counters().drawCalls, 0u);
    // ...until the next phase 1 builds it again, now on the current viewport.
    prepareAllLayers(show_);
    ASSERT_TRUE(grid().ready());
    EXPECT_EQ(show_.buffers.vertexBufferCount(), 1u);
    EXPECT_NEAR(gridVertices()[4095].x, 320.0f, 1e-3f);
    renderAllLayers(show_, 1.0f);
    EXPECT_EQ(null.counters().drawCalls, 1u);
    // 3969 quads of two triangles each.
    EXPECT_EQ(null.counters().primitives, 7938u);
    ASSERT_EQ(device_->EndScene(), S_OK);
    EXPECT_TRUE(reportsOf(device_).violations().empty()) << reportsOf(device_).describeViolations();
}

// A reset to another back-buffer size (Alt+Enter into another mode) rewrites the positions
// for the new viewport; one to the same size leaves the buffer alone.
TEST_F(MugluEffectTest, ResetToAnotherSizeRewritesThePositions) {
    ASSERT_EQ(run("a = layer(4)\nstart(0, a)\n"), 0);
    prepareAllLayers(show_);
    IDirect3DVertexBuffer8* built = grid().vertexBuffer();
    ASSERT_NE(built, nullptr);
    const NullDeviceControl& null = null_.control();
    // The order of the rows matters, because each is judged against the size the row before left
    // behind. The second repeats 1024x768 and so must not rewrite; the third goes back to 640x480
    // and must.
    struct Case {
        UINT width, height;
        bool rewritten;
    } cases[] = {{1024, 768, true}, {1024, 768, false}, {640, 480, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The sequence is invalidate, `Reset`, restore. The mark is written between the last two,
        // so only the restore step can replace it.
        runner_.invalidate();
        D3DPRESENT_PARAMETERS params = null.presentParameters();
        params.BackBufferWidth = c.width;
        params.BackBufferHeight = c.height;
        ASSERT_EQ(device_->Reset(&params), S_OK);
        // A mark the warp never writes: a rewrite of the grid at rest puts 0.5 back.
        BYTE* data = nullptr;
        ASSERT_EQ(built->Lock(0, 0, &data, 0), S_OK);
        reinterpret_cast<MugluVertex*>(data)[1].z = 0.25f;
        built->Unlock();
        runner_.restore();
        EXPECT_EQ(gridVertices()[1].z, c.rewritten ? 0.5f : 0.25f);
        EXPECT_EQ(grid().vertexBuffer(), built);  // managed: the same buffer
        const std::vector<MugluVertex> v = gridVertices();
        // Vertex 63 ends the top row and 4095 ends the bottom one, so together with vertex 0 they
        // pin the grid to the viewport's edges.
        EXPECT_NEAR(v[63].x, float(c.width), 1e-3f);
        EXPECT_NEAR(v[4095].y, float(c.height), 1e-3f);
        EXPECT_NEAR(v[4095].x, float(c.width), 1e-3f);
        EXPECT_EQ(v[0].x, 0.0f);
        ASSERT_EQ(device_->BeginScene(), S_OK);
        // A draw after every reset gives the null device the chance to record a violation, which
        // the check after the loop would show.
        renderAllLayers(show_, 1.0f);
        ASSERT_EQ(device_->EndScene(), S_OK);
    }
    EXPECT_TRUE(reportsOf(device_).violations().empty()) << reportsOf(device_).describeViolations();
}

// `failNext` makes one index buffer creation fail, after the vertex buffer already exists. The
// half-built grid must then count as not ready and draw nothing, and the next `prepareAllLayers`,
// with no failure armed, must build it whole.
TEST_F(MugluEffectTest, FailedBuffersLeaveNoGridAndAreRetried) {
    ASSERT_EQ(run("a = layer(4)\nstart(0, a)\n"), 0);
    null_.control().failNext("CreateIndexBuffer", E_OUTOFMEMORY);
    prepareAllLayers(show_);
    EXPECT_FALSE(grid().ready());
    // The vertex buffer made before the failure went back through the registry.
    EXPECT_EQ(show_.buffers.vertexBufferCount(), 0u);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    renderAllLayers(show_, 0.5f);
    EXPECT_EQ(null_.control().counters().drawCalls, 0u);
    ASSERT_EQ(device_->EndScene(), S_OK);
    prepareAllLayers(show_);
    EXPECT_TRUE(grid().ready());
    EXPECT_TRUE(reportsOf(device_).violations().empty()) << reportsOf(device_).describeViolations();
}

// A grid point by column and row, with the texture coordinates expected once both centres have
// pulled it.
struct Point {
    int i, j;
    float tu, tv;
};

TEST_F(MugluEffectTest, CentresAndPulledCoordinates) {
    // The four layers are reached below by index in the order they are made: `d` is 0, `z` 1, `p`
    // 2 and `s` 3. The setters take the key's time first, then the layer and the two components.
    ASSERT_EQ(run("d = layer(4)\n"
                  // Both pulls switched off: every point keeps its resting coordinates.
                  "z = layer(4)\nsetmugluradius1(0, z, 0, 0)\nsetmugluradius2(0, z, 0, 0)\n"
                  // Centre 1 parked on grid point (32, 16), centre 2 not pulling.
                  "p = layer(4)\nsetmuglutrackradius1(0, p, 0, 0)\n"
                  "setmuglutrackoffset1(0, p, 0.5, 0.25)\nsetmugluradius2(0, p, 0, 0)\n"
                  // Keys given out of time order are sorted (stably) at phase 1.
                  "s = layer(4)\nsetmugluradius1(4, s, 0, 0)\nsetmugluradius1(2, s, 0.2, 0)\n"
                  "setmugluradius2(0, s, 0, 0)\n"),
              0);
    prepareAllLayers(show_);

    // NAN in a centre field means that centre is not compared. For the points, the pulls add up:
    // with default keys at angle 0, point (0, 32) starts at u = 0, goes to 0.1 towards centre 1
    // and to 0.2 towards centre 2.
    struct Case {
        const char* name;
        int layer;
        float angle, time;
        float c1x, c1y, c2x, c2y;
        std::vector<Point> points;
    } cases[] = {
        {"default keys, angle 0", 0, 0.0f, 0.0f, 0.8f, 0.5f, 1.1f, 0.5f,
         {{0, 32, 0.2f, 0.5f}, {32, 32, 0.7f, 0.5f}}},
        {"default keys, angle pi/2", 0, kHalfPi, 3.0f, 0.5f, 0.5f, 0.5f, 0.8f,
         // Straight above the two centres: pulled 0.1 down by each.
         {{32, 0, 0.5f, 0.2f}}},
        {"zero radii", 1, 0.7f, 1.0f, NAN, NAN, NAN, NAN,
         {{0, 0, 0.0f, 0.0f}, {17, 40, 17 / 64.0f, 40 / 64.0f}, {63, 63, 63 / 64.0f, 63 / 64.0f}}},
        {"point on the centre stays", 2, 0.3f, 1.0f, 0.5f, 0.25f, NAN, NAN,
         {{32, 16, 0.5f, 0.25f}, {32, 0, 0.5f, 0.1f}, {0, 16, 0.1f, 0.25f}}},
        // At t = 3 radius 1 is halfway between (0.2, 0) at 2 and (0, 0) at 4.
        {"sorted keys", 3, 0.0f, 3.0f, 0.8f, 0.5f, NAN, NAN, {{0, 32, 0.1f, 0.5f}}},
    };
    // This local array hides the fixture's `grid()` for the rest of the test. `warp` writes into
    // it directly, so no device buffer has to be locked.
    std::vector<MugluVertex> grid(MugluGrid::kVertices);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MugluEffect::Centres centres = muglu(c.layer)->centresAt(c.angle, c.time);
        // A comparison with NAN would fail, so the marked centres have to be skipped.
        if (!std::isnan(c.c1x)) {
            EXPECT_NEAR(centres.x1, c.c1x, 1e-6f);
            EXPECT_NEAR(centres.y1, c.c1y, 1e-6f);
        }
        if (!std::isnan(c.c2x)) {
            EXPECT_NEAR(centres.x2, c.c2x, 1e-6f);
            EXPECT_NEAR(centres.y2, c.c2y, 1e-6f);
        }
        muglu(c.layer)->warp(c.angle, c.time, grid.data());
        for (const Point& p : c.points) {
            const MugluVertex& v = grid[64 * p.j + p.i];
            EXPECT_NEAR(v.tu, p.tu, 1e-6f) << "point " << p.i << ", " << p.j;
            EXPECT_NEAR(v.tv, p.tv, 1e-6f) << "point " << p.i << ", " << p.j;
        }
        // A point lying exactly on a centre has distance 0, and dividing by that would give NaN,
        // so the whole grid is searched, not just the listed points.
        for (const MugluVertex& v : grid) {
            ASSERT_FALSE(std::isnan(v.tu) || std::isnan(v.tv));
            ASSERT_EQ(v.diffuse, 0xFFFFFFFFu);
            ASSERT_EQ(v.specular, 0xFFFFFFFFu);
        }
    }
    // Zero radii leave every point exactly at rest.
    muglu(1)->warp(2.0f, 5.0f, grid.data());
    // `n % 64` is the column and `n / 64`, an integer division, the row. The array still holds the
    // pulled coordinates of the last case, so this passes only if `warp` starts from the resting
    // coordinates and not from what it finds there.
    for (int n = 0; n < 4096; ++n) {
        ASSERT_EQ(grid[n].tu, (n % 64) / 64.0f);
        ASSERT_EQ(grid[n].tv, (n / 64) / 64.0f);
    }
}

// The pull as written out point by point, against the row-wise version the effect runs.
TEST_F(MugluEffectTest, WarpMatchesThePlainPerPointRule) {
    ASSERT_EQ(run("m = layer(4)\n"), 0);
    MugluEffect* e = muglu(0);
    // The fixed seed repeats the same keys on each run, so a failure can be reproduced.
    std::mt19937 rng(10);
    std::uniform_real_distribution<float> val(-0.8f, 0.8f);
    for (int key = 1; key <= 4; ++key) {
        const float t = float(key);
        e->trackOffset1().addKey({t, 0.5f + val(rng), 0.5f + val(rng), 0});
        e->trackOffset2().addKey({t, 0.5f + val(rng), 0.5f + val(rng), 0});
        e->trackRadius1().addKey({t, val(rng), val(rng), 0});
        e->trackRadius2().addKey({t, val(rng), val(rng), 0});
        // Dividing by 4 keeps the pull within 0.2 either way. Negative values are wanted too: they
        // push points away from the centre.
        e->radius1().addKey({t, val(rng) / 4, val(rng) / 4, 0});
        e->radius2().addKey({t, val(rng) / 4, val(rng) / 4, 0});
    }
    prepareAllLayers(show_);
    std::vector<MugluVertex> grid(MugluGrid::kVertices);
    // The times fall before the first key added here, between keys, and after the last one at 4.
    for (float t : {0.0f, 1.3f, 2.5f, 3.9f, 7.0f}) {
        const float angle = t * 1.7f;
        e->warp(angle, t, grid.data());
        const MugluEffect::Centres c = e->centresAt(angle, t);
        // Centres and radii come from the effect's own tracks, so this test compares the pull
        // arithmetic only; how keys are interpolated is not checked here.
        const TrackVector r1 = e->radius1().valueAt(t), r2 = e->radius2().valueAt(t);
        const float cx[2] = {c.x1, c.x2}, cy[2] = {c.y1, c.y2};
        const float rx[2] = {r1.x, r2.x}, ry[2] = {r1.y, r2.y};
        for (int j = 0; j < 64; ++j) {
            for (int i = 0; i < 64; ++i) {
                float u = i / 64.0f, v = j / 64.0f;
                // The second centre acts on coordinates the first has already moved, so swapping
                // the two would change the result.
                for (int k = 0; k < 2; ++k) {
                    const float dx = cx[k] - u, dy = cy[k] - v;
                    const float d = std::sqrt(dx * dx + dy * dy);
                    // On the centre itself there is no direction to pull in, so the point stays
                    // for this step.
                    if (d == 0.0f) continue;
                    // `dx`, `dy` and `d` were taken before `u` changes, so the next line still
                    // uses the old position.
                    u = u + (dx / d) * rx[k];
                    v = v + (dy / d) * ry[k];
                }
                // `ASSERT_FLOAT_EQ` allows 4 units in the last place, which leaves room for the
                // row-wise version to round differently.
                ASSERT_FLOAT_EQ(grid[64 * j + i].tu, u) << i << ", " << j << " at " << t;
                ASSERT_FLOAT_EQ(grid[64 * j + i].tv, v) << i << ", " << j << " at " << t;
            }
        }
    }
}

// The device calls of one draw, in the order the effect makes them.
TEST_F(MugluEffectTest, DrawsWithTheStatesInOrder) {
    // 5 and 6 are the numeric values of `D3DBLEND_SRCALPHA` and `D3DBLEND_INVSRCALPHA`, which come
    // back in the expected blend states.
    ASSERT_EQ(run("createcapturetexture('pic', 64, 64)\n"
                  "a = layer(4, 'pic', 5, 6, 0)\nstart(1, a)\n"),
              0);
    prepareAllLayers(show_);
    NullDeviceControl& null = null_.control();
    ASSERT_EQ(device_->BeginScene(), S_OK);
    // Cleared after `BeginScene`, so the log starts with the effect's first call; `EndScene` is
    // filtered out further down.
    null.clearCalls();
    renderAllLayers(show_, 2.0f);
    ASSERT_EQ(device_->EndScene(), S_OK);
    EXPECT_TRUE(reportsOf(device_).violations().empty()) << reportsOf(device_).describeViolations();

    // One expected call with up to three arguments. Where an argument is a pointer the row just
    // holds 0, and the pointer is checked separately after the loop.
    struct Want {
        const char* call;
        DWORD a0, a1, a2;
    };
    const DWORD point = D3DTEXF_POINT;
    const std::vector<Want> want = {
        {"SetTexture", 0, 0, 0},
        {"SetTexture", 1, 0, 0},
        {"SetTextureStageState", 0, D3DTSS_MINFILTER, point},
        {"SetTextureStageState", 0, D3DTSS_MIPFILTER, point},
        {"SetTextureStageState", 0, D3DTSS_MAGFILTER, point},
        {"SetTextureStageState", 0, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {"SetTextureStageState", 0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {"SetTextureStageState", 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
        {"SetTextureStageState", 1, D3DTSS_COLOROP, D3DTOP_DISABLE},
        {"SetRenderState", D3DRS_ALPHATESTENABLE, 1, 0},
        {"SetRenderState", D3DRS_ALPHAFUNC, D3DCMP_GREATER, 0},
        {"SetRenderState", D3DRS_ALPHAREF, 0, 0},
        {"SetTextureStageState", 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {"SetTextureStageState", 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {"SetTextureStageState", 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {"SetTextureStageState", 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
        {"SetRenderState", D3DRS_ALPHABLENDENABLE, 1, 0},
        {"SetRenderState", D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA, 0},
        {"SetRenderState", D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, 0},
        {"SetRenderState", D3DRS_AMBIENT, 0xFFFFFFFF, 0},
        {"SetRenderState", D3DRS_SPECULARENABLE, 0, 0},
        {"SetRenderState", D3DRS_LIGHTING, 0, 0},
        {"SetRenderState", D3DRS_ZENABLE, 0, 0},
        {"SetRenderState", D3DRS_CULLMODE, D3DCULL_NONE, 0},
        {"SetVertexShader", 0x1C4, 0, 0},
        {"SetStreamSource", 0, 0, sizeof(MugluVertex)},
        {"SetIndices", 0, 0, 0},
        {"DrawIndexedPrimitive", D3DPT_TRIANGLELIST, 0, 4096},
        {"SetRenderState", D3DRS_ZENABLE, 1, 0},
        {"SetRenderState", D3DRS_ALPHABLENDENABLE, 0, 0},
        {"SetRenderState", D3DRS_ALPHATESTENABLE, 0, 0},
    };
    std::vector<NullCall> calls;
    for (const NullCall& c : null.calls())
        if (!c.is("EndScene")) calls.push_back(c);
    // This has to stop the test on a mismatch, because the loop and the fixed positions 25 to 27
    // below index `calls` without a bounds check.
    ASSERT_EQ(calls.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string name = want[i].call;
        EXPECT_EQ(calls[i].name, name);
        // Their arguments include buffer pointers, which are compared after the loop. For
        // `SetTexture` only the stage number is compared here, for the same reason.
        if (name == "SetStreamSource" || name == "SetIndices") continue;
        EXPECT_EQ(calls[i].arg(0), want[i].a0);
        if (name == "SetTexture") continue;
        EXPECT_EQ(calls[i].arg(1), want[i].a1);
        if (name == "SetTextureStageState" || name == "DrawIndexedPrimitive") {
            EXPECT_EQ(calls[i].arg(2), want[i].a2);
        }
    }
    // 27 is the position of `DrawIndexedPrimitive` in `want`, with the stream source and indices
    // just before it at 25 and 26. Adding or removing a row above them shifts all three.
    const NullCall& draw = calls[27];
    EXPECT_EQ(draw.arg(3), 0u);     // start index
    EXPECT_EQ(draw.arg(4), 7938u);  // triangles
    EXPECT_EQ(calls[25].argPointer(1), grid().vertexBuffer());
    EXPECT_EQ(calls[25].arg(2), 32u);
    EXPECT_EQ(calls[26].argPointer(0), grid().indexBuffer());
    EXPECT_EQ(calls[26].arg(1), 0u);
    EXPECT_EQ(null.texture(0), show_.textures.textureAt(0));
    EXPECT_EQ(null.texture(1), nullptr);
    // The grid holds the coordinates of this frame: angle 1 (time 2 in an interval from 1).
    const std::vector<MugluVertex> got = gridVertices();
    // Positions and colours are copied from the real buffer and only the coordinates are
    // overwritten. -1 lies outside the resting range of 0 to 63/64, so a point that `warp` left
    // out would show up in the byte comparison.
    std::vector<MugluVertex> want2 = got;
    for (MugluVertex& v : want2) v.tu = v.tv = -1.0f;
    muglu(0)->warp(1.0f, 2.0f, want2.data());
    EXPECT_EQ(std::memcmp(got.data(), want2.data(), MugluGrid::kVertexBytes), 0);
}

TEST_F(MugluEffectTest, FrameAllocatesNothing) {
    if (!alloc_counter::kAvailable) GTEST_SKIP() << "allocation counting off in this build";
    ASSERT_EQ(run("a = layer(4)\nstart(0, a)\nb = layer(4)\nstart(0, b)\n"
                  "setmugluradius1(3, b, 0.3, 0.2)\n"),
              0);
    prepareAllLayers(show_);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    // One frame is drawn before counting starts, so anything set up on the first draw is not held
    // against the later frames.
    renderAllLayers(show_, 0.5f);
    alloc_counter::start();
    for (float t = 1.0f; t < 2.0f; t += 0.1f) renderAllLayers(show_, t);
    EXPECT_EQ(alloc_counter::stop(), 0);
    ASSERT_EQ(device_->EndScene(), S_OK);
}

}  // namespace
