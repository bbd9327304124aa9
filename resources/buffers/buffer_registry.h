// Every vertex and index buffer the effects and scenes create goes through the registry, so
// the application can release them all together when it deletes its device objects. The
// registry owns one reference of each buffer; creators keep the pointer only for drawing.
#pragma once
#include <cstddef>

#include "platform/d3d/d3d8.h"

namespace BufferRegistry {

// On the current device. Null when there is no device or its creation call fails.
IDirect3DVertexBuffer8* createVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
IDirect3DIndexBuffer8* createIndexBuffer(UINT length, DWORD usage, D3DFORMAT format,
                                         D3DPOOL pool);

// Takes the buffer out of the registry (if it is there) and releases it once. Null is ignored.
void releaseVertexBuffer(IDirect3DVertexBuffer8* buffer);
void releaseIndexBuffer(IDirect3DIndexBuffer8* buffer);

// Releases every registered buffer once, vertex buffers first; the registry stays usable.
void releaseAll();

// Counts the releaseAll calls: a creator that recorded it at creation knows its buffers are
// gone (and may not be drawn with) once it has changed.
unsigned generation();

std::size_t vertexBufferCount();
std::size_t indexBufferCount();

}  // namespace BufferRegistry
