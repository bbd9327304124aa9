/*
 * Walks the root chunk's direct sub-chunks by their lengths, without descending into them, and
 * decodes the first one tagged as an import record. The caller's record is assigned only after the
 * whole payload has been read, so a false result leaves it unchanged.
 */
#include "scene/y3d_import_record.h"

#include "scene/y3d_cursor.h"
#include "scene/y3d_format.h"

namespace y3d {

bool findImportRecord(const std::uint8_t* bytes, std::size_t size, ImportRecord& record) {
    Y3dCursor root(bytes, 0, bytes ? size : 0);
    root.u16();
    const std::uint32_t rootLength = root.u32();
    if (!root.ok() || rootLength < kChunkHeaderSize) return false;
    // A root length beyond the buffer is cut to it, so a truncated file can still yield its
    // record.
    const std::size_t end = rootLength < size ? rootLength : size;
    for (std::size_t pos = kChunkHeaderSize; pos + kChunkHeaderSize <= end;) {
        Y3dCursor header(bytes, pos, end);
        const std::uint16_t tag = header.u16();
        const std::uint32_t length = header.u32();
        // Without the lower bound a length of 0 would keep pos in place for ever.
        if (!header.ok() || length < kChunkHeaderSize || length > end - pos) return false;
        if (tag == TAG_IMPORT_RECORD) {
            Y3dCursor in(bytes, pos + kChunkHeaderSize, pos + length);
            ImportRecord r;
            r.source = in.str();
            const std::uint32_t n = in.u32();
            if (!in.ok() || n > kMaxRecordArguments) return false;
            for (std::uint32_t i = 0; i < n && in.ok(); ++i) r.arguments.push_back(in.str());
            if (!in.ok() || r.source.empty()) return false;
            record = std::move(r);
            return true;
        }
        pos += length;
    }
    return false;
}

}  // namespace y3d
