// Creation of the OpenGL device's resources and the render-target bindings. Only the formats,
// pools and usages the player uses are accepted; everything else is D3DERR_INVALIDCALL.
#include <new>

#include "platform/d3d/gl/gl_call.h"
#include "platform/d3d/gl/gl_device.h"

namespace glb {

namespace {

constexpr UINT kMaxBufferBytes = 256u << 20;

template <class T, class... Args>
HRESULT make(T** out, Args&&... args) {
    try {
        *out = new T(std::forward<Args>(args)...);
        return S_OK;
    } catch (const std::bad_alloc&) {
        *out = nullptr;
        return E_OUTOFMEMORY;
    }
}

bool validBufferUsage(DWORD usage, D3DPOOL pool) {
    if (usage & ~(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC)) return false;
    if (pool == D3DPOOL_MANAGED) return !(usage & D3DUSAGE_DYNAMIC);
    return pool == D3DPOOL_DEFAULT;
}

}  // namespace

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    TextureFormat tf;
    if (!textureFormat(format, &tf) || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    if (width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight) return D3DERR_INVALIDCALL;
    const bool renderTarget = usage == D3DUSAGE_RENDERTARGET && pool == D3DPOOL_DEFAULT && format == D3DFMT_A8R8G8B8;
    const bool managed = usage == 0 && pool == D3DPOOL_MANAGED;
    if (!renderTarget && !managed) return D3DERR_INVALIDCALL;
    const UINT chain = Texture::fullChain(width, height);
    if (levels == 0 || levels > chain) levels = chain;
    Texture* t = nullptr;
    HRESULT hr = make(&t, this, width, height, levels, usage, tf, format, pool);
    if (FAILED(hr)) return hr;
    makeCurrent();
    t->name();
    *texture = t;
    return S_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || !validBufferUsage(usage, pool) || (fvf && !supportedFvf(fvf))) return D3DERR_INVALIDCALL;
    if (length > kMaxBufferBytes) return D3DERR_OUTOFVIDEOMEMORY;
    VertexBuffer* vb = nullptr;
    HRESULT hr = make(&vb, this, length, usage, fvf, pool);
    if (SUCCEEDED(hr)) *buffer = vb;
    return hr;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || !validBufferUsage(usage, pool)) return D3DERR_INVALIDCALL;
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    if (length > kMaxBufferBytes) return D3DERR_OUTOFVIDEOMEMORY;
    IndexBuffer* ib = nullptr;
    HRESULT hr = make(&ib, this, length, usage, format, pool);
    if (SUCCEEDED(hr)) *buffer = ib;
    return hr;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                          IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    GLenum internal;
    bool stencil;
    if (!depthFormat(format, &internal, &stencil) || multiSample != D3DMULTISAMPLE_NONE || width == 0 || height == 0 ||
        width > 16384 || height > 16384)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                         width * height * formatBytes(format), D3DMULTISAMPLE_NONE, width, height};
    Surface* s = nullptr;
    HRESULT hr = make(&s, Surface::Kind::DepthStencil, this, desc, false);
    if (FAILED(hr)) return hr;
    makeCurrent();
    s->renderbuffer();
    *surface = s;
    return S_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = depth_;
    if (!depth_) return D3DERR_NOTFOUND;
    depth_->AddRef();
    return S_OK;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = renderTarget_;
    renderTarget_->AddRef();
    return S_OK;
}

HRESULT Device::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
    // A null target keeps the current one; the depth buffer is always replaced (null: none).
    Surface* rt = target ? dynamic_cast<Surface*>(target) : renderTarget_;
    Surface* z = depth ? dynamic_cast<Surface*>(depth) : nullptr;
    if (!rt || (depth && !z) || recording_ || rt->owner() != this || (z && z->owner() != this))
        return D3DERR_INVALIDCALL;
    const bool colourOk = rt->kind() == Surface::Kind::BackBuffer ||
                          (rt->kind() == Surface::Kind::TextureLevel && rt->container()->isRenderTarget());
    if (!colourOk) return D3DERR_INVALIDCALL;
    if (z && (z->kind() != Surface::Kind::DepthStencil || z->desc().Width < rt->desc().Width ||
              z->desc().Height < rt->desc().Height))
        return D3DERR_INVALIDCALL;
    rt->AddRef();
    if (z) z->AddRef();
    safeRelease(renderTarget_);
    safeRelease(depth_);
    renderTarget_ = rt;
    depth_ = z;
    state_.viewport = D3DVIEWPORT8{0, 0, rt->desc().Width, rt->desc().Height, 0.0f, 1.0f};
    dirty_ |= kDirtyTarget | kDirtyViewport | kDirtyTransformU;
    return S_OK;
}

HRESULT Device::ReadBackBuffer(DWORD* pixels, UINT width, UINT height) {
    if (!pixels || width != params_.BackBufferWidth || height != params_.BackBufferHeight) return D3DERR_INVALIDCALL;
    if (contextLost_) return D3DERR_DEVICELOST;
    makeCurrent();
    DGL(glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo_));
    DGL(glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backBuffer_->renderbuffer()));
    DGL(glPixelStorei(GL_PACK_ALIGNMENT, 4));
    DGL(glPixelStorei(GL_PACK_ROW_LENGTH, 0));
    // Rows are stored top first, so GL's first row is the picture's top row.
    DGL(glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels));
    DGL(glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_.drawFbo));
    return S_OK;
}

}  // namespace glb
