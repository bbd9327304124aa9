/*
 * Gives a secret zeroed storage of whole pages and scrubs what using it leaves behind. The
 * constructor rounds the size up, tries a private mapping and otherwise takes heap memory, and a
 * flag records which, so that the destructor, after wiping, releases it the matching way.
 * Separately, clearVectorRegisters picks a routine by what the CPU reports at run time and zeroes
 * the registers that copying may have filled.
 */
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

namespace {

// Pages of their own for the secret, kept out of core dumps and locked in memory where the
// system allows (best effort: a low lock limit only lets them swap); null when none are had.
void* mapSecretPages(std::size_t size) {
#ifdef _WIN32
    void* p = ::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (p) ::VirtualLock(p, size);
    return p;
#else
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null; the constructor tests for null to
    // choose its fallback.
    if (p == MAP_FAILED) return nullptr;
    ::madvise(p, size, MADV_DONTDUMP);
    ::mlock(p, size);
    return p;
#endif
}

// Needs the base address and the rounded size that mapSecretPages was given. VirtualFree wants a
// size of 0 with MEM_RELEASE, as it gives back the whole reservation.
void unmapSecretPages(void* p, std::size_t size) {
#ifdef _WIN32
    ::VirtualUnlock(p, size);
    ::VirtualFree(p, 0, MEM_RELEASE);
#else
    ::munlock(p, size);
    ::munmap(p, size);
#endif
}

std::size_t pageSize() {
#ifdef _WIN32
    return 4096;
#else
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 4096;
#endif
}

}  // namespace

SecretPage::SecretPage(std::size_t size) {
    const std::size_t unit = pageSize();
    // Rounds up to whole pages: with 4096-byte pages, 5000 becomes 9095 / 4096 * 4096 = 8192,
    // while 4096 stays 4096.
    size_ = (size + unit - 1) / unit * unit;
    if (void* p = mapSecretPages(size_)) {
        data_ = p;
        mapped_ = true;
    } else {
        data_ = ::operator new(size_);
        // Fresh mappings come zeroed from the system, but heap memory may hold old bytes, so only
        // this branch clears it. If the allocation fails too, operator new throws.
        explicit_bzero(data_, size_);
    }
}

SecretPage::~SecretPage() {
    // Must come before the unlock and release: afterwards the bytes could be swapped out or handed
    // to another allocation.
    wipe();
    if (mapped_) unmapSecretPages(data_, size_);
    else ::operator delete(data_);
}

// explicit_bzero because a compiler may drop a plain memset of memory that is about to be freed.
void SecretPage::wipe() { explicit_bzero(data_, size_); }

#if defined(__x86_64__)
namespace {

#define CLOBBER_LOW "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", \
                    "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15"

// The string routines of the C library use zmm16 to zmm31 too where AVX-512 is there.
__attribute__((target("avx512f"), noinline)) void clearAvx512() {
    // vzeroall reaches only registers 0 to 15, so 16 to 31 are cleared one by one. The clobber
    // list tells the compiler that no live value survives in them.
    asm volatile(
        "vzeroall\n\t"
        "vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
        "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
        "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
        "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
        "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
        "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
        "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
        "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31\n\t"
        "vzeroupper" ::: CLOBBER_LOW, "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22",
        "xmm23", "xmm24", "xmm25", "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31", "memory");
}

__attribute__((target("avx"), noinline)) void clearAvx() { asm volatile("vzeroall" ::: CLOBBER_LOW, "memory"); }

__attribute__((noinline)) void clearSse() {
    asm volatile(
        "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
        "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\tpxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\t"
        "pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
        "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15" :::
            CLOBBER_LOW, "memory");
}

#undef CLOBBER_LOW

}  // namespace

void clearVectorRegisters() {
    // The widest set is tested first, since a CPU with AVX-512 also reports AVX and would
    // otherwise keep zmm16 to zmm31 uncleared.
    if (__builtin_cpu_supports("avx512f")) clearAvx512();
    else if (__builtin_cpu_supports("avx")) clearAvx();
    else clearSse();
}
#else
// Elsewhere the compiler's own code is all that touches them; nothing to clear yet.
void clearVectorRegisters() {}
#endif

}  // namespace rarextract
