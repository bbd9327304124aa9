// Every vertex and index buffer a show's effects and scenes create goes through the show's
// registry, so the show can release them all together when it deletes its device objects.
// The registry owns one reference of each buffer; creators keep the pointer only for
// drawing.
#pragma once
#include <cstddef>
#include <set>

#include "platform/d3d/d3d8.h"

class BufferRegistry {
public:
    BufferRegistry() = default;
    // Releases what is still registered.
    ~BufferRegistry() { releaseAll(); }
    BufferRegistry(const BufferRegistry&) = delete;
    BufferRegistry& operator=(const BufferRegistry&) = delete;

    // On `device`. Null when there is no device or its creation call fails.
    IDirect3DVertexBuffer8* createVertexBuffer(IDirect3DDevice8* device, UINT length,
                                               DWORD usage, DWORD fvf, D3DPOOL pool);
    IDirect3DIndexBuffer8* createIndexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage,
                                             D3DFORMAT format, D3DPOOL pool);

    // Takes the buffer out of the registry (if it is there) and releases it once. Null is
    // ignored.
    void releaseVertexBuffer(IDirect3DVertexBuffer8* buffer);
    void releaseIndexBuffer(IDirect3DIndexBuffer8* buffer);

    // Releases every registered buffer once, vertex buffers first; the registry stays usable.
    void releaseAll();

    // Counts the releaseAll calls: a creator that recorded it at creation knows its buffers
    // are gone (and may not be drawn with) once it has changed.
    unsigned generation() const { return releaseCount_; }

    std::size_t vertexBufferCount() const { return vertexBuffers_.size(); }
    std::size_t indexBufferCount() const { return indexBuffers_.size(); }

private:
    std::set<IDirect3DVertexBuffer8*> vertexBuffers_;
    std::set<IDirect3DIndexBuffer8*> indexBuffers_;
    unsigned releaseCount_ = 0;
};
