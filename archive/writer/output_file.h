// The archive being written: a temporary file beside its final name, which it takes only
// when complete and never over a file that exists. Removed unless completed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rarwriter {

class OutputFile {
public:
    // `announce` is told the temporary path once it exists and null once it is gone.
    explicit OutputFile(void (*announce)(const char*) = nullptr) : announce_(announce) {}
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool create(const std::string& path, std::string& error);
    bool write(const std::uint8_t* data, std::size_t size, std::string& error);
    bool write(const std::vector<std::uint8_t>& bytes, std::string& error) {
        return write(bytes.data(), bytes.size(), error);
    }
    // Overwrites bytes already written at `offset`.
    bool writeAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes, std::string& error);
    // Drops everything from `offset` on; later writes continue there.
    bool truncate(std::uint64_t offset, std::string& error);
    std::uint64_t size() const { return size_; }
    // Flushes, closes and gives the file its name.
    bool finish(std::string& error);

private:
    bool fail(const std::string& what, std::string& error);
    void discard();

    void (*announce_)(const char*);
    std::string path_, temporary_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace rarwriter
