// Textures, surfaces and buffers of the OpenGL device. Managed textures and all buffers keep a
// CPU copy that Lock returns and Unlock uploads; it also rebuilds them after a context loss.
// Render-target textures and depth-stencil surfaces live only in GL (the default pool).
#pragma once
#include "platform/d3d/gl/gl_api.h"

#include <memory>
#include <vector>

#include "platform/d3d/device_rules.h"
#include "platform/d3d/surface_core.h"
#include "platform/d3d/gl/gl_formats.h"
#include "platform/d3d/gl/gl_object.h"

namespace glb {

class Texture;

// A surface is a texture level, the back buffer's colour, or a depth-stencil buffer. Level
// surfaces share their texture's reference count, as on the platform.
class Surface final : public d3d::SurfaceCore {
public:
    enum class Kind { TextureLevel, BackBuffer, DepthStencil };

    // Texture level.
    Surface(Texture* container, UINT level, const D3DSURFACE_DESC& desc);
    // Renderbuffer-backed (back buffer colour or depth-stencil); `resource` is the
    // bookkeeping record of a depth-stencil surface made by CreateDepthStencilSurface, null
    // for the device's own surfaces.
    Surface(Kind kind, ResourceHost* host, const D3DSURFACE_DESC& desc, bool implicit);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Kind kind() const { return kind_; }
    Texture* container() const { return container_; }
    UINT level() const { return level_; }
    // The device the surface belongs to (its texture's for a level).
    ResourceHost* owner() const;
    bool hasStencil() const { return hasStencil_; }
    ULONG ownRefs() const { return refs_; }
    // The renderbuffer, created in the current context (0 for a texture level).
    GLuint renderbuffer();
    // Re-sizes a device-owned surface (Reset).
    void resize(UINT width, UINT height, D3DFORMAT format);
    void freeGL();
    void orphan();

private:
    friend class Texture;
    ~Surface();
    class Record;  // registry entry of a standalone depth-stencil surface
    Kind kind_;
    Texture* container_ = nullptr;
    UINT level_ = 0;
    ResourceHost* host_ = nullptr;
    bool implicit_ = false;
    bool hasStencil_ = false;
    GLuint rb_ = 0;
    std::uint32_t generation_ = 0;
    ULONG refs_ = 1;
    std::unique_ptr<Record> record_;
};

class Texture final : public RefCounted<IDirect3DTexture8>, public Resource {
public:
    Texture(ResourceHost* host, UINT width, UINT height, UINT levels, DWORD usage, const TextureFormat& tf,
            D3DFORMAT format, D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice8** device) override { return getDevice(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return levels_; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    // The GL texture in the current context, rebuilt from the CPU copy after a context loss.
    GLuint name();

protected:
    ~Texture() override;
    void freeGL() override;

private:
    D3DSURFACE_DESC levelDesc(UINT level) const;
    void upload(UINT level);

    UINT width_, height_, levels_;
    DWORD usage_;
    TextureFormat tf_;
    D3DFORMAT format_;
    std::vector<std::vector<BYTE>> data_;  // managed: one CPU copy per level
    std::vector<Surface*> surfaces_;
    std::vector<bool> locked_;
    GLuint tex_ = 0;
    std::uint32_t generation_ = 0;
};

// Vertex and index buffers share their storage logic.
class BufferStore {
public:
    BufferStore(UINT length, bool dynamic, bool indices) : data_(length), dynamic_(dynamic), indices_(indices) {}
    HRESULT lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT unlock(ResourceHost* host);
    // The GL buffer in the current context, rebuilt from the CPU copy after a context loss.
    GLuint name(ResourceHost* host);
    void freeGL(ResourceHost* host);
    UINT length() const { return static_cast<UINT>(data_.size()); }
    const BYTE* bytes() const { return data_.data(); }
    bool locked() const { return locked_; }
    // Range written by the last Unlock, for derived bookkeeping.
    UINT lastOffset() const { return lastOffset_; }
    UINT lastSize() const { return lastSize_; }

private:
    std::vector<BYTE> data_;
    bool dynamic_;
    bool indices_;  // an index buffer's (GL binds it only as one)
    bool locked_ = false;
    bool discard_ = false;
    UINT lockOffset_ = 0, lockSize_ = 0, lastOffset_ = 0, lastSize_ = 0;
    GLuint buffer_ = 0;
    std::uint32_t generation_ = 0;
};

// What vertex and index buffers share: the description, the store behind Lock, GL's copy.
template <class Interface, class Desc>
class Buffer : public RefCounted<Interface>, public Resource {
public:
    Buffer(ResourceHost* host, const Desc& desc)
        : Resource(host, desc.Pool), desc_(desc), store_(desc.Size, (desc.Usage & D3DUSAGE_DYNAMIC) != 0, desc.Type == D3DRTYPE_INDEXBUFFER) {}
    HRESULT GetDevice(IDirect3DDevice8** device) override { return getDevice(device); }
    D3DRESOURCETYPE GetType() override { return desc_.Type; }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
        return store_.lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return store_.unlock(host_); }
    HRESULT GetDesc(Desc* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = desc_;
        return S_OK;
    }
    BufferStore& store() { return store_; }

protected:
    ~Buffer() override { store_.freeGL(host_); }
    void freeGL() override { store_.freeGL(host_); }

    Desc desc_;
    BufferStore store_;
};

class VertexBuffer final : public Buffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC> {
public:
    VertexBuffer(ResourceHost* host, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
        : Buffer(host, D3DVERTEXBUFFER_DESC{D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf}) {}
};

class IndexBuffer final : public Buffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC> {
public:
    IndexBuffer(ResourceHost* host, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : Buffer(host, D3DINDEXBUFFER_DESC{format, D3DRTYPE_INDEXBUFFER, usage, pool, length}) {}
    // Keeps the largest index current, so that a draw can check its range without a scan.
    HRESULT Unlock() override;
    UINT indexSize() const { return d3d::bytesPerPixel(desc_.Format); }
    // Whether every index in [first, first + count) lies in [minIndex, minIndex + numVertices);
    // scans only when the buffer's largest index does not already say so.
    bool indicesWithin(UINT first, UINT count, UINT minIndex, UINT numVertices) const;

private:
    UINT scanMax(UINT first, UINT count) const;
    UINT wholeMax_ = 0;  // largest index of the whole buffer, kept up to date by Unlock
    bool wholeMaxValid_ = true;
};

}  // namespace glb
