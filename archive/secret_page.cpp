#include "archive/secret_page.h"

#include <string.h>  // explicit_bzero
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <new>

namespace rarextract {

#ifdef _WIN32
// Windows: committed pages of their own, locked in memory where the working set allows.
SecretPage::SecretPage(std::size_t size) {
    size_ = (size + 4095) / 4096 * 4096;
    if (void* p = ::VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
        data_ = p;
        mapped_ = true;
        ::VirtualLock(data_, size_);
    } else {
        data_ = ::operator new(size_);
        explicit_bzero(data_, size_);
    }
}

SecretPage::~SecretPage() {
    wipe();
    if (mapped_) {
        ::VirtualUnlock(data_, size_);
        ::VirtualFree(data_, 0, MEM_RELEASE);
    } else {
        ::operator delete(data_);
    }
}
#else
SecretPage::SecretPage(std::size_t size) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t unit = page > 0 ? static_cast<std::size_t>(page) : 4096;
    size_ = (size + unit - 1) / unit * unit;
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
        data_ = p;
        mapped_ = true;
        ::madvise(data_, size_, MADV_DONTDUMP);
        ::mlock(data_, size_);  // best effort: a low RLIMIT_MEMLOCK only lets it swap
    } else {
        data_ = ::operator new(size_);
        explicit_bzero(data_, size_);
    }
}

SecretPage::~SecretPage() {
    wipe();
    if (mapped_) {
        ::munlock(data_, size_);
        ::munmap(data_, size_);
    } else {
        ::operator delete(data_);
    }
}
#endif

void SecretPage::wipe() { explicit_bzero(data_, size_); }

}  // namespace rarextract
