// The OpenGL device's life: creation with its context, loss, reset, presenting, clearing and
// the scene brackets.
#include "platform/d3d/gl/gl_device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/d3d/gl/gl_call.h"
#include "platform/d3d/gl/gl_direct3d.h"
#include "platform/win/win_sdl.h"

namespace glb {

namespace {

// Fills in the defaults from the window, then asks the device's rules.
HRESULT presentParameters(Direct3D* d3d, UINT adapter, SDL_Window* window, D3DPRESENT_PARAMETERS& p) {
    D3DDISPLAYMODE desk{};
    d3d->GetAdapterDisplayMode(adapter, &desk);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    d3d::fillPresentDefaults(p, desk.Format, UINT(std::max(0, w)), UINT(std::max(0, h)));
    return d3d::checkPresentParameters(*d3d, adapter, D3DDEVTYPE_HAL, p).code;
}

}  // namespace

HRESULT Device::create(Direct3D* d3d, UINT adapter, HWND focus, DWORD behavior, D3DPRESENT_PARAMETERS* params,
                       IDirect3DDevice8** out) {
    HWND windowHandle = params->hDeviceWindow ? params->hDeviceWindow : focus;
    SDL_Window* window = winSdlWindow(windowHandle);
    if (!window) return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS p = *params;
    HRESULT hr = presentParameters(d3d, adapter, window, p);
    if (FAILED(hr)) return hr;
    auto* device = new Device(d3d, adapter, focus, windowHandle, behavior);
    if (!device->createContext()) {
        device->Release();
        return D3DERR_NOTAVAILABLE;
    }
    hr = device->applyPresentParameters(p);
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    *params = device->params_;
    *out = device;
    return S_OK;
}

Device::Device(Direct3D* d3d, UINT adapter, HWND focus, HWND window, DWORD behavior)
    : d3d_(d3d), windowHandle_(window) {
    d3d_->AddRef();
    direct3d_ = d3d;
    adapter_ = adapter;
    focus_ = focus;
    behavior_ = behavior;
    resources_.reserve(256);
}

Device::~Device() {
    if (context_) makeCurrent();
    releaseBindings();
    releaseStateBlocks();
    // The program may still hold the back buffer or the depth buffer: they outlive the
    // device as shells that no longer know it.
    for (Surface* s : {targets_.autoDepth, targets_.back})
        if (s) s->orphan();
    safeRelease(targets_.autoDepth);
    safeRelease(targets_.back);
    // Whatever the program still holds outlives the device as an empty shell.
    std::vector<Resource*> live;
    live.swap(resources_);
    for (Resource* r : live) r->orphan();
    destroyContext();
    if (holder_) SDL_DestroyWindow(holder_);
    d3d_->Release();
}

bool Device::createContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, api::kContextMinorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, api::kContextProfile);
    // Ask for reset notification so that a lost context shows in TestCooperativeLevel.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
    SDL_Window* window = liveWindow();
    if (!window) return false;
    context_ = SDL_GL_CreateContext(window);
    robust_ = context_ != nullptr;
    if (!context_) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
        context_ = SDL_GL_CreateContext(window);
    }
    if (!context_) {
        std::fprintf(stderr, "OpenGL device: no OpenGL 3.3 context: %s\n", SDL_GetError());
        return false;
    }
    // A hidden window of the same kind keeps the context usable (for releasing its objects)
    // should the device's window be destroyed first. The pixel-format attributes are left as
    // they were when the device's window was made, so both windows match the context.
    // (The page has one canvas, which a second window would take over: none there.)
    if (!holder_ && !api::kEs) holder_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GL_MakeCurrent(window, context_);
    robust_ = robust_ && api::hasResetNotification();
    // DEMO_GL_NO_CLIP_CONTROL makes the device remap depth itself, as it does where GL cannot.
    clipControl_ = api::hasClipControl() && !std::getenv("DEMO_GL_NO_CLIP_CONTROL");
    ++generation_;
    contextLost_ = false;
    initGLObjects();
    GLint maxTexture = 0;
    DGL(glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture));
    caps_ = Direct3D::deviceCaps(adapter_, std::min(DWORD(maxTexture), kLargestTextureSide));
    return true;
}

void Device::destroyContext() {
    if (!context_) return;
    freeGLObjects();
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
}

SDL_Window* Device::liveWindow() const { return winSdlWindow(windowHandle_); }

void Device::makeCurrent() {
    if (!context_) return;
    SDL_Window* window = liveWindow();
    if (!window) window = holder_;
    if (SDL_GL_GetCurrentContext() != context_ || SDL_GL_GetCurrentWindow() != window)
        SDL_GL_MakeCurrent(window, context_);
}

void Device::initGLObjects() {
    gl_ = GLShadow{};
    if (clipControl_) DGL(glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE));
    DGL(glProvokingVertex(GL_FIRST_VERTEX_CONVENTION));  // flat shading takes the first vertex
    DGL(glDepthFunc(GL_LESS));
    DGL(glGenFramebuffers(1, &drawFbo_));
    DGL(glGenFramebuffers(1, &presentFbo_));
    DGL(glGenVertexArrays(1, &vao_));
    DGL(glBindVertexArray(vao_));
    DGL(glGenSamplers(kStages, samplers_));
    for (int s = 0; s < kStages; ++s) DGL(glBindSampler(GLuint(s), samplers_[s]));
    streamSize_ = 4u << 20;
    streamOffset_ = 0;
    DGL(glGenBuffers(1, &streamBuffer_));
    DGL(glBindBuffer(GL_COPY_WRITE_BUFFER, streamBuffer_));
    DGL(glBufferData(GL_COPY_WRITE_BUFFER, streamSize_, nullptr, GL_STREAM_DRAW));
    // Defaults of the attributes a vertex format may lack.
    DGL(glVertexAttrib3f(1, 0.0f, 0.0f, 0.0f));
    DGL(glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f));
    DGL(glVertexAttrib4f(3, 0.0f, 0.0f, 0.0f, 0.0f));
    DGL(glVertexAttrib2f(4, 0.0f, 0.0f));
    program_ = nullptr;
    dirty_ = kDirtyAll;
}

void Device::freeGLObjects() {
    makeCurrent();
    programs_.clear(!contextLost_);
    program_ = nullptr;
    if (contextLost_) return;  // the names died with the context
    DGL(glDeleteFramebuffers(1, &drawFbo_));
    DGL(glDeleteFramebuffers(1, &presentFbo_));
    DGL(glDeleteVertexArrays(1, &vao_));
    DGL(glDeleteSamplers(kStages, samplers_));
    DGL(glDeleteBuffers(1, &streamBuffer_));
}

HRESULT Device::applyPresentParameters(const D3DPRESENT_PARAMETERS& p) {
    params_ = p;
    const UINT w = p.BackBufferWidth, h = p.BackBufferHeight;
    const D3DSURFACE_DESC bb = d3d::surfaceDescOf(p.BackBufferFormat, D3DUSAGE_RENDERTARGET, w, h);
    if (!targets_.back) targets_.back = new Surface(Surface::Kind::BackBuffer, this, bb, true);
    else targets_.back->resize(w, h, p.BackBufferFormat);
    if (p.EnableAutoDepthStencil) {
        const D3DSURFACE_DESC z = d3d::surfaceDescOf(p.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, w, h);
        if (!targets_.autoDepth) targets_.autoDepth = new Surface(Surface::Kind::DepthStencil, this, z, true);
        else targets_.autoDepth->resize(w, h, p.AutoDepthStencilFormat);
    } else {
        safeRelease(targets_.autoDepth);
    }
    makeCurrent();
    targets_.back->renderbuffer();
    if (targets_.autoDepth) targets_.autoDepth->renderbuffer();
    setDefaultDeviceState(state_, p.EnableAutoDepthStencil != 0, w, h);
    bindDefaultTargets();
    applyWindowMode();
    surfaceLost_ = false;
    dirty_ = kDirtyAll;
    return S_OK;
}

void Device::applyWindowMode() {
    SDL_Window* window = liveWindow();
    if (!window) return;
    if (params_.Windowed) {
        winSetFullScreen(window, false);
    } else {
        SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, int(params_.BackBufferWidth), int(params_.BackBufferHeight),
                             int(params_.FullScreen_RefreshRateInHz), nullptr};
        SDL_DisplayMode mode;
        if (SDL_GetClosestDisplayMode(int(adapter_), &want, &mode)) SDL_SetWindowDisplayMode(window, &mode);
        winSetFullScreen(window, true);
    }
    // The platform presents a window immediately and a full screen on the vertical blank. (A
    // page is presented after each animation frame, which the interval would change.)
    if constexpr (!api::kEs) SDL_GL_SetSwapInterval(params_.Windowed ? 0 : 1);
}

void Device::bindDefaultTargets() {
    bindTargets(targets_, targets_.back, targets_.autoDepth);
    dirty_ |= kDirtyTarget | kDirtyViewport | kDirtyTransformU;
}

void Device::releaseBindings() {
    for (auto*& texture : state_.textures) safeRelease(texture);
    safeRelease(stream_);
    safeRelease(indices_);
    targets_.unbind();
}

UINT Device::defaultPoolObjects() const {
    return UINT(std::count_if(resources_.begin(), resources_.end(),
                              [](const Resource* r) { return r->pool() == D3DPOOL_DEFAULT; }));
}

UINT Device::implicitExtraRefs() const {
    return targets_.extraRefs([](const Surface* s) { return s->ownRefs(); });
}

void Device::unregisterResource(Resource* r) {
    auto it = std::find(resources_.begin(), resources_.end(), r);
    if (it != resources_.end()) resources_.erase(it);
}

bool Device::windowUsable() const {
    SDL_Window* window = liveWindow();
    if (!window) return false;
    if (params_.Windowed) return true;
    return !(SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
}

HRESULT Device::TestCooperativeLevel() {
    if (!contextLost_ && robust_ && context_) {
        makeCurrent();
        if (DGL(glGetGraphicsResetStatus()) != GL_NO_ERROR) contextLost_ = true;
    }
    if (!windowUsable()) {
        // A full-screen device whose window is minimised, or a window that is gone.
        surfaceLost_ = true;
        return D3DERR_DEVICELOST;
    }
    return (contextLost_ || surfaceLost_) ? D3DERR_DEVICENOTRESET : S_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
    const d3d::Check call = d3d::checkResetCall(params, inScene_, recording());
    if (!call.ok()) return call.code;
    if (!windowUsable()) return D3DERR_DEVICELOST;
    D3DPRESENT_PARAMETERS p = *params;
    HRESULT hr = presentParameters(d3d_, adapter_, liveWindow(), p);
    if (SUCCEEDED(hr)) hr = d3d::checkResetObjects(defaultPoolObjects(), implicitExtraRefs()).code;
    if (FAILED(hr)) {
        surfaceLost_ = true;  // a failed reset leaves the device waiting for another
        return hr;
    }
    makeCurrent();
    releaseBindings();
    if (contextLost_) {
        // A new context: every GL object is rebuilt, managed resources from their CPU copies.
        destroyContext();
        if (!createContext()) return D3DERR_DEVICELOST;
    }
    hr = applyPresentParameters(p);
    if (SUCCEEDED(hr)) *params = params_;
    return hr;
}

HRESULT Device::Present(const RECT* src, const RECT* dst, HWND, const void*) {
    if (const d3d::Check c = d3d::checkPresent(inScene_); !c.ok()) return c.code;
    if (contextLost_ || surfaceLost_ || !windowUsable()) return D3DERR_DEVICELOST;
    makeCurrent();
    const GLint bw = GLint(params_.BackBufferWidth), bh = GLint(params_.BackBufferHeight);
    int ww = 0, wh = 0;
    SDL_Window* window = liveWindow();
    SDL_GL_GetDrawableSize(window, &ww, &wh);
    RECT s = src ? *src : RECT{0, 0, bw, bh};
    RECT d = dst ? *dst : RECT{0, 0, ww, wh};
    DGL(glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo_));
    DGL(glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targets_.back->renderbuffer()));
    DGL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
    setScissor(false);
    // A picture that leaves part of the window free has black bars there.
    if (d.left > 0 || d.top > 0 || d.right < ww || d.bottom < wh) {
        static constexpr GLfloat kBlack[4] = {0, 0, 0, 1};
        setColorMaskAll();
        DGL(glClearBufferfv(GL_COLOR, 0, kBlack));
    }
    // Rows of the back buffer run top down, the window's bottom up.
    const bool sameSize = (s.right - s.left) == (d.right - d.left) && (s.bottom - s.top) == (d.bottom - d.top);
    DGL(glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, wh - d.top, d.right, wh - d.bottom,
                          GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR));
    if (overlay_) overlay_(overlayUser_, ww, wh);
    DGL(glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_));
    gl_.drawFbo = drawFbo_;
    SDL_GL_SwapWindow(window);
    return S_OK;
}

// The desktop draws the cursor itself; the device has no cursor of its own to move.
void Device::SetCursorPosition(UINT, UINT, DWORD) {}

HRESULT Device::BeginScene() {
    if (const d3d::Check c = d3d::checkBeginScene(inScene_); !c.ok()) return c.code;
    inScene_ = true;
    return S_OK;
}

HRESULT Device::EndScene() {
    if (const d3d::Check c = d3d::checkEndScene(inScene_); !c.ok()) return c.code;
    inScene_ = false;
    return S_OK;
}

GLDeviceStats Device::stats() const {
    return GLDeviceStats{g_glCalls - glCallsAtReset_, draws_, programSwitches_, programs_.built() - builtAtReset_};
}

void Device::resetStats() {
    glCallsAtReset_ = g_glCalls;
    draws_ = programSwitches_ = 0;
    builtAtReset_ = programs_.built();
}

}  // namespace glb
