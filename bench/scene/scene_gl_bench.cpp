// Drawing a scene of 200 meshes on the OpenGL device against the hand-written GL renderer
// of the same meshes (bench/gl's baseline, with mip chains sampled trilinearly as scenes
// draw), alternately in one run, median frame times.
//   scene_gl_bench [frames]
// The scene is the baseline's workload as a .y3d file: 200 meshes (each with its own vertex
// and index buffer, where the baseline shares one), 8 materials over 4 textures, every
// fourth mesh half transparent, one directional light; loaded and drawn by the player's code.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/gl/gl_baseline.h"
#include "bench/gl/gl_workload.h"
#include "bench/timing.h"
#include "effects/scene/scene_load.h"
#include "platform/d3d/gl/gl_d3d.h"
#include "platform/win/win.h"
#include "resources/buffers/buffer_registry.h"
#include "resources/textures/texture_library.h"
#include "resources/data/data_access.h"
#include "scene/scene_draw.h"
#include "scene/y3d_writer.h"
#include "script/show_state.h"

namespace fs = std::filesystem;

namespace {

using bench::median;
using bench::seconds;

// A 64 x 64 32-bit bottom-up BMP of the workload's texels.
void writeBmp(const fs::path& path, const std::vector<std::uint32_t>& texels) {
    std::ofstream f(path, std::ios::binary);
    // Writes the low `bytes` bytes of `v`, lowest first, as BMP fields are stored whatever the
    // host's byte order: put(54, 4) gives 36 00 00 00 in hex.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) f.put(char(v >> (8 * i)));
    };
    f.write("BM", 2);
    // The file size is 54 + 16384 = 16438 bytes; the texels start at offset 54, after a 14-byte
    // file header and a 40-byte info header.
    put(54 + 64 * 64 * 4, 4), put(0, 4), put(54, 4);
    put(40, 4), put(64, 4), put(64, 4), put(1, 2), put(32, 2), put(0, 4), put(64 * 64 * 4, 4);
    put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    // A positive height in the header means the bottom row comes first, so the rows go out from 63
    // down to 0. A row of 64 four-byte texels is 256 bytes, already a multiple of 4, so it needs
    // no padding.
    for (int y = 63; y >= 0; --y)
        for (int x = 0; x < 64; ++x) put(texels[std::size_t(y * 64 + x)], 4);
}

// Builds the scene file in memory. Each begin call is closed by its own end, and the last end
// closes the outer group before take() hands over the bytes. Nodes refer to each other by number,
// so the helper nodes use 10000 and up, clear of the mesh numbers.
std::vector<std::uint8_t> workloadScene(const bench::Workload& w) {
    Y3dWriter out;
    out.begin(y3d::TAG_GROUP);
    out.animationRange(0, 100, 160);
    // Material 2 m + t: baseline material m with texture t (the combinations that occur).
    for (int c = 0; c < 8; ++c) {
        // Mesh i later takes material i % 8, so these eight entries match the baseline only while
        // materialOf and textureOf repeat every eight draws.
        const D3DMATERIAL8& m = w.materials[bench::materialOf(c)];
        Y3dMaterialDesc d;
        d.name = "m" + std::to_string(c);
        d.diffuse = {m.Diffuse.r, m.Diffuse.g, m.Diffuse.b};
        d.ambient = {m.Ambient.r, m.Ambient.g, m.Ambient.b};
        d.specular = {0, 0, 0};
        // The file holds transparency where the workload holds alpha: an alpha of 0.25 becomes
        // 0.75.
        d.transparency = 1 - m.Diffuse.a;
        out.beginMaterial(d);
        out.textureMap(0, "t" + std::to_string(bench::textureOf(c)) + ".bmp");
        out.end();
    }
    std::vector<Y3dVertex> v;
    for (const bench::Vertex& x : w.vertices) v.push_back({x.x, x.y, x.z, x.nx, x.ny, x.nz, x.u, x.v});
    std::vector<Y3dTriangle> t;
    // Indices 0, 1, 2 are stored as 1, 0, 2, which reverses the winding. The index count has to be
    // a multiple of 3, as each step reads three.
    for (std::size_t i = 0; i < w.indices.size(); i += 3)  // stored with the first two swapped
        t.push_back({w.indices[i + 1], w.indices[i], w.indices[i + 2]});
    for (int i = 0; i < bench::kDraws; ++i) {
        Y3dMatrix m;
        // Only three columns of each row are copied, so the world matrices must be affine, with 0,
        // 0, 0, 1 as their fourth column.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) m.m[r][c] = w.worlds[std::size_t(i)].m[r][c];
        out.beginMesh();
        out.nodeHeader("mesh", i, 9999, -1, m);  // no such parent: keeps its header matrix
        out.vertexList(v);
        out.faceList(i % 8, t);
        out.end();
    }
    // The two dummies are points to aim at: the camera names node 10000 and the light names node
    // 10001. The light's point is the workload's direction vector used as a position, so seen from
    // the origin it lies along that direction.
    out.beginDummy();
    out.nodeHeader("ahead", 10000, -1, -1);
    out.positionKeys({{0, 0, 0, 10}});
    out.end();
    out.beginDummy();
    out.nodeHeader("light aim", 10001, -1, -1);
    out.positionKeys({{0, w.light.Direction.x, w.light.Direction.y, w.light.Direction.z}});
    out.end();
    // Vertical field of view 1 radian, as the baseline's projection.
    out.beginCamera({0, 2 * std::atan(std::tan(0.5f) / 0.75f), 10, {0, 0}});
    // The angle given to beginCamera is horizontal: with a height of 0.75 of the width, 2
    // atan(tan(0.5) / 0.75) is about 1.26 radians across for 1 radian down.
    out.nodeHeader("cam", 10002, -1, 10000);
    out.end();
    Y3dLightDesc l;
    l.type = 2;
    l.specular = {0, 0, 0};
    out.beginLight(l);
    out.nodeHeader("sun", 10003, -1, 10001);
    out.end();
    out.end();
    return out.take();
}

LRESULT proc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(h, m, wp, lp); }

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(3, std::atoi(argv[1])) : 40;
    const bench::Workload w = bench::makeWorkload();
    const fs::path dir = fs::temp_directory_path() / ("scene-gl-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "data");
    for (int t = 0; t < bench::kTextures; ++t) writeBmp(dir / "data" / ("t" + std::to_string(t) + ".bmp"), w.texels[t]);
    const std::vector<std::uint8_t> file = workloadScene(w);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before loadScene reads it.
    std::ofstream(dir / "data" / "bench.y3d", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    fs::current_path(dir);

    WNDCLASSA cls{0, &proc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, "D3D Window"};
    RegisterClassA(&cls);
    HWND window = CreateWindowExA(0, "D3D Window", "bench", WS_POPUP, 0, 0, int(bench::kWidth), int(bench::kHeight),
                                  nullptr, nullptr, nullptr, nullptr);
    IDirect3D8* d3d = createGLDirect3D8();
    IDirect3DDevice8* dev = nullptr;
    D3DPRESENT_PARAMETERS p =
        windowedPresentParameters(bench::kWidth, bench::kHeight, D3DFMT_A8R8G8B8, D3DFMT_D24S8, window);
    bench::Baseline baseline;
    // The tests run left to right and stop at the first failure, so CreateDevice is never called
    // on a null d3d, and the baseline opens only once the device exists.
    if (!window || !d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev)) ||
        !baseline.open(w, true)) {
        std::fprintf(stderr, "scene_gl_bench: no OpenGL device\n");
        return 1;
    }
    Show show;  // reads the folder
    show.device = dev;
    if (!loadScene("bench.y3d", show)) return 1;
    Y3dScene* scene = show.scenes.findByName("bench.y3d");
    CameraNode* camera = scene->cameras[0];
    std::vector<std::uint32_t> a(bench::kWidth * bench::kHeight), b(a.size());
    // One whole frame up to the pixels in `a`. The read-back makes the time include the finished
    // drawing, not just the issuing of calls. Animating to time 0 each time keeps every frame the
    // same picture.
    auto sceneFrame = [&] {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        dev->BeginScene();
        scene->root.animate(scene, 0);
        drawScene(scene, camera, 1, 100, dev, 0);
        dev->EndScene();
        dev->ReadBackBuffer(reinterpret_cast<DWORD*>(a.data()), bench::kWidth, bench::kHeight);
    };
    // Five untimed rounds of both renderers keep first-use costs out of the medians.
    for (int i = 0; i < 5; ++i) {
        sceneFrame();
        baseline.frame(w, b.data());
    }
    std::vector<double> ours, theirs;
    for (int i = 0; i < frames; ++i) {
        // The two renderers take turns, so a change in machine load falls on both; t1 ends one
        // measurement and starts the other.
        auto t0 = std::chrono::steady_clock::now();
        sceneFrame();
        auto t1 = std::chrono::steady_clock::now();
        baseline.frame(w, b.data());
        auto t2 = std::chrono::steady_clock::now();
        ours.push_back(seconds(t1 - t0));
        theirs.push_back(seconds(t2 - t1));
    }
    std::size_t visible = 0;
    for (MeshNode* m : scene->meshes) visible += m->visible;
    long lit = 0, differing = 0;
    // Compares the last frame of each renderer. The mask drops alpha, so a pixel counts as lit
    // when it is not black. A pixel differs when one of its colour channels is off by 9 or more,
    // and the break counts it once even if several are.
    for (std::size_t i = 0; i < a.size(); ++i) {
        lit += (a[i] & 0xFFFFFF) != 0;
        for (int sh = 0; sh < 24; sh += 8) {
            const int d = int((a[i] >> sh) & 0xFF) - int((b[i] >> sh) & 0xFF);
            if (d > 8 || d < -8) {
                ++differing;
                break;
            }
        }
    }
    // The working directory is the temporary folder, which is removed at the end, so the prefix
    // should be an absolute path for the dumps to remain.
    if (const char* dump = std::getenv("SCENE_BENCH_DUMP")) {  // raw BGRA frames, for a look
        std::ofstream(std::string(dump) + "-scene.raw", std::ios::binary).write(reinterpret_cast<const char*>(a.data()), std::streamsize(a.size() * 4));
        std::ofstream(std::string(dump) + "-baseline.raw", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size() * 4));
    }
    const double mo = median(ours), mb = median(theirs);
    std::printf("scene of %d meshes (%zu drawn), %ux%u, median of %d frames\n", bench::kDraws, visible, bench::kWidth,
                bench::kHeight, frames);
    std::printf("  pixels lit by the scene: %ld; differing from the baseline by more than 8: %ld\n", lit, differing);
    std::printf("  scene (animate + drawScene): %8.3f ms\n", mo * 1e3);
    std::printf("  hand-written GL baseline:    %8.3f ms\n", mb * 1e3);
    std::printf("  ratio scene / baseline: %.3f (goal <= 1.25)\n", mo / mb);
    baseline.close();
    // `show` is destroyed only when main returns, after the device is released, so its scenes,
    // buffers and textures are emptied here first. The device's stream, index and texture slots
    // hold references of their own and are unbound before the resources go.
    show.scenes.clear();
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    dev->SetTexture(0, nullptr);
    dev->SetTexture(1, nullptr);
    show.buffers.releaseAll();
    show.textures.deleteAllTextures();
    dev->Release();
    d3d->Release();
    DestroyWindow(window);
    // Steps out of the folder before it is deleted, so the process is not left in a directory that
    // no longer exists.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
