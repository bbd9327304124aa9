/*
 * Keeps each buffer's contents in CPU memory and mirrors them to GL. A lock hands out a pointer
 * into that copy; the unlock sends the change on only if a GL buffer exists in the current
 * context, otherwise name() uploads everything when one is first needed. Index buffers also cache
 * their largest index to spare range checks a scan.
 */
#include <algorithm>
#include <cstring>

#include "platform/d3d/gl/gl_call.h"
#include "platform/d3d/gl/gl_resources.h"

namespace glb {

HRESULT BufferStore::lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    if (const d3d::Check c = d3d::checkLockBuffer(length(), locked_, offset, size, data); !c.ok()) return c.code;
    // With length 1200 and offset 200, a size of 0 becomes 1000.
    if (size == 0) size = length() - offset;
    locked_ = true;
    discard_ = dynamic_ && (flags & D3DLOCK_DISCARD);
    lockOffset_ = offset;
    lockSize_ = size;
    *data = data_.data() + offset;
    return S_OK;
}

HRESULT BufferStore::unlock(ResourceHost* host) {
    if (const d3d::Check c = d3d::checkUnlock(locked_); !c.ok()) return c.code;
    locked_ = false;
    // Recorded before the early return below, because IndexBuffer::Unlock needs the range even
    // when nothing is uploaded.
    lastOffset_ = lockOffset_;
    lastSize_ = lockSize_;
    if (!host || !buffer_ || generation_ != host->contextGeneration() || lockSize_ == 0) return S_OK;
    host->makeCurrent();
    const GLenum target = host->bindUploadBuffer(indices_, buffer_);
    // A discard or a whole rewrite gives GL fresh storage, so a draw still reading the old
    // contents never makes this wait.
    if (discard_ || lockSize_ == length())
        DGL(glBufferData(target, GLsizeiptr(length()), data_.data(), dynamic_ ? GL_STREAM_DRAW : GL_STATIC_DRAW));
    else
        DGL(glBufferSubData(target, GLintptr(lockOffset_), GLsizeiptr(lockSize_), data_.data() + lockOffset_));
    return S_OK;
}

GLuint BufferStore::name(ResourceHost* host) {
    if (!host) return 0;
    if (buffer_ && generation_ == host->contextGeneration()) return buffer_;
    // A name from an earlier context generation means nothing in this one, so it is forgotten, not
    // deleted. The context must already be current here.
    buffer_ = 0;
    generation_ = host->contextGeneration();
    DGL(glGenBuffers(1, &buffer_));
    const GLenum target = host->bindUploadBuffer(indices_, buffer_);
    DGL(glBufferData(target, GLsizeiptr(length()), data_.data(), dynamic_ ? GL_STREAM_DRAW : GL_STATIC_DRAW));
    return buffer_;
}

void BufferStore::freeGL(ResourceHost* host) { deleteName(host, generation_, GLObject::Buffer, buffer_); }

// ---- index buffers ----

HRESULT IndexBuffer::Unlock() {
    HRESULT hr = store_.unlock(host_);
    if (FAILED(hr)) return hr;
    if (store_.lastSize() == store_.length()) {
        wholeMax_ = scanMax(0, store_.length() / indexSize());
        wholeMaxValid_ = true;
    } else {
        UINT first = store_.lastOffset() / indexSize();
        // Rounds up to include a partly written last index: 2-byte indices with offset 3 and size
        // 4 give first 1 and end 4.
        UINT end = (store_.lastOffset() + store_.lastSize() + indexSize() - 1) / indexSize();
        UINT m = scanMax(first, end - first);
        // With a maximum of 90, writing 95 raises it to 95, but writing 40 may have replaced the
        // 90. Once invalid, the cache stays so until a whole-buffer unlock.
        if (m >= wholeMax_) wholeMax_ = m;
        else wholeMaxValid_ = false;  // may have lowered the maximum: rescan when asked
    }
    return S_OK;
}

UINT IndexBuffer::scanMax(UINT first, UINT count) const {
    const UINT total = store_.length() / indexSize();
    if (first >= total) return 0;
    UINT lowest = 0, highest = 0;
    d3d::indexBounds(store_.bytes() + size_t(first) * indexSize(), indexSize(), std::min(count, total - first),
                     &lowest, &highest);
    return highest;
}

bool IndexBuffer::indicesWithin(UINT first, UINT count, UINT minIndex, UINT numVertices) const {
    // Only the maximum is cached, so this shortcut needs a lower bound of 0; a maximum of 23 fits
    // 24 vertices for any subrange.
    if (minIndex == 0 && wholeMaxValid_ && wholeMax_ < numVertices) return true;
    const UINT total = store_.length() / indexSize();
    if (first >= total) return true;
    // Subtracting from total avoids the overflow that first + count could cause.
    count = std::min(count, total - first);
    UINT lowest = 0, highest = 0;
    d3d::indexBounds(store_.bytes() + size_t(first) * indexSize(), indexSize(), count, &lowest, &highest);
    return d3d::checkIndexValues(lowest, highest, minIndex, numVertices).ok();
}

}  // namespace glb
