/*
 * Creates Direct3D buffers on the current device and keeps each successful one in a set until it
 * is released singly or with all the others. The sets hold plain pointers without an AddRef, so
 * the reference that creation returned is the one given back. releaseAll also advances a counter,
 * which lets a creator tell that its stored pointer has gone stale.
 */
#include "resources/buffers/buffer_registry.h"

#include <set>

#include "resources/buffers/current_device.h"

namespace BufferRegistry {
namespace {

std::set<IDirect3DVertexBuffer8*>& vertexBuffers() {
    static std::set<IDirect3DVertexBuffer8*> buffers;
    return buffers;
}
std::set<IDirect3DIndexBuffer8*>& indexBuffers() {
    static std::set<IDirect3DIndexBuffer8*> buffers;
    return buffers;
}

unsigned g_releaseCount = 0;

template <class Buffer>
void releaseOne(std::set<Buffer*>& buffers, Buffer* buffer) {
    if (!buffer) return;
    // Release runs even if the set doesn't hold the pointer, so after releaseAll a creator must
    // compare generation() before passing an old one.
    buffers.erase(buffer);
    buffer->Release();
}

template <class Buffer>
void releaseEvery(std::set<Buffer*>& buffers) {
    for (Buffer* buffer : buffers) buffer->Release();
    buffers.clear();
}

}  // namespace

IDirect3DVertexBuffer8* createVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) {
    IDirect3DDevice8* device = currentDevice();
    IDirect3DVertexBuffer8* buffer = nullptr;
    // A success code with a null buffer also counts as failure, so null never enters the set.
    if (!device || FAILED(device->CreateVertexBuffer(length, usage, fvf, pool, &buffer)) ||
        !buffer)
        return nullptr;
    vertexBuffers().insert(buffer);
    return buffer;
}

IDirect3DIndexBuffer8* createIndexBuffer(UINT length, DWORD usage, D3DFORMAT format,
                                         D3DPOOL pool) {
    IDirect3DDevice8* device = currentDevice();
    IDirect3DIndexBuffer8* buffer = nullptr;
    if (!device || FAILED(device->CreateIndexBuffer(length, usage, format, pool, &buffer)) ||
        !buffer)
        return nullptr;
    indexBuffers().insert(buffer);
    return buffer;
}

void releaseVertexBuffer(IDirect3DVertexBuffer8* buffer) { releaseOne(vertexBuffers(), buffer); }

void releaseIndexBuffer(IDirect3DIndexBuffer8* buffer) { releaseOne(indexBuffers(), buffer); }

void releaseAll() {
    releaseEvery(vertexBuffers());
    releaseEvery(indexBuffers());
    ++g_releaseCount;
}

unsigned generation() { return g_releaseCount; }

std::size_t vertexBufferCount() { return vertexBuffers().size(); }
std::size_t indexBufferCount() { return indexBuffers().size(); }

}  // namespace BufferRegistry
