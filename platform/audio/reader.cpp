/*
 * Gives positioned, bounds-checked reads over a byte range of a file or of memory. openFileReader
 * opens the file once, checks the range against its size and hands the open file to a FileReader;
 * memoryReader wraps the caller's pointer. Both readers clip a request to their range before
 * touching the bytes. Clones of a file reader share one OpenFile through a shared_ptr, which
 * closes it when the last of them goes.
 */
#include "platform/audio/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

#ifdef _WIN32
// Windows' C library has no positioned read: one file position, moved under a lock.
struct OpenFile {
    std::FILE* file = nullptr;
    mutable std::mutex mutex;
    ~OpenFile() {
        if (file) std::fclose(file);
    }
    bool open(const char* path, std::uint64_t& size) {
        struct _stat64 st {};
        if (_stat64(path, &st) != 0 || !(st.st_mode & _S_IFREG)) return false;
        file = std::fopen(path, "rb");
        size = static_cast<std::uint64_t>(st.st_size);
        return file != nullptr;
    }
    std::int64_t readAt(std::int64_t at, void* out, std::int64_t count) const {
        // Seek and read must stay one step: clones share this file position, and another thread's
        // seek in between would move it.
        std::lock_guard<std::mutex> lock(mutex);
        if (_fseeki64(file, at, SEEK_SET) != 0) return -1;
        const std::size_t got = std::fread(out, 1, static_cast<std::size_t>(count), file);
        return got > 0 || !std::ferror(file) ? static_cast<std::int64_t>(got) : -1;
    }
};
#else
struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    bool open(const char* path, std::uint64_t& size) {
        // Non-blocking, so that a FIFO of that name cannot hang the open.
        fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        // The checks run on the descriptor, so type and size belong to the file actually opened.
        // On failure fd stays set and the destructor closes it.
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        size = static_cast<std::uint64_t>(st.st_size);
        return true;
    }
    std::int64_t readAt(std::int64_t at, void* out, std::int64_t count) const {
        for (;;) {
            // pread leaves the descriptor's own position alone, so clones can read at once without
            // a lock; a call interrupted by a signal is tried again.
            const ssize_t got = ::pread(fd, out, static_cast<size_t>(count), at);
            if (got >= 0) return got;
            if (errno != EINTR) return -1;
        }
    }
};
#endif

class FileReader : public AudioReader {
public:
    FileReader(std::shared_ptr<const OpenFile> file, std::int64_t base, std::int64_t length)
        : file_(std::move(file)), base_(base), length_(length) {}
    std::int64_t size() const override { return length_; }
    std::int64_t readAt(std::int64_t offset, void* out, std::int64_t count) override {
        if (offset < 0 || count < 0) return -1;
        if (offset >= length_) return 0;
        // With base_ 1000 and length_ 500, 100 bytes asked for at offset 450 become 50 bytes at
        // 1450.
        return file_->readAt(base_ + offset, out, std::min(count, length_ - offset));
    }
    std::unique_ptr<AudioReader> clone() const override {
        return std::make_unique<FileReader>(file_, base_, length_);
    }

private:
    std::shared_ptr<const OpenFile> file_;
    std::int64_t base_, length_;
};

class MemoryReader : public AudioReader {
public:
    MemoryReader(const unsigned char* data, std::int64_t length) : data_(data), length_(length) {}
    std::int64_t size() const override { return length_; }
    std::int64_t readAt(std::int64_t offset, void* out, std::int64_t count) override {
        if (offset < 0 || count < 0) return -1;
        if (offset >= length_) return 0;
        // offset is below length_ here, so at least one byte is left to clip to.
        count = std::min(count, length_ - offset);
        std::memcpy(out, data_ + offset, static_cast<size_t>(count));
        return count;
    }
    std::unique_ptr<AudioReader> clone() const override {
        return std::make_unique<MemoryReader>(data_, length_);
    }

private:
    const unsigned char* data_;
    std::int64_t length_;
};

}  // namespace

std::unique_ptr<AudioReader> openFileReader(const char* path, std::uint64_t offset,
                                            std::uint64_t length) {
    if (!path) return nullptr;
    auto file = std::make_shared<OpenFile>();
    std::uint64_t size = 0;
    if (!file->open(path, size)) return nullptr;
    // Testing offset first keeps size - offset from wrapping. For size 1000 and offset 900, a
    // length of 200 exceeds the 100 left and is refused.
    if (offset > size || (length != 0 && length > size - offset)) return nullptr;
    const std::uint64_t window = length ? length : size - offset;
    return std::make_unique<FileReader>(std::move(file), static_cast<std::int64_t>(offset),
                                        static_cast<std::int64_t>(window));
}

std::unique_ptr<AudioReader> memoryReader(const void* data, std::uint64_t length) {
    // The reader counts in signed 64 bits; a longer length would turn negative in the cast.
    if (!data || length == 0 || length > static_cast<std::uint64_t>(INT64_MAX)) return nullptr;
    return std::make_unique<MemoryReader>(static_cast<const unsigned char*>(data),
                                          static_cast<std::int64_t>(length));
}
