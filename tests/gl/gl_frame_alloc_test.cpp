// Once a show runs, a frame allocates nothing: counted through the global operator new while
// one frame of every kind of drawing the player does is made.
#include <vector>

#include "tests/gl/gl_fixture.h"
#include "tests/support/alloc_counter.h"


namespace {

// Holds one object for each kind of drawing in frame(), made in SetUp so that creating them is not
// counted. The buffer sizes, strides and vertex formats used in frame() have to fit those chosen
// here.
class DeviceFrameAllocations : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(dev->CreateVertexBuffer(4096 * 32, D3DUSAGE_WRITEONLY, kFvfTL, D3DPOOL_MANAGED, &grid), S_OK);
        ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), S_OK);
        // 8400 bytes are 300 vertices of 28 bytes, exactly the 100 triangles that frame() draws
        // from this buffer.
        ASSERT_EQ(dev->CreateVertexBuffer(8400, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &text), S_OK);
        ASSERT_EQ(dev->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &image), S_OK);
        ASSERT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &capture), S_OK);
        ASSERT_EQ(dev->CreateDepthStencilSurface(32, 32, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &captureDepth), S_OK);
        BYTE* p = nullptr;
        indices->Lock(0, 0, &p, 0);
        // Two triangles that share the edge between vertices 1 and 2, so four vertices make a
        // quad.
        const WORD six[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(p, six, sizeof six);
        indices->Unlock();
        // Between these calls states are recorded into the block, not applied. The block therefore
        // covers alpha blending and the stage 0 texture, and nothing else.
        ASSERT_EQ(dev->BeginStateBlock(), S_OK);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetTexture(0, image);
        ASSERT_EQ(dev->EndStateBlock(&block), S_OK);
    }
    void TearDown() override {
        dev->DeleteStateBlock(block);
        // The device lets go of the buffers and the texture before the test gives up its own
        // references.
        dev->SetStreamSource(0, nullptr, 0);
        dev->SetIndices(nullptr, 0);
        dev->SetTexture(0, nullptr);
        for (IUnknown8* r : std::initializer_list<IUnknown8*>{grid, indices, text, image, capture, captureDepth})
            if (r) r->Release();
        GLTest::TearDown();
    }
    void frame() {
        dev->TestCooperativeLevel();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        dev->BeginScene();
        // Capture begin: into the texture.
        IDirect3DSurface8 *level = nullptr, *screen = nullptr, *screenDepth = nullptr;
        // This call and the two getters after it return counted references. They are released once
        // the screen is the target again; otherwise every frame would leak three.
        capture->GetSurfaceLevel(0, &level);
        dev->GetRenderTarget(&screen);
        dev->GetDepthStencilSurface(&screenDepth);
        dev->SetRenderTarget(level, captureDepth);
        // Image: from memory.
        dev->SetTexture(0, image);
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        rectNoScene(0, 0, 16, 16, 0xFFFFFFFF);
        // Capture end, then the grid: whole managed buffer rewritten, indexed draw.
        dev->SetRenderTarget(screen, screenDepth);
        level->Release();
        screen->Release();
        screenDepth->Release();
        // The capture can be sampled now because it is no longer the render target.
        dev->SetTexture(0, capture);
        BYTE* p = nullptr;
        grid->Lock(0, 0, &p, 0);
        // Four zeroed vertices draw nothing visible, which is fine: the test counts allocations
        // and does not look at the picture.
        std::memset(p, 0, 4 * sizeof(TLVertex));
        grid->Unlock();
        dev->SetStreamSource(0, grid, sizeof(TLVertex));
        dev->SetIndices(indices, 0);
        dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
        // Overlay text: state block round trip, discard-locked dynamic buffer.
        dev->CaptureStateBlock(block);
        // Capturing refreshed the block with the current values, so it now holds the capture
        // texture for stage 0. Applying it here and again after the text binds that texture.
        dev->ApplyStateBlock(block);
        dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        dev->SetStreamSource(0, text, 28);
        text->Lock(0, 0, &p, D3DLOCK_DISCARD);
        std::memset(p, 0, 8400);
        text->Unlock();
        dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 100);
        dev->ApplyStateBlock(block);
        // The block does not cover the vertex format, so it is put back by hand for the next
        // frame's rectangle. The texture is unbound as well, because the next frame renders into
        // it.
        dev->SetVertexShader(kFvfTL);
        dev->SetTexture(0, nullptr);
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // Unlike GLTest::rect, this neither opens a scene, since frame() already has one, nor shifts
    // the edges by half a pixel.
    void rectNoScene(float x0, float y0, float x1, float y1, D3DCOLOR c) {
        const TLVertex v[4] = {{x0, y0, 0.5f, 1, c, 0, 0, 0}, {x1, y0, 0.5f, 1, c, 0, 1, 0},
                               {x0, y1, 0.5f, 1, c, 0, 0, 1}, {x1, y1, 0.5f, 1, c, 0, 1, 1}};
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex));
    }
    IDirect3DVertexBuffer8 *grid = nullptr, *text = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    IDirect3DTexture8 *image = nullptr, *capture = nullptr;
    IDirect3DSurface8* captureDepth = nullptr;
    DWORD block = 0;
};

}  // namespace

TEST_F(DeviceFrameAllocations, AFrameAfterTheFirstAllocatesNothing) {
    frame();  // programs are built, GL objects made
    frame();
    if (!alloc_counter::kAvailable) GTEST_SKIP() << "allocations are not counted under the sanitizer";
    alloc_counter::start();
    // A control for the counter: if it missed this allocation, a zero for the frames below would
    // prove nothing.
    delete new std::vector<int>(3);
    ASSERT_GT(alloc_counter::stop(), 0) << "the counter sees allocations";
    alloc_counter::start();
    // Two frames are counted together, so an allocation made on every other frame is caught too.
    frame();
    frame();
    EXPECT_EQ(alloc_counter::stop(), 0);
}
