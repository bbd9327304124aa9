#include "platform/audio/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

class FileReader : public AudioReader {
public:
    FileReader(std::shared_ptr<const OpenFile> file, std::int64_t base, std::int64_t length)
        : file_(std::move(file)), base_(base), length_(length) {}
    std::int64_t size() const override { return length_; }
    std::int64_t readAt(std::int64_t offset, void* out, std::int64_t count) override {
        if (offset < 0 || count < 0) return -1;
        if (offset >= length_) return 0;
        count = std::min(count, length_ - offset);
        for (;;) {
            const ssize_t got = ::pread(file_->fd, out, static_cast<size_t>(count), base_ + offset);
            if (got >= 0) return got;
            if (errno != EINTR) return -1;
        }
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
    // Non-blocking, so that a FIFO of that name cannot hang the open.
    file->fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (file->fd < 0 || ::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (offset > size || (length != 0 && length > size - offset)) return nullptr;
    const std::uint64_t window = length ? length : size - offset;
    return std::make_unique<FileReader>(std::move(file), static_cast<std::int64_t>(offset),
                                        static_cast<std::int64_t>(window));
}

std::unique_ptr<AudioReader> memoryReader(const void* data, std::uint64_t length) {
    if (!data || length == 0 || length > static_cast<std::uint64_t>(INT64_MAX)) return nullptr;
    return std::make_unique<MemoryReader>(static_cast<const unsigned char*>(data),
                                          static_cast<std::int64_t>(length));
}
