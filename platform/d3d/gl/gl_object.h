// Reference counting and device bookkeeping shared by the OpenGL device's resources.
#pragma once
#include "platform/d3d/gl/gl_api.h"

#include <cstdint>
#include <vector>

#include "platform/d3d/d3d8.h"

namespace glb {

// What a resource needs from its device. The device outlives nothing: when it goes first, it
// orphans the resources still alive (they free their GL objects and forget the device), so a
// late Release never touches a dead device.
class ResourceHost {
public:
    virtual void makeCurrent() = 0;
    // Changes whenever the GL context is replaced; a resource whose GL objects belong to an
    // older generation rebuilds them from its CPU copy.
    virtual std::uint32_t contextGeneration() const = 0;
    virtual IDirect3DDevice8* deviceInterface() = 0;
    virtual void registerResource(class Resource* r) = 0;
    virtual void unregisterResource(class Resource* r) = 0;
    // Uploads go through a unit and a buffer target the drawing state never uses, and GL
    // objects about to be deleted are forgotten by the device's cache of bindings, so that a
    // reused name is never mistaken for the old object.
    virtual void bindUploadTexture(GLuint texture) = 0;
    // Binds `buffer` for an upload and says to which target. WebGL gives a buffer its kind at
    // its first binding and refuses index buffers anywhere but the element target (and other
    // buffers there), so index buffers are uploaded through the element target, which the
    // device then knows holds `buffer`.
    virtual GLenum bindUploadBuffer(bool indices, GLuint buffer) = 0;
    // Where texels are converted on their way to GL when the format needs it (api::uploadPixels).
    virtual std::vector<std::uint8_t>& uploadScratch() = 0;
    virtual void forgetTexture(GLuint texture) = 0;
    virtual void forgetBuffer(GLuint buffer) = 0;
    virtual void forgetRenderbuffer(GLuint renderbuffer) = 0;

protected:
    ~ResourceHost() = default;
};

// Kinds of GL object a resource owns.
enum class GLObject { Buffer, Texture, Renderbuffer };
// Deletes `name` when it belongs to the host's current context (an older context took its
// objects with it), after the host has forgotten it; `name` becomes 0 either way.
void deleteName(ResourceHost* host, std::uint32_t generation, GLObject kind, GLuint& name);

class Resource {
public:
    Resource(ResourceHost* host, D3DPOOL pool) : host_(host), pool_(pool) { host_->registerResource(this); }
    virtual ~Resource() {
        if (host_) host_->unregisterResource(this);
    }
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    D3DPOOL pool() const { return pool_; }
    ResourceHost* host() const { return host_; }
    // The device is going away: free GL objects now, while its context still exists.
    void orphan() {
        freeGL();
        host_ = nullptr;
    }

protected:
    virtual void freeGL() = 0;
    HRESULT getDevice(IDirect3DDevice8** device) {
        if (!device) return D3DERR_INVALIDCALL;
        *device = host_ ? host_->deviceInterface() : nullptr;
        if (!*device) return D3DERR_INVALIDCALL;
        (*device)->AddRef();
        return S_OK;
    }

    ResourceHost* host_;
    D3DPOOL pool_;
};

template <class Interface>
class RefCounted : public Interface {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        if (refs_ == 0) return 0;  // released past zero: ignore rather than free twice
        if (--refs_ > 0) return refs_;
        delete this;
        return 0;
    }
    ULONG refs() const { return refs_; }

protected:
    ~RefCounted() override = default;

private:
    ULONG refs_ = 1;
};

}  // namespace glb
