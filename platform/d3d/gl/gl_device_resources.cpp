// Creation of the OpenGL device's resources and the render-target bindings, after the device's
// rules have accepted the request.
#include <new>

#include "platform/d3d/gl/gl_call.h"
#include "platform/d3d/gl/gl_device.h"

namespace glb {

namespace {

// 256 shifted by 20 is 268,435,456 bytes, or 256 MiB; a buffer of exactly that size is still
// accepted.
constexpr UINT kMaxBufferBytes = 256u << 20;

// Turns a failed allocation into a result code so that it does not cross the COM interface as an
// exception. Other exceptions from a constructor are not caught here.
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

}  // namespace

// A buffer the rules accepted; GL's own limit on its size is a lack of memory.
template <class B, class I, class... Args>
HRESULT Device::createBuffer(const d3d::Check& check, I** out, UINT length, Args... args) {
    // The caller has already evaluated the check, but a null out pointer is reported ahead of its
    // result. From here on, every failure leaves the caller's pointer null.
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!check.ok()) return check.code;
    if (length > kMaxBufferBytes) return D3DERR_OUTOFVIDEOMEMORY;
    // make needs a pointer to the concrete type, and a B** does not convert to an I**, so the
    // object is built here and converted on success.
    B* b = nullptr;
    const HRESULT hr = make(&b, this, length, args...);
    if (SUCCEEDED(hr)) *out = b;
    return hr;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const d3d::Check check = d3d::checkCreateTexture(caps_, width, height, usage, format, pool);
    if (!check.ok()) return check.code;
    // Filled only for formats in the texture table, so the check above has to refuse all others
    // before this point.
    TextureFormat tf;
    textureFormat(format, &tf);
    levels = d3d::textureLevels(width, height, levels);
    Texture* t = nullptr;
    HRESULT hr = make(&t, this, width, height, levels, usage, tf, format, pool);
    if (FAILED(hr)) return hr;
    // GL objects belong to the current context, so it is made current before the texture's name is
    // asked for.
    makeCurrent();
    if (pool != D3DPOOL_SYSTEMMEM) t->name();  // system memory: only the CPU copy
    *texture = t;
    return S_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** buffer) {
    return createBuffer<VertexBuffer>(d3d::checkCreateVertexBuffer(length, usage, fvf, pool), buffer, length, usage,
                                      fvf, pool);
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** buffer) {
    return createBuffer<IndexBuffer>(d3d::checkCreateIndexBuffer(length, usage, format, pool), buffer, length, usage,
                                     format, pool);
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                          IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (const d3d::Check c = d3d::checkCreateDepthStencil(width, height, format, multiSample); !c.ok())
        return c.code;
    const D3DSURFACE_DESC desc = d3d::surfaceDescOf(format, D3DUSAGE_DEPTHSTENCIL, width, height);
    Surface* s = nullptr;
    HRESULT hr = make(&s, Surface::Kind::DepthStencil, this, desc, false);
    if (FAILED(hr)) return hr;
    makeCurrent();
    // Called for its effect, not its result: the storage is set up now with the context current,
    // and applyTarget later asks for the same name.
    s->renderbuffer();
    *surface = s;
    return S_OK;
}

// Only records the new pair and marks it; GL's attachments change in applyTarget at the next draw.
HRESULT Device::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
    // A null target keeps the current one; the depth buffer is always replaced (null: none).
    Surface* rt = target ? dynamic_cast<Surface*>(target) : targets_.target;
    Surface* z = depth ? dynamic_cast<Surface*>(depth) : nullptr;
    // A depth argument that fails the cast is an object of another kind and is refused, which
    // keeps it apart from a null that asks for no depth buffer. Surfaces of another device are
    // refused too.
    if (!rt || (depth && !z) || recording() || rt->owner() != this || (z && z->owner() != this))
        return D3DERR_INVALIDCALL;
    if (const d3d::Check c = d3d::checkSetRenderTarget(rt->desc(), z ? &z->desc() : nullptr); !c.ok()) return c.code;
    bindTargets(targets_, rt, z);
    dirty_ |= kDirtyTarget | kDirtyViewport | kDirtyTransformU;
    return S_OK;
}

HRESULT Device::ReadBackBuffer(DWORD* pixels, UINT width, UINT height) {
    if (const d3d::Check c = d3d::checkReadBack(pixels, width, height, params_); !c.ok()) return c.code;
    if (contextLost_) return D3DERR_DEVICELOST;
    makeCurrent();
    // Reads the back buffer through a framebuffer of its own, so the result does not depend on the
    // render target currently set.
    DGL(glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo_));
    DGL(glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targets_.back->renderbuffer()));
    // Rows are packed without gaps: at four bytes a pixel, a width of 640 takes 2560 bytes a row,
    // and the caller's array needs width times height entries.
    DGL(glPixelStorei(GL_PACK_ALIGNMENT, 4));
    DGL(glPixelStorei(GL_PACK_ROW_LENGTH, 0));
    // Rows are stored top first, so GL's first row is the picture's top row.
    api::readPixelsBgra(0, 0, GLsizei(width), GLsizei(height), pixels);
    // applyTarget binds drawing and reading together and shadows them as one name, so the read
    // binding is put back to match.
    DGL(glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_.drawFbo));
    return S_OK;
}

}  // namespace glb
