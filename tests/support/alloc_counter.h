// Counting the heap allocations a piece of code makes, for tests and benchmarks that show a
// running frame allocates nothing. Linking this library replaces the global allocation
// functions of the whole program; only the calling thread's allocations between start and
// stop are counted (the audio mixer and the script watcher are not the frame).
#pragma once

namespace alloc_counter {

// AddressSanitizer brings its own allocation functions, so the sanitizer build does not count.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAvailable = false;
#else
constexpr bool kAvailable = true;
#endif

void start();
long stop();  // allocations on this thread since start

}  // namespace alloc_counter
