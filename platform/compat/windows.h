// What the POSIX C library gives the code on Linux and Windows' C library names otherwise,
// for the Windows build only (cmake/mingw-w64.cmake includes it in every file).
#pragma once
#ifdef _WIN32
#include <cstddef>

// Wiping a secret: a store the compiler may not leave out.
inline void explicit_bzero(void* p, std::size_t n) {
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    while (n--) *b++ = 0;
}

// The programs' own main() is the entry point, not SDL's.
#define SDL_MAIN_HANDLED

// No symbolic links to refuse there.
#include <fcntl.h>
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
// Nothing is inherited by programs started later.
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

#endif
