/*
 * Replaces the global allocation functions with versions over malloc and free that count
 * successful and failed requests alike while counting is switched on. start zeroes the count, and
 * stop ends counting and returns it. Both variables are per thread, so start and stop must be
 * called on the same thread.
 */
#include "tests/support/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
}  // namespace

namespace alloc_counter {
void start() {
    t_allocations = 0;
    t_counting = true;
}
long stop() {
    t_counting = false;
    return t_allocations;
}
}  // namespace alloc_counter

#if !defined(__SANITIZE_ADDRESS__)
// malloc and free underneath, which the compiler cannot see pair up with these.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (t_counting) ++t_allocations;
    // malloc(0) may return null, which would look like exhausted memory, so at least one byte is
    // requested.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (t_counting) ++t_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
