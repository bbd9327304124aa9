// Memory for secrets (passwords, key schedules): whole pages kept out of core dumps and,
// where the limit allows, out of swap; zeroed before they are given back.
#pragma once
#include <cstddef>

namespace rarextract {

class SecretPage {
public:
    // At least `size` bytes, zeroed. Falls back to ordinary memory (still wiped) when no
    // page can be mapped.
    explicit SecretPage(std::size_t size = 4096);
    ~SecretPage();
    SecretPage(const SecretPage&) = delete;
    SecretPage& operator=(const SecretPage&) = delete;

    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    char* text() const { return static_cast<char*>(data_); }
    // Zeroes the whole page.
    void wipe();

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

// Zeroes the vector registers. The string and copy routines that touch a secret leave parts
// of it there, and the next lazy symbol binding or signal frame spills them to the stack,
// where a core dump would keep them: call this once done with a secret outside a page.
void clearVectorRegisters();

}  // namespace rarextract
