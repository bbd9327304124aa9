// Where a stream's encoded bytes come from: a window of an open file, or of memory its owner
// keeps alive while any stream reads it. The decoder reads through this and nothing else, so
// music from a file and music from an archive's memory decode alike.
#pragma once
#include <cstdint>
#include <memory>

class AudioReader {
public:
    virtual ~AudioReader() = default;
    virtual std::int64_t size() const = 0;
    // Up to `count` bytes from `offset` on: the number read, 0 past the end, -1 on an error.
    // Safe on any thread; readers cloned from one another share nothing but the bytes.
    virtual std::int64_t readAt(std::int64_t offset, void* out, std::int64_t count) = 0;
    // Another reader of the same bytes (the same open file, also once its name is reused).
    virtual std::unique_ptr<AudioReader> clone() const = 0;
};

// `length` bytes of the regular file at `path` from `offset` on (0: to its end). Null when
// it is not a regular file that opens, or the window lies outside it.
std::unique_ptr<AudioReader> openFileReader(const char* path, std::uint64_t offset,
                                            std::uint64_t length);
// `length` bytes at `data`, not copied. Null for no data or no length.
std::unique_ptr<AudioReader> memoryReader(const void* data, std::uint64_t length);
