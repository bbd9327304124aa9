#include "platform/d3d/null/null_resources.h"

#include <algorithm>

#include "platform/d3d/null/null_device.h"

UINT nullBytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_D32:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4: return 4;
        case D3DFMT_R8G8B8: return 3;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_D16:
        case D3DFMT_D15S1: return 2;
        default: return 0;
    }
}

namespace {

bool rectInside(const RECT& r, UINT width, UINT height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<UINT>(r.right) <= width && static_cast<UINT>(r.bottom) <= height;
}

HRESULT giveDevice(NullDevice* device, IDirect3DDevice8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = device;
    if (device) device->AddRef();
    return S_OK;
}

}  // namespace

// ---- surfaces ----

NullSurface::NullSurface(NullDevice* device, const D3DSURFACE_DESC& desc, bool implicit)
    : NullObject(true), device_(device), desc_(desc), implicit_(implicit) {
    own_.assign(desc.Size, 0);
    bits_ = own_.data();
}

NullSurface::NullSurface(NullTexture* parent, const D3DSURFACE_DESC& desc, BYTE* bits)
    : NullObject(false), parent_(parent), desc_(desc), bits_(bits) {}

ULONG NullSurface::AddRef() {
    return parent_ ? parent_->AddRef() : NullObject::AddRef();
}

ULONG NullSurface::Release() {
    return parent_ ? parent_->Release() : NullObject::Release();
}

NullDevice* NullSurface::device() const { return parent_ ? parent_->device() : device_; }
bool NullSurface::isAlive() const { return parent_ ? parent_->alive() : alive(); }

HRESULT NullSurface::GetDevice(IDirect3DDevice8** device) { return giveDevice(this->device(), device); }

HRESULT NullSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return S_OK;
}

HRESULT NullSurface::lock(D3DLOCKED_RECT* locked, const RECT* rect, const char* call) {
    if (!isAlive()) return D3DERR_INVALIDCALL;
    if (!locked) {
        nullReport(NullRule::InvalidArgument, D3DERR_INVALIDCALL, call, "no locked rect");
        return D3DERR_INVALIDCALL;
    }
    if (locked_) {
        nullReport(NullRule::LockWhileLocked, D3DERR_INVALIDCALL, call, "surface %p",
                   static_cast<void*>(this));
        return D3DERR_INVALIDCALL;
    }
    if ((desc_.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0) {
        nullReport(NullRule::LockNotAllowed, D3DERR_INVALIDCALL, call,
                   "render target or depth surface");
        return D3DERR_INVALIDCALL;
    }
    const UINT bpp = nullBytesPerPixel(desc_.Format);
    const INT pitch = static_cast<INT>(desc_.Width * bpp);
    size_t offset = 0;
    if (rect) {
        if (!rectInside(*rect, desc_.Width, desc_.Height)) {
            nullReport(NullRule::InvalidArgument, D3DERR_INVALIDCALL, call,
                       "rect outside the surface");
            return D3DERR_INVALIDCALL;
        }
        offset = static_cast<size_t>(rect->top) * pitch + static_cast<size_t>(rect->left) * bpp;
    }
    locked->Pitch = pitch;
    locked->pBits = bits_ + offset;
    locked_ = true;
    return S_OK;
}

HRESULT NullSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    return lock(locked, rect, "LockRect");
}

HRESULT NullSurface::UnlockRect() {
    if (!locked_) {
        nullReport(NullRule::UnlockWithoutLock, D3DERR_INVALIDCALL, "UnlockRect", "surface %p",
                   static_cast<void*>(this));
        return D3DERR_INVALIDCALL;
    }
    locked_ = false;
    return S_OK;
}

void NullSurface::resize(UINT width, UINT height, D3DFORMAT format) {
    desc_.Width = width;
    desc_.Height = height;
    desc_.Format = format;
    desc_.Size = width * height * nullBytesPerPixel(format);
    own_.assign(desc_.Size, 0);
    bits_ = own_.data();
}

NullLiveObject NullSurface::liveInfo() const {
    return {NullObjectKind::Surface, this, refs(), desc_.Pool, implicit_};
}

void NullSurface::destroy() {
    std::vector<BYTE>().swap(own_);
    bits_ = nullptr;
    locked_ = false;
}

// ---- textures ----

NullTexture::NullTexture(NullDevice* device, UINT width, UINT height, UINT levels, DWORD usage,
                         D3DFORMAT format, D3DPOOL pool)
    : device_(device), usage_(usage), pool_(pool) {
    const UINT bpp = nullBytesPerPixel(format);
    for (UINT i = 0; i < levels; ++i) {
        const UINT w = std::max(1u, width >> i), h = std::max(1u, height >> i);
        memory_.emplace_back(static_cast<size_t>(w) * h * bpp, BYTE{0});
        D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage, pool, w * h * bpp,
                             D3DMULTISAMPLE_NONE, w, h};
        levels_.push_back(std::make_unique<NullSurface>(this, desc, memory_.back().data()));
    }
}

HRESULT NullTexture::GetDevice(IDirect3DDevice8** device) { return giveDevice(device_, device); }

DWORD NullTexture::GetLevelCount() { return static_cast<DWORD>(levels_.size()); }

bool NullTexture::levelOk(UINT level, const char* call) {
    if (alive() && level < levels_.size()) return true;
    nullReport(NullRule::InvalidArgument, D3DERR_INVALIDCALL, call, "level %u of %zu", level,
               levels_.size());
    return false;
}

HRESULT NullTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!levelOk(level, "GetLevelDesc")) return D3DERR_INVALIDCALL;
    return levels_[level]->GetDesc(desc);
}

HRESULT NullTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    if (!surface || !levelOk(level, "GetSurfaceLevel")) return D3DERR_INVALIDCALL;
    *surface = levels_[level].get();
    AddRef();
    return S_OK;
}

HRESULT NullTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                              DWORD flags) {
    if (!levelOk(level, "LockRect")) return D3DERR_INVALIDCALL;
    return levels_[level]->LockRect(locked, rect, flags);
}

HRESULT NullTexture::UnlockRect(UINT level) {
    if (!levelOk(level, "UnlockRect")) return D3DERR_INVALIDCALL;
    return levels_[level]->UnlockRect();
}

NullLiveObject NullTexture::liveInfo() const {
    return {NullObjectKind::Texture, this, refs(), pool_, false};
}

void NullTexture::destroy() {
    // The level surfaces stay (they are part of this shell); only the memory goes.
    for (auto& level : memory_) std::vector<BYTE>().swap(level);
}

// ---- buffers ----

template <class I, class D>
NullBuffer<I, D>::NullBuffer(NullDevice* device, const D& desc)
    : device_(device), desc_(desc), memory_(desc.Size, BYTE{0}) {}

template <class I, class D>
HRESULT NullBuffer<I, D>::GetDevice(IDirect3DDevice8** device) {
    return giveDevice(device_, device);
}

template <class I, class D>
D3DRESOURCETYPE NullBuffer<I, D>::GetType() {
    return desc_.Type;
}

template <class I, class D>
HRESULT NullBuffer<I, D>::Lock(UINT offset, UINT size, BYTE** data, DWORD) {
    if (!this->alive()) return D3DERR_INVALIDCALL;
    if (!data) {
        nullReport(NullRule::InvalidArgument, D3DERR_INVALIDCALL, "Lock", "no data pointer");
        return D3DERR_INVALIDCALL;
    }
    if (locked_) {
        nullReport(NullRule::LockWhileLocked, D3DERR_INVALIDCALL, "Lock", "buffer %p",
                   static_cast<void*>(this));
        return D3DERR_INVALIDCALL;
    }
    // Size 0 locks the whole buffer, as on the platform.
    if (offset > desc_.Size || (size != 0 && size > desc_.Size - offset)) {
        nullReport(NullRule::InvalidArgument, D3DERR_INVALIDCALL, "Lock",
                   "range %u+%u beyond %u bytes", offset, size, desc_.Size);
        return D3DERR_INVALIDCALL;
    }
    *data = memory_.data() + offset;
    locked_ = true;
    return S_OK;
}

template <class I, class D>
HRESULT NullBuffer<I, D>::Unlock() {
    if (!locked_) {
        nullReport(NullRule::UnlockWithoutLock, D3DERR_INVALIDCALL, "Unlock", "buffer %p",
                   static_cast<void*>(this));
        return D3DERR_INVALIDCALL;
    }
    locked_ = false;
    return S_OK;
}

template <class I, class D>
HRESULT NullBuffer<I, D>::GetDesc(D* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return S_OK;
}

template <class I, class D>
NullLiveObject NullBuffer<I, D>::liveInfo() const {
    const auto kind = desc_.Type == D3DRTYPE_INDEXBUFFER ? NullObjectKind::IndexBuffer
                                                         : NullObjectKind::VertexBuffer;
    return {kind, this, this->refs(), desc_.Pool, false};
}

template <class I, class D>
void NullBuffer<I, D>::destroy() {
    std::vector<BYTE>().swap(memory_);
    locked_ = false;
}

template class NullBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
template class NullBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;
