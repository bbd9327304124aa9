// Textures, surfaces and buffers of the null device: plain memory behind every lock.
#pragma once
#include <memory>
#include <vector>

#include "platform/d3d/null/null_object.h"
#include "platform/d3d/surface_core.h"

class NullTexture;

// A surface: the back buffer, a depth buffer, or one level of a texture. A texture's
// levels share the texture's reference count, as on the platform.
class NullSurface final : public NullObject<d3d::SurfaceCore> {
public:
    // Makes a stand-alone surface with its own zeroed memory and reference count, listed among the
    // live objects.
    NullSurface(NullDevice* device, const D3DSURFACE_DESC& desc, bool implicit);
    // Makes a texture level over memory owned by the parent, which must keep those bytes in place.
    NullSurface(NullTexture* parent, const D3DSURFACE_DESC& desc, BYTE* bits);

    // Overridden because a level must count on its texture; a stand-alone surface uses the
    // inherited counting.
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    NullLiveObject liveInfo() const override;
    const NullDevice* owner() const override { return device(); }

    // Reallocates a stand-alone surface in place, so references to the object stay good while its
    // bits move.
    void resize(UINT width, UINT height, D3DFORMAT format);
    NullDevice* device() const;
    // Use this instead of alive() on a surface that may be a level: a level's own count stays at 1
    // even after its texture is released.
    bool isAlive() const;
    D3DCOLOR lastClearColour = 0;

private:
    void destroy() override;
    HRESULT lock(D3DLOCKED_RECT* locked, const RECT* rect, const char* call);

    // Exactly one of device_ and parent_ is set, depending on the constructor. Use device() to
    // reach the device in both cases. Neither pointer holds a reference.
    NullDevice* device_ = nullptr;
    NullTexture* parent_ = nullptr;
    std::vector<BYTE> own_;  // memory of a stand-alone surface
    // Points into own_ for a stand-alone surface or into the texture's memory for a level, so it
    // must be reset whenever own_ is reallocated.
    BYTE* bits_ = nullptr;
    bool implicit_ = false;
    bool locked_ = false;
};

// Owns both the bytes and the surface objects of its levels, and carries the one reference count
// they share.
class NullTexture final : public NullObject<IDirect3DTexture8> {
public:
    NullTexture(NullDevice* device, UINT width, UINT height, UINT levels, DWORD usage,
                D3DFORMAT format, D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    NullLiveObject liveInfo() const override;
    const NullDevice* owner() const override { return device_; }

    NullDevice* device() const { return device_; }
    D3DPOOL pool() const { return pool_; }

private:
    void destroy() override;
    // Every method that takes a level calls this first, so the index is checked before levels_ is
    // used; a refusal is reported under the name in call.
    bool levelOk(UINT level, const char* call);

    NullDevice* device_;
    D3DPOOL pool_;
    // One buffer per level, at the same index as in levels_. Release empties the buffers but keeps
    // both lists at their length.
    std::vector<std::vector<BYTE>> memory_;
    // The texture owns these, so a surface handed out by GetSurfaceLevel is released and not
    // deleted.
    std::vector<std::unique_ptr<NullSurface>> levels_;
};

// Vertex and index buffers differ only in their description.
template <class Interface, class Desc>
class NullBuffer final : public NullObject<Interface> {
public:
    NullBuffer(NullDevice* device, const Desc& desc);

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override;
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(Desc* desc) override;
    NullLiveObject liveInfo() const override;
    const NullDevice* owner() const override { return device_; }

    const Desc& desc() const { return desc_; }
    // Reads the contents without a lock. The pointer is invalid once the buffer is released.
    const BYTE* data() const { return memory_.data(); }
    NullDevice* device() const { return device_; }

private:
    void destroy() override;

    NullDevice* device_;
    Desc desc_;
    std::vector<BYTE> memory_;
    bool locked_ = false;
};

using NullVertexBuffer = NullBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
using NullIndexBuffer = NullBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;
