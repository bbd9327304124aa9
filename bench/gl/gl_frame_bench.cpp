// Frame time of the OpenGL device against a hand-written GL renderer of the same scene,
// measured alternately in one run, and the GL calls that repeated state costs.
//   gl_frame_bench [frames]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/gl/gl_baseline.h"
#include "bench/gl/gl_workload.h"
#include "bench/timing.h"
#include "platform/d3d/gl/gl_d3d.h"
#include "platform/win/win.h"

namespace {

using bench::median;
using bench::seconds;

using bench::kDraws;

// The scene drawn through the Direct3D 8 interface. It owns the window and the references below;
// open fills them in order and close gives them back, skipping null ones, so close also fits an
// open that failed. Frames need an open that succeeded.
struct DeviceScene {
    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* dev = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    IDirect3DTexture8* textures[bench::kTextures] = {};

    bool open(const bench::Workload& w);
    void close();
    // One frame; `repeat` sets every per-draw state that many times.
    void frame(const bench::Workload& w, std::uint32_t* pixels, int repeat = 1);
};

// The window only serves the device as its target, so every message gets the default handling.
LRESULT proc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(h, m, wp, lp); }

bool DeviceScene::open(const bench::Workload& w) {
    WNDCLASSA cls{0, &proc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, "D3D Window"};
    RegisterClassA(&cls);
    window = CreateWindowExA(0, "D3D Window", "bench", WS_POPUP, 0, 0, int(bench::kWidth), int(bench::kHeight), nullptr,
                             nullptr, nullptr, nullptr);
    d3d = createGLDirect3D8();
    if (!window || !d3d) return false;
    // Colour and depth formats match the baseline's renderbuffers: 8 bits per channel, and 24-bit
    // depth with 8-bit stencil.
    D3DPRESENT_PARAMETERS p =
        windowedPresentParameters(bench::kWidth, bench::kHeight, D3DFMT_A8R8G8B8, D3DFMT_D24S8, window);
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev))) return false;
    const UINT vbytes = UINT(w.vertices.size() * sizeof(bench::Vertex)), ibytes = UINT(w.indices.size() * 2);
    dev->CreateVertexBuffer(vbytes, D3DUSAGE_WRITEONLY, 0x112, D3DPOOL_MANAGED, &vb);
    dev->CreateIndexBuffer(ibytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    BYTE* data = nullptr;
    // Offset and size 0 lock the whole buffer. The copy must end before Unlock, after which the
    // pointer is no longer valid.
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, w.vertices.data(), vbytes);
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, w.indices.data(), ibytes);
    ib->Unlock();
    for (int t = 0; t < bench::kTextures; ++t) {
        dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t]);
        D3DLOCKED_RECT lr;
        textures[t]->LockRect(0, &lr, nullptr, 0);
        // A single copy fills the level, which relies on its rows lying 64 * 4 = 256 bytes apart.
        std::memcpy(lr.pBits, w.texels[t].data(), 64 * 64 * 4);
        textures[t]->UnlockRect(0);
    }
    // State shared by all draws is set once here, outside the timed frames. The rest is set per
    // draw in frame.
    dev->SetTransform(D3DTS_VIEW, &w.view);
    dev->SetTransform(D3DTS_PROJECTION, &w.projection);
    dev->SetLight(0, &w.light);
    dev->LightEnable(0, TRUE);
    // With no ambient light only the diffuse term remains, as in the baseline's shader.
    dev->SetRenderState(D3DRS_AMBIENT, 0);
    // The world matrices scale by 0.35. Unless normals are brought back to unit length, lighting
    // would darken by that factor.
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Direct3D 8 starts with point filtering; linear is needed to match the baseline. The mip
    // filter keeps its default of none, as the textures have one level.
    for (DWORD s = 0; s < 2; ++s) {
        dev->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        dev->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Stage 0 takes alpha from the texture alone by default, and the texels are opaque.
    // Multiplying by the diffuse alpha lets material 3's 0.5 reach the blending.
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // This is the format code the vertex buffer was created with, and it must describe
    // bench::Vertex, whose 32 bytes are the stride below.
    dev->SetVertexShader(0x112);
    dev->SetStreamSource(0, vb, sizeof(bench::Vertex));
    dev->SetIndices(ib, 0);
    return true;
}

void DeviceScene::close() {
    // Bindings can hold references of their own, so they are dropped before the buffers and
    // textures are released. The device goes after its resources, and the window after the device
    // that uses it.
    if (dev) {
        dev->SetStreamSource(0, nullptr, 0);
        dev->SetIndices(nullptr, 0);
        dev->SetTexture(0, nullptr);
    }
    for (auto*& t : textures) safeRelease(t);
    safeRelease(vb);
    safeRelease(ib);
    safeRelease(dev);
    safeRelease(d3d);
    if (window) DestroyWindow(window);
}

void DeviceScene::frame(const bench::Workload& w, std::uint32_t* pixels, int repeat) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev->BeginScene();
    const UINT vertices = UINT(w.vertices.size()), triangles = UINT(w.indices.size() / 3);
    for (int i = 0; i < kDraws; ++i) {
        // Passes after the first set the same values again, so the picture does not depend on
        // `repeat`; only the cost of redundant state does.
        for (int r = 0; r < repeat; ++r) {
            // What a scene layer sets per mesh group.
            dev->SetTransform(D3DTS_WORLD, &w.worlds[size_t(i)]);
            dev->SetMaterial(&w.materials[bench::materialOf(i)]);
            dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
            dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
            dev->SetRenderState(D3DRS_ALPHABLENDENABLE, bench::blendedDraw(i) ? TRUE : FALSE);
            dev->SetTexture(0, textures[bench::textureOf(i)]);
            dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            dev->SetTexture(1, nullptr);
            dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        }
        // Each mesh has 81 vertices and 384 indices, so 128 triangles.
        dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertices, 0, triangles);
    }
    dev->EndScene();
    // Like the baseline's read, this puts the finished drawing inside the measured time.
    dev->ReadBackBuffer(reinterpret_cast<DWORD*>(pixels), bench::kWidth, bench::kHeight);
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives 0 from atoi and so runs the minimum of 3 frames.
    const int frames = argc > 1 ? std::max(3, std::atoi(argv[1])) : 40;
    const bench::Workload w = bench::makeWorkload();
    DeviceScene scene;
    bench::Baseline baseline;
    if (!scene.open(w) || !baseline.open(w)) {
        std::fprintf(stderr, "gl_frame_bench: no OpenGL device\n");
        return 1;
    }
    std::vector<std::uint32_t> a(bench::kWidth * bench::kHeight), b(a.size());
    for (int i = 0; i < 5; ++i) {  // warm-up: programs compiled, buffers resident
        scene.frame(w, a.data());
        baseline.frame(w, b.data());
    }
    // The two renderers take turns, so a slow spell of the machine affects both. The middle time
    // stamp ends one measurement and starts the next.
    std::vector<double> ours, theirs;
    for (int i = 0; i < frames; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        scene.frame(w, a.data());
        auto t1 = std::chrono::steady_clock::now();
        baseline.frame(w, b.data());
        auto t2 = std::chrono::steady_clock::now();
        ours.push_back(seconds(t1 - t0));
        theirs.push_back(seconds(t2 - t1));
    }
    // Counted after the warm-up and the timing, so first-use work is not included. Each count
    // starts from a reset; `twice` receives the frame that sets its states three times.
    GLDeviceStats once{}, twice{};
    glDeviceResetStats(scene.dev);
    scene.frame(w, a.data(), 1);
    glDeviceStats(scene.dev, &once);
    glDeviceResetStats(scene.dev);
    scene.frame(w, a.data(), 3);
    glDeviceStats(scene.dev, &twice);

    // `a` holds the device's last frame and `b` the baseline's; the scene never changes, so they
    // can be compared pixel by pixel. The `break` counts a pixel once however many channels
    // differ: 100 against 103 counts, 100 against 102 does not. `lit` ignores alpha, so cleared
    // pixels are left out and an empty picture shows up as 0.
    long differing = 0, lit = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int sh = 0; sh < 32; sh += 8) {
            const int d = int((a[i] >> sh) & 0xFF) - int((b[i] >> sh) & 0xFF);
            if (d > 2 || d < -2) {
                ++differing;
                break;
            }
        }
        lit += (a[i] & 0xFFFFFF) != 0;
    }
    std::printf("pixels drawn by the device: %ld; pixels that differ from the baseline by more than 2 in a channel: %ld\n", lit, differing);
    const double mo = median(ours), mb = median(theirs);
    std::printf("frame of %d textured lit draws (%ux%u), median of %d frames\n", kDraws, bench::kWidth, bench::kHeight,
                frames);
    std::printf("  device:   %8.3f ms  (%llu GL calls per frame)\n", mo * 1e3, (unsigned long long)once.glCalls);
    std::printf("  baseline: %8.3f ms  (%llu GL calls per frame)\n", mb * 1e3,
                (unsigned long long)baseline.callsPerFrame());
    std::printf("  ratio device / baseline: %.3f (goal <= 1.25)\n", mo / mb);
    // Both counts are made signed before subtracting, so a lower second count prints as a negative
    // number.
    std::printf("GL calls added by setting every per-draw state three times instead of once: %lld (goal 0)\n",
                (long long)twice.glCalls - (long long)once.glCalls);
    baseline.close();
    scene.close();
    return 0;
}
