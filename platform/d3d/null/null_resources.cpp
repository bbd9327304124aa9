/*
 * Implements surfaces, textures and buffers over byte vectors, so a lock hands out a pointer
 * straight into that memory. Each surface or buffer has one lock flag, which the shared checks
 * consult before a lock or unlock; refusals go to the diagnostics. A texture allocates the memory
 * of its levels and wraps each in a NullSurface, which passes reference counting back to the
 * texture. When the last reference goes, destroy frees the memory while the object remains as a
 * shell.
 */
#include "platform/d3d/null/null_resources.h"

#include <algorithm>

#include "platform/d3d/null/null_device.h"

namespace {

// Adds a reference that the caller must release. A null device is still a success, with null
// written to the output.
HRESULT giveDevice(NullDevice* device, IDirect3DDevice8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = device;
    if (device) device->AddRef();
    return S_OK;
}

}  // namespace

// ---- surfaces ----

NullSurface::NullSurface(NullDevice* device, const D3DSURFACE_DESC& desc, bool implicit)
    : NullObject(device->diagnosticsHandle(), true), device_(device), implicit_(implicit) {
    desc_ = desc;
    // The allocation follows desc.Size, so the size in the description must cover the whole
    // surface. The memory starts zeroed.
    own_.assign(desc.Size, 0);
    bits_ = own_.data();
}

// A level is not registered as a live object, since its texture already stands for it. The bits
// belong to the texture.
NullSurface::NullSurface(NullTexture* parent, const D3DSURFACE_DESC& desc, BYTE* bits)
    : NullObject(parent->diagnosticsHandle(), false), parent_(parent), bits_(bits) {
    desc_ = desc;
}

// For a level the count lives in the texture, so holding a level keeps the whole texture alive.
// The level's own count is left untouched.
ULONG NullSurface::AddRef() {
    return parent_ ? parent_->AddRef() : NullObject::AddRef();
}

ULONG NullSurface::Release() {
    return parent_ ? parent_->Release() : NullObject::Release();
}

NullDevice* NullSurface::device() const { return parent_ ? parent_->device() : device_; }
bool NullSurface::isAlive() const { return parent_ ? parent_->alive() : alive(); }

HRESULT NullSurface::GetDevice(IDirect3DDevice8** device) { return giveDevice(this->device(), device); }

HRESULT NullSurface::lock(D3DLOCKED_RECT* locked, const RECT* rect, const char* call) {
    // A released surface is refused before its memory is used; for a level this asks the texture,
    // whose release frees the bits.
    if (!isAlive()) return D3DERR_INVALIDCALL;
    const d3d::Check check = d3d::checkLockRect(desc_, locked_, locked, rect);
    if (!check.ok()) return diagnosticsRecord().refuse(check, call, this);
    // Rows are packed without padding: a surface 256 pixels wide at 4 bytes each has a pitch of
    // 1024. The offset below must use the same pitch to find the rectangle's first byte.
    const INT pitch = static_cast<INT>(desc_.Width * d3d::bytesPerPixel(desc_.Format));
    locked->Pitch = pitch;
    locked->pBits = bits_ + d3d::lockOffset(desc_, pitch, rect);
    locked_ = true;
    return S_OK;
}

HRESULT NullSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    return lock(locked, rect, "LockRect");
}

HRESULT NullSurface::UnlockRect() {
    const d3d::Check check = d3d::checkUnlock(locked_);
    if (!check.ok()) return diagnosticsRecord().refuse(check, "UnlockRect", this);
    locked_ = false;
    return S_OK;
}

// For stand-alone surfaces: on a texture level it would move bits_ away from the texture's memory.
// Pointers from an earlier lock become invalid, and the old contents are replaced by zeros.
void NullSurface::resize(UINT width, UINT height, D3DFORMAT format) {
    reshape(width, height, format);
    // Must follow reshape, which brings desc_ up to date with the new dimensions.
    own_.assign(desc_.Size, 0);
    bits_ = own_.data();
}

NullLiveObject NullSurface::liveInfo() const {
    return {NullObjectKind::Surface, this, refs(), desc_.Pool, implicit_};
}

void NullSurface::destroy() {
    // Swapping with an empty vector gives the memory back, whereas clear would keep the capacity.
    std::vector<BYTE>().swap(own_);
    bits_ = nullptr;
    locked_ = false;
}

// ---- textures ----

NullTexture::NullTexture(NullDevice* device, UINT width, UINT height, UINT levels, DWORD usage,
                         D3DFORMAT format, D3DPOOL pool)
    : NullObject(device->diagnosticsHandle()), device_(device), pool_(pool) {
    const UINT bpp = d3d::bytesPerPixel(format);
    // The level count is taken literally, so zero creates no levels. Sides halve and stop at 1:
    // 8x2 gives 8x2, 4x1, 2x1, 1x1.
    for (UINT i = 0; i < levels; ++i) {
        const UINT w = std::max(1u, width >> i), h = std::max(1u, height >> i);
        // Growing memory_ moves the inner vectors but not their bytes, so pointers already given
        // to earlier levels stay valid.
        memory_.emplace_back(static_cast<size_t>(w) * h * bpp, BYTE{0});
        levels_.push_back(std::make_unique<NullSurface>(
            this, d3d::surfaceDescOf(format, usage, w, h, pool), memory_.back().data()));
    }
}

HRESULT NullTexture::GetDevice(IDirect3DDevice8** device) { return giveDevice(device_, device); }

DWORD NullTexture::GetLevelCount() { return static_cast<DWORD>(levels_.size()); }

// A released texture and a level out of range are reported under the same rule. With three levels,
// level 3 is refused as "level 3 of 3".
bool NullTexture::levelOk(UINT level, const char* call) {
    if (alive() && level < levels_.size()) return true;
    diagnosticsRecord().report(NullRule::InvalidArgument, D3DERR_INVALIDCALL, call, "level %u of %zu", level,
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
    // The reference goes to the texture, and releasing the returned surface gives it back there.
    AddRef();
    return S_OK;
}

HRESULT NullTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                              DWORD flags) {
    if (!levelOk(level, "LockRect")) return D3DERR_INVALIDCALL;
    // The lock flag is kept by the level, so different levels can be locked at the same time.
    return levels_[level]->LockRect(locked, rect, flags);
}

HRESULT NullTexture::UnlockRect(UINT level) {
    if (!levelOk(level, "UnlockRect")) return D3DERR_INVALIDCALL;
    return levels_[level]->UnlockRect();
}

NullLiveObject NullTexture::liveInfo() const {
    return {NullObjectKind::Texture, this, refs(), pool_, false};
}

// Afterwards the levels' bit pointers are stale, but their lock refuses because it first asks
// whether the texture is alive.
void NullTexture::destroy() {
    // The level surfaces stay (they are part of this shell); only the memory goes.
    for (auto& level : memory_) std::vector<BYTE>().swap(level);
}

// ---- buffers ----

template <class I, class D>
NullBuffer<I, D>::NullBuffer(NullDevice* device, const D& desc)
    : NullObject<I>(device->diagnosticsHandle()), device_(device), desc_(desc), memory_(desc.Size, BYTE{0}) {}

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
    // One flag covers the whole buffer, whatever range was locked. A refused lock leaves both the
    // flag and the output pointer unchanged.
    const d3d::Check check = d3d::checkLockBuffer(desc_.Size, locked_, offset, size, data);
    if (!check.ok()) return this->diagnosticsRecord().refuse(check, "Lock", this);
    *data = memory_.data() + offset;
    locked_ = true;
    return S_OK;
}

template <class I, class D>
HRESULT NullBuffer<I, D>::Unlock() {
    const d3d::Check check = d3d::checkUnlock(locked_);
    if (!check.ok()) return this->diagnosticsRecord().refuse(check, "Unlock", this);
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

// The description survives, so GetDesc and GetType still answer on a released buffer.
template <class I, class D>
void NullBuffer<I, D>::destroy() {
    std::vector<BYTE>().swap(memory_);
    locked_ = false;
}

// The template's methods are defined in this source file, so other files can link against these
// two instantiations alone; a further buffer kind needs its own line here.
template class NullBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
template class NullBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;
