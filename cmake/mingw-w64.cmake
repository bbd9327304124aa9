# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers (the POSIX thread
# model, for std::thread and std::mutex). DEMO_WINDOWS_PREFIX: where scripts/build-windows.sh
# put the libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 $ENV{DEMO_WINDOWS_PREFIX} ${DEMO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The few C library differences, in one header every file sees.
set(CMAKE_CXX_FLAGS_INIT "-include ${CMAKE_CURRENT_LIST_DIR}/../platform/compat/windows.h")
# One program and its DLLs; the C++ run-time and the thread library inside the program.
# binmode.o: files and the standard streams are binary, as on Linux (no CR LF translation).
set(CMAKE_EXE_LINKER_FLAGS_INIT "/usr/x86_64-w64-mingw32/lib/binmode.o -static-libgcc -static-libstdc++ -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive,-Bdynamic")
