// The platform's rules as the null device enforces them: scenes, reset, reference counts,
// device loss, draws against the bound buffers.
#include <cstring>
#include <functional>

#include "tests/d3d/null_fixture.h"

namespace {

// Drives a null device through right and wrong call sequences and checks two things: the code a
// call returns and the rule violation the device records for it. The tests start from the
// fixture's 640 x 480 device. violations() and newViolations() look only at what came after the
// last accept(), so a test calls accept() once an intended violation has been checked. If
// expectClean is still true at teardown, an unaccepted violation or a live object fails the test,
// so tests that end with either clear it.
struct Vertex {
    float x, y, z, rhw;
    DWORD colour;
};
// Must describe Vertex field by field: four floats of position, then the colour, 16 + 4 = 20
// bytes. The draws below pass sizeof(Vertex) as the stride, so a field added to one has to be
// added to the other.
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

}  // namespace

// Cleared at the start and set again on the last line: if an ASSERT leaves the test early,
// teardown does not add failures of its own.
TEST_F(NullDeviceTest, SceneRulesAreEnforcedAndReported) {
    expectClean = false;
    Vertex quad[3] = {};
    device->SetVertexShader(kFvf);
    // The call is stored as a function because it has to run inside the loop, after accept(). A
    // result computed while the table is built would put all violations in one heap.
    struct Case {
        const char* name;
        std::function<HRESULT()> call;
        NullRule rule;
    };
    const Case cases[] = {
        {"draw outside scene",
         [&] { return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, quad, sizeof(Vertex)); },
         NullRule::DrawOutsideScene},
        {"end without begin", [&] { return device->EndScene(); }, NullRule::EndSceneWithoutBegin},
        {"nested begin",
         [&] {
             // The first BeginScene is valid and the second is refused. The code is saved before
             // EndScene closes the scene that is still open; without that the next case would
             // start inside a scene.
             device->BeginScene();
             const HRESULT hr = device->BeginScene();
             device->EndScene();
             return hr;
         },
         NullRule::NestedBeginScene},
        {"present in scene",
         [&] {
             // A refused Present leaves the scene open, so this EndScene is valid and adds no
             // second violation to the one the loop expects.
             device->BeginScene();
             const HRESULT hr = device->Present(nullptr, nullptr, nullptr, nullptr);
             device->EndScene();
             return hr;
         },
         NullRule::PresentInsideScene},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the mark past the earlier cases. Without it the second case would see two new
        // violations and fail the size check.
        accept();
        EXPECT_EQ(c.call(), D3DERR_INVALIDCALL);
        // An ASSERT, since the next two lines index element 0 and an empty list must stop the test
        // first.
        ASSERT_EQ(newViolations().size(), 1u) << describeNew();
        EXPECT_EQ(newViolations()[0].rule, c.rule);
        EXPECT_EQ(newViolations()[0].code, D3DERR_INVALIDCALL);
    }
    accept();
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, quad, sizeof(Vertex)), S_OK);
    device->EndScene();
    // DrawPrimitiveUP has run twice by now, once refused outside a scene and once accepted. A
    // count of 1 shows that refused draws are left out of the counters.
    EXPECT_EQ(control->counters().drawCalls, 1u);
    EXPECT_EQ(control->counters().primitives, 1u);
    EXPECT_TRUE(newViolations().empty());
    expectClean = true;
}

// A render target in the default pool blocks Reset until its last reference is gone, whether the
// application or a texture stage holds it. The managed texture lives through the whole test and
// never blocks.
TEST_F(NullDeviceTest, ResetIsRefusedWhileDefaultPoolObjectsLive) {
    IDirect3DTexture8* target = nullptr;
    IDirect3DTexture8* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                    D3DPOOL_DEFAULT, &target),
              S_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed),
              S_OK);
    // Counts the render target alone. The managed texture is not in the default pool, and the
    // device's own back and depth buffers are left out, or no reset could succeed.
    EXPECT_EQ(control->defaultPoolObjects(), 1u);
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    EXPECT_EQ(violations(NullRule::ResetWithDefaultPoolObjects), 1);
    // A refused reset has a lasting effect: the device was working before it and now asks to be
    // reset, until a Reset succeeds.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    // Bound to a stage, the device keeps it alive after the application's release.
    device->SetTexture(0, target);
    target->Release();
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    // The stage held the last reference, so unbinding destroys the target and the next Reset finds
    // nothing in its way.
    device->SetTexture(0, nullptr);
    // expectClean is still true in this test, so the violations of the refused resets must be
    // accepted or teardown fails on them.
    accept();

    EXPECT_EQ(device->Reset(&params), S_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), S_OK);  // survived the reset
    managed->UnlockRect(0);
    managed->Release();
}

// State and viewport are first moved away from their defaults, so that the values read after the
// reset can only come from the reset itself.
TEST_F(NullDeviceTest, ResetRestoresDefaultStateAndNewBackBufferSize) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    D3DVIEWPORT8 vp{10, 10, 100, 100, 0.0f, 1.0f};
    device->SetViewport(&vp);
    D3DPRESENT_PARAMETERS bigger = windowedParams(800, 600);
    ASSERT_EQ(device->Reset(&bigger), S_OK);
    EXPECT_EQ(control->renderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
    // Depth testing is on by default here because the parameters ask for an automatic depth
    // buffer; a reset without one gives FALSE.
    EXPECT_EQ(control->renderState(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
    const D3DVIEWPORT8 now = control->viewport();
    // The viewport covers the new back buffer: neither the 100 x 100 set above nor the 640 x 480
    // of creation survives.
    EXPECT_EQ(now.Width, 800u);
    EXPECT_EQ(now.Height, 600u);
    IDirect3DSurface8* back = nullptr;
    // GetBackBuffer hands out a reference that the caller must release. The test holds it on
    // purpose to make the next reset fail.
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 800u);
    EXPECT_EQ(desc.Height, 600u);
    // Holding the back buffer blocks a reset, as any default-pool object does.
    EXPECT_EQ(device->Reset(&bigger), D3DERR_INVALIDCALL);
    back->Release();
    accept();
    EXPECT_EQ(device->Reset(&bigger), S_OK);

    // Full screen needs a mode the adapter lists.
    D3DPRESENT_PARAMETERS full = windowedParams(1024, 768);
    full.Windowed = FALSE;
    full.BackBufferFormat = D3DFMT_R5G6B5;
    EXPECT_EQ(device->Reset(&full), S_OK);
    // Only the width changes. 1024 x 768 was accepted just before, while 1280 x 768 is not among
    // the adapter's modes, so the refusal is about the mode and not the format.
    full.BackBufferWidth = 1280;
    EXPECT_EQ(device->Reset(&full), D3DERR_INVALIDCALL);
    EXPECT_EQ(violations(NullRule::InvalidArgument), 1);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    accept();
}

// Follows one count: 1 at creation, 2 after AddRef, then 1 and 0. The calls after that need the
// null device to keep the dead object's memory, since they still go through the pointer.
TEST_F(NullDeviceTest, ReleasePastZeroIsReportedNotFatal) {
    expectClean = false;
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, kFvf, D3DPOOL_MANAGED, &vb), S_OK);
    EXPECT_EQ(vb->AddRef(), 2u);
    EXPECT_EQ(vb->Release(), 1u);
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_TRUE(newViolations().empty());
    EXPECT_EQ(vb->Release(), 0u);
    // AddRef cannot revive a dead object. It returns 0 and is filed under the same rule as the
    // extra Release, which makes the two violations counted next.
    EXPECT_EQ(vb->AddRef(), 0u);
    EXPECT_EQ(violations(NullRule::ReleasePastZero), 2);
    BYTE* data = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
}

// Checks the leak report, which must be readable after the device is gone. That works because the
// fixture holds the diagnostics through shared pointers.
TEST_F(NullDeviceTest, ObjectsAliveAtDeviceReleaseAreListedAsLeaks) {
    expectClean = false;
    IDirect3DTexture8* texture = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              S_OK);
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), S_OK);
    ib->Release();
    EXPECT_EQ(liveObjects().size(), 5u);  // Direct3D, device, back and depth buffers, texture
    safeRelease(device);
    // The device took its back and depth buffers with it, so of the five objects only the texture
    // counts as leaked. The index buffer was released in time.
    EXPECT_EQ(violations(NullRule::LeakedObject), 1);
    const auto live = liveObjects();
    ASSERT_EQ(live.size(), 2u);  // the Direct3D object and the leaked texture
    // The texture outlives its device, and its late release must still reach the record, or the
    // list below would not become empty.
    texture->Release();
    safeRelease(d3d);
    EXPECT_TRUE(liveObjects().empty());
}

// The argument 2 is the number of TestCooperativeLevel calls that still answer "lost". Present and
// Reset in between fail but do not use up the count: the first and second queries say lost, the
// third says not reset.
TEST_F(NullDeviceTest, DeviceLossRunsLostThenNotResetUntilReset) {
    control->loseDevice(2);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Reset(&params), D3DERR_DEVICELOST);  // too early: still lost
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&params), S_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    // The early Reset was refused and is not counted. Calling Present and Reset on a lost device
    // is no violation either, as nothing is accepted here and the clean check stays on.
    EXPECT_EQ(control->counters().resets, 1u);
}

// Failures are armed by method name and wait separately: the one for Reset stays armed while
// CreateTexture uses up its own.
TEST_F(NullDeviceTest, InjectedFailuresHitOnlyTheNextCall) {
    control->failNext("CreateTexture", E_OUTOFMEMORY);
    control->failNext("Reset", D3DERR_INVALIDCALL);
    // A non-null dummy, never dereferenced, so that the null found after the failed call proves
    // that CreateTexture wrote to the output.
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              E_OUTOFMEMORY);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    // An injected Reset failure has the same effect on the device as a real refusal, but it leaves
    // no violation for teardown to find.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&params), S_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              S_OK);
    texture->Release();
}

// Binds four vertices (80 bytes) and six 16-bit indices (12 bytes), then draws just inside and
// just outside those limits.
TEST_F(NullDeviceTest, DrawsBeyondTheBoundBuffersAreRefused) {
    expectClean = false;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(Vertex), 0, kFvf, D3DPOOL_MANAGED, &vb),
              S_OK);
    ASSERT_EQ(device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), S_OK);
    const WORD indices[6] = {0, 1, 2, 2, 1, 4};  // 4 is past the four vertices
    BYTE* data = nullptr;
    // A size of 0 locks the whole buffer, so all twelve bytes may be written.
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    device->SetVertexShader(kFvf);
    device->SetStreamSource(0, vb, sizeof(Vertex));
    device->SetIndices(ib, 0);
    device->BeginScene();
    struct Case {
        const char* name;
        std::function<HRESULT()> draw;
        HRESULT expected;
    };
    // The strip reads vertices 0 to 3 and fits; the list starting at 2 needs vertex 4. Indexed
    // draws pass lowest index, vertex count, first index, triangle count. With (0, 5, 0, 2) the
    // declared range admits index 4 but the buffer does not. With (0, 3, 3, 1) the indices 2, 1, 4
    // leave the range 0 to 2. With (0, 4, 3, 2) indices 3 to 8 are read from a buffer of six.
    const Case cases[] = {
        {"strip of four", [&] { return device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); }, S_OK},
        {"list past the end",
         [&] { return device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1); }, D3DERR_INVALIDCALL},
        {"first triangle",
         [&] { return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1); }, S_OK},
        {"index 4 of 4 vertices",
         [&] { return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 5, 0, 2); },
         D3DERR_INVALIDCALL},
        {"index outside numVertices",
         [&] { return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 3, 1); },
         D3DERR_INVALIDCALL},
        {"indices past the buffer",
         [&] { return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2); },
         D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        accept();
        EXPECT_EQ(c.draw(), c.expected);
        if (FAILED(c.expected)) {
            EXPECT_EQ(violations(NullRule::DrawOutOfBounds), 1);
        }
    }
    device->EndScene();
    // The strip and the first indexed triangle; the four refused draws add nothing.
    EXPECT_EQ(control->counters().drawCalls, 2u);
    // The device holds references to bound buffers. Unbinding first makes the two releases below
    // the last ones.
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
    accept();
    expectClean = true;
}

// Keeps the original target and depth surface at hand, to show that a refused change leaves them
// bound and to put them back at the end.
TEST_F(NullDeviceTest, BoundRenderTargetIsHeldAndViewportFollowsIt) {
    IDirect3DTexture8* texture = nullptr;
    IDirect3DSurface8* small = nullptr;
    IDirect3DSurface8* depth512 = nullptr;
    ASSERT_EQ(device->CreateTexture(1024, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                    D3DPOOL_DEFAULT, &texture),
              S_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(512, 512, D3DFMT_D16, D3DMULTISAMPLE_NONE,
                                                &depth512),
              S_OK);
    ASSERT_EQ(texture->GetSurfaceLevel(0, &small), S_OK);
    IDirect3DSurface8* screen = nullptr;
    IDirect3DSurface8* screenDepth = nullptr;
    device->GetRenderTarget(&screen);
    device->GetDepthStencilSurface(&screenDepth);

    // The target is 1024 x 256 and the depth surface 512 x 512: the height fits, but the width
    // does not, and one short side is enough for a refusal.
    EXPECT_EQ(device->SetRenderTarget(small, depth512), D3DERR_INVALIDCALL);
    EXPECT_EQ(violations(NullRule::DepthSmallerThanTarget), 1);
    EXPECT_EQ(control->renderTarget(), screen);
    accept();

    texture->Release();
    small->Release();  // the texture's last reference: its surface went with it
    ASSERT_EQ(device->CreateTexture(256, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                    D3DPOOL_DEFAULT, &texture),
              S_OK);
    texture->GetSurfaceLevel(0, &small);
    // A depth surface larger than the target is allowed: 512 x 512 covers 256 x 128. The viewport
    // then shrinks to the new target.
    ASSERT_EQ(device->SetRenderTarget(small, depth512), S_OK);
    EXPECT_EQ(control->viewport().Width, 256u);
    EXPECT_EQ(control->viewport().Height, 128u);
    small->Release();
    texture->Release();
    depth512->Release();
    // Still bound: alive, and counted against a reset.
    EXPECT_EQ(control->defaultPoolObjects(), 2u);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    // Null asks for the target bound now. The screen surface was not cleared in this test, so its
    // colour stays 0.
    EXPECT_EQ(control->lastClearColour(nullptr), 0xFF102030u);
    EXPECT_EQ(control->lastClearColour(screen), 0u);

    // Binding the screen again drops the device's references to the small target and its depth
    // surface. They were the last ones, so the count falls to 0.
    ASSERT_EQ(device->SetRenderTarget(screen, screenDepth), S_OK);
    EXPECT_EQ(control->defaultPoolObjects(), 0u);
    EXPECT_EQ(control->viewport().Width, 640u);
    screen->Release();
    screenDepth->Release();
}

TEST_F(NullDeviceTest, ReadBackBufferGivesTheLastClearColour) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF0000, 1.0f, 0);
    std::vector<DWORD> pixels(640 * 480, 0);
    // The caller's array needs one DWORD per pixel, 640 * 480 = 307200 of them. Checking the first
    // and the last shows that the whole range was filled.
    ASSERT_EQ(device->ReadBackBuffer(pixels.data(), 640, 480), S_OK);
    EXPECT_EQ(pixels.front(), 0x80FF0000u);
    EXPECT_EQ(pixels.back(), 0x80FF0000u);
    // The size must equal the back buffer's: 320 x 240 is refused although the array has ample
    // room.
    EXPECT_EQ(device->ReadBackBuffer(pixels.data(), 320, 240), D3DERR_INVALIDCALL);
    EXPECT_EQ(violations(NullRule::InvalidArgument), 1) << "reported as a broken rule";
    accept();
}

// Resets to a device without a depth buffer. Depth testing then defaults to off, and asking for
// the missing surface gives "not found" and a null pointer, not an InvalidArgument violation.
TEST_F(NullDeviceTest, ClearOfDepthWithoutDepthBufferIsRefused) {
    expectClean = false;
    D3DPRESENT_PARAMETERS noDepth = windowedParams(640, 480);
    noDepth.EnableAutoDepthStencil = FALSE;
    ASSERT_EQ(device->Reset(&noDepth), S_OK);
    EXPECT_EQ(control->renderState(D3DRS_ZENABLE), static_cast<DWORD>(FALSE));
    IDirect3DSurface8* depth = reinterpret_cast<IDirect3DSurface8*>(1);
    EXPECT_EQ(device->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
    EXPECT_EQ(depth, nullptr);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(violations(NullRule::InvalidArgument), 1);
}

// Two kinds of unusable object: those made by a second device of the same Direct3D object, and a
// buffer released more often than the test owned it.
TEST_F(NullDeviceTest, ObjectsOfAnotherDeviceAndOverReleasedOnesAreRefused) {
    expectClean = false;
    IDirect3DDevice8* other = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &params, &other),
              S_OK);
    IDirect3DTexture8* foreign = nullptr;
    IDirect3DVertexBuffer8* foreignVb = nullptr;
    IDirect3DSurface8* foreignTarget = nullptr;
    ASSERT_EQ(other->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &foreign), S_OK);
    ASSERT_EQ(other->CreateVertexBuffer(64, 0, kFvf, D3DPOOL_MANAGED, &foreignVb), S_OK);
    other->GetRenderTarget(&foreignTarget);
    EXPECT_EQ(device->SetTexture(0, foreign), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetStreamSource(0, foreignVb, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(foreignTarget, nullptr), D3DERR_INVALIDCALL);
    // The record belongs to the device that was called, not to the owner of the objects, so all
    // three refusals are found here.
    EXPECT_EQ(violations(NullRule::InvalidArgument), 3);
    EXPECT_EQ(control->texture(0), nullptr);
    foreignTarget->Release();
    foreignVb->Release();
    foreign->Release();
    other->Release();

    // Released once more than owned while bound: the draw is refused, nothing is read.
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(3 * sizeof(Vertex), 0, kFvf, D3DPOOL_MANAGED, &vb), S_OK);
    device->SetVertexShader(kFvf);
    device->SetStreamSource(0, vb, sizeof(Vertex));
    vb->Release();
    // The test owned one reference and gave it back on the line before; this release is one too
    // many while the buffer is still bound to stream 0.
    vb->Release();
    // Hides whatever the two releases reported, so that the single violation counted below comes
    // from the draw.
    accept();
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    device->EndScene();
    EXPECT_EQ(violations(NullRule::ReleasePastZero), 1);
    EXPECT_EQ(device->SetStreamSource(0, vb, sizeof(Vertex)), D3DERR_INVALIDCALL);
}
