/*
 * Creates Direct3D 8 vertex and index buffers and remembers them in one set per kind, so that they
 * can be released singly or all together. A buffer enters its set only after a successful
 * creation, so the sets hold no null pointers and the release loop needs no check.
 */
#include "resources/buffers/buffer_registry.h"

namespace {

template <class Buffer>
void releaseOne(std::set<Buffer*>& buffers, Buffer* buffer) {
    if (!buffer) return;
    buffers.erase(buffer);
    buffer->Release();
}

// The set is emptied only after the loop, since erasing inside it would invalidate the loop's
// iterator; afterwards no released pointer is left in it.
template <class Buffer>
void releaseEvery(std::set<Buffer*>& buffers) {
    for (Buffer* buffer : buffers) buffer->Release();
    buffers.clear();
}

}  // namespace

IDirect3DVertexBuffer8* BufferRegistry::createVertexBuffer(IDirect3DDevice8* device, UINT length,
                                                           DWORD usage, DWORD fvf, D3DPOOL pool) {
    IDirect3DVertexBuffer8* buffer = nullptr;
    if (!device || FAILED(device->CreateVertexBuffer(length, usage, fvf, pool, &buffer)) ||
        !buffer)
        return nullptr;
    vertexBuffers_.insert(buffer);
    return buffer;
}

IDirect3DIndexBuffer8* BufferRegistry::createIndexBuffer(IDirect3DDevice8* device, UINT length,
                                                         DWORD usage, D3DFORMAT format,
                                                         D3DPOOL pool) {
    IDirect3DIndexBuffer8* buffer = nullptr;
    if (!device || FAILED(device->CreateIndexBuffer(length, usage, format, pool, &buffer)) ||
        !buffer)
        return nullptr;
    indexBuffers_.insert(buffer);
    return buffer;
}

void BufferRegistry::releaseVertexBuffer(IDirect3DVertexBuffer8* buffer) {
    releaseOne(vertexBuffers_, buffer);
}

void BufferRegistry::releaseIndexBuffer(IDirect3DIndexBuffer8* buffer) {
    releaseOne(indexBuffers_, buffer);
}

void BufferRegistry::releaseAll() {
    releaseEvery(vertexBuffers_);
    releaseEvery(indexBuffers_);
    // Counted even when both sets were already empty.
    ++releaseCount_;
}
