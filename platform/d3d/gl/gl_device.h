// The OpenGL device. Its operations are spread over gl_device*.cpp by group: life and frame,
// states and state blocks, resources and targets, drawing. State calls only record values and
// mark what changed; a draw sends the changed part to GL, comparing with what GL already has.
#pragma once
#include <SDL.h>
#include "platform/d3d/gl/gl_api.h"

#include <memory>
#include <vector>

#include "platform/d3d/device_core.h"
#include "platform/d3d/gl/gl_d3d.h"
#include "platform/d3d/gl/gl_programs.h"
#include "platform/d3d/gl/gl_resources.h"

namespace glb {

class Direct3D;

// What changed since the last draw.
enum Dirty : std::uint32_t {
    kDirtyProgram = 1u << 0, kDirtyTransformU = 1u << 1, kDirtyLightingU = 1u << 2, kDirtyPixelU = 1u << 3,
    kDirtyBlend = 1u << 4, kDirtyDepth = 1u << 5, kDirtyRaster = 1u << 6, kDirtyTextures = 1u << 7,
    kDirtySampler0 = 1u << 8, kDirtySampler1 = 1u << 9, kDirtyViewport = 1u << 10, kDirtyVertexInput = 1u << 11,
    kDirtyTarget = 1u << 12,
    kDirtyAll = (1u << 13) - 1,
};

// GL state as the device last set it, so that nothing is sent twice.
struct GLShadow {
    bool blend = false;
    GLenum srcFactor = GL_ONE, dstFactor = GL_ZERO, equation = GL_FUNC_ADD;
    bool depthTest = false;
    GLboolean depthMask = GL_TRUE;
    GLenum depthFunc = GL_LESS;
    bool cull = false;
    GLenum cullFace = GL_BACK;
    GLenum polygonMode = GL_FILL;
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    bool scissor = false;
    bool depthClamp = false;
    GLuint program = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    float depthRange[2] = {0.0f, 1.0f};
    GLuint drawFbo = 0;
    GLenum activeUnit = GL_TEXTURE0;
    GLuint textures[8] = {};
    GLuint elementBuffer = 0;
    // Vertex input: what the attribute pointers describe.
    GLuint vertexBuffer = 0;
    DWORD fvf = 0;
    UINT stride = 0;
    UINT firstByte = 0;  // where the attribute pointers start in the buffer
    // Attachments of the drawing framebuffer.
    GLuint colorTexture = 0, colorRenderbuffer = 0, depthRenderbuffer = 0;
    bool depthHasStencil = false;
    // Sampler parameters per stage: mag, min, wrap s, wrap t (-1: not yet sent), min lod, border.
    GLint sampler[2][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
    float minLod[2] = {-1.0f, -1.0f};
    DWORD border[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    bool borderSent[2] = {false, false};
};

class Device final : public RefCounted<d3d::DeviceCore>, public ResourceHost {
public:
    // Validates the present parameters (filling in the defaults as the platform does) and
    // creates the device with its GL context on the window.
    static HRESULT create(Direct3D* d3d, UINT adapter, HWND focus, DWORD behavior, D3DPRESENT_PARAMETERS* params,
                          IDirect3DDevice8** out);

    // device life
    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* src, const RECT* dst, HWND overrideWindow, const void* dirtyRegion) override;
    void SetCursorPosition(UINT x, UINT y, DWORD flags) override;

    // frame
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;

    // states (the others are the device core's): a block is applied through the setters, so
    // that only what really changes is marked
    HRESULT ApplyStateBlock(DWORD token) override;

    // resources
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      IDirect3DSurface8** surface) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override;

    // drawing
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                 UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT ReadBackBuffer(DWORD* pixels, UINT width, UINT height) override;

    // ResourceHost
    void makeCurrent() override;
    std::uint32_t contextGeneration() const override { return generation_; }
    IDirect3DDevice8* deviceInterface() override { return this; }
    void registerResource(Resource* r) override { resources_.push_back(r); }
    void unregisterResource(Resource* r) override;
    void bindUploadTexture(GLuint texture) override;
    GLenum bindUploadBuffer(bool indices, GLuint buffer) override;
    std::vector<std::uint8_t>& uploadScratch() override { return uploadScratch_; }
    void forgetTexture(GLuint texture) override;
    void forgetBuffer(GLuint buffer) override;
    void forgetRenderbuffer(GLuint renderbuffer) override;

    GLDeviceStats stats() const;
    void resetStats();
    void simulateContextLoss() { contextLost_ = true; }
    void setPresentOverlay(GLPresentOverlay draw, void* user) {
        overlay_ = draw;
        overlayUser_ = user;
    }

private:
    Device(Direct3D* d3d, UINT adapter, HWND focus, HWND window, DWORD behavior);
    ~Device() override;

    // Life (gl_device.cpp).
    bool createContext();
    void destroyContext();
    void initGLObjects();
    void freeGLObjects();
    HRESULT applyPresentParameters(const D3DPRESENT_PARAMETERS& params);
    void bindDefaultTargets();
    void releaseBindings();
    UINT defaultPoolObjects() const;
    UINT implicitExtraRefs() const;
    bool windowUsable() const;
    SDL_Window* liveWindow() const;  // null once the device window is destroyed
    void applyWindowMode();

    // States (gl_device_state.cpp).
    void applyBlockRest(const d3d::StateBlock& block);
    template <class B, class I, class... Args>
    HRESULT createBuffer(const d3d::Check& check, I** out, UINT length, Args... args);
    // The device core's hooks: a changed state marks what the next draw sends to GL.
    void changed(Change what, DWORD index, DWORD detail) override;
    bool ownTexture(IDirect3DBaseTexture8* texture, D3DPOOL* pool) const override;
    IDirect3DSurface8* surfaceOf(d3d::Binding binding) const override;

    // Drawing (gl_device_draw.cpp, gl_device_gl.cpp).
    HRESULT checkDraw(D3DPRIMITIVETYPE type, UINT primitives) const;
    HRESULT checkStream(UINT first, UINT count) const;
    HRESULT checkIndices(UINT minIndex, UINT numVertices, UINT startIndex, UINT count) const;
    bool prepareDraw();
    void applyTarget();
    void applyViewport();
    bool applyProgram();
    void uploadUniforms();
    void applyBlend();
    void applyDepth();
    void applyRaster();
    void applyTextures();
    void applySampler(int stage);
    // The attribute pointers start at `firstByte` of `buffer`: 0 but where GL has no base
    // vertex for indexed draws.
    void applyVertexInput(GLuint buffer, DWORD fvf, UINT stride, UINT firstByte = 0);
    void bindTexture(int unit, GLuint texture);
    void setScissor(bool on);
    void setColorMaskAll();
    void setDepthMask(GLboolean on);
    GLuint streamUpload(const void* data, UINT bytes, UINT stride, UINT* firstVertex);

    Direct3D* d3d_;
    HWND windowHandle_;
    SDL_Window* holder_ = nullptr;

    SDL_GLContext context_ = nullptr;
    std::uint32_t generation_ = 0;
    bool contextLost_ = false;
    bool surfaceLost_ = false;
    bool clipControl_ = false;
    bool robust_ = false;

    d3d::TargetSet<Surface> targets_;

    GLuint drawFbo_ = 0, presentFbo_ = 0, vao_ = 0, samplers_[kStages] = {}, streamBuffer_ = 0;
    UINT streamSize_ = 0, streamOffset_ = 0;
    std::vector<std::uint8_t> uploadScratch_;  // texels converted for GL (WebGL has no BGRA)

    VertexBuffer* stream_ = nullptr;
    UINT streamStride_ = 0;
    IndexBuffer* indices_ = nullptr;
    UINT baseVertexIndex_ = 0;

    std::uint32_t dirty_ = kDirtyAll;
    GLShadow gl_;
    GLPresentOverlay overlay_ = nullptr;  // drawn over each presented picture
    void* overlayUser_ = nullptr;
    ProgramCache programs_;
    Program* program_ = nullptr;
    std::uint32_t groupVersion_[kGroupCount] = {1, 1, 1};
    float packed_[kGroupCount][uniforms::kLightingCount * 4] = {};
    std::vector<Resource*> resources_;

    std::uint64_t glCallsAtReset_ = 0, draws_ = 0, programSwitches_ = 0, builtAtReset_ = 0;
};

}  // namespace glb
