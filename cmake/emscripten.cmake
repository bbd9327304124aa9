# Building for the browser (WebAssembly and WebGL 2) with Debian's emscripten. DEMO_WEB_PREFIX:
# where scripts/build-web.sh put the libraries, built from Debian's source packages (the
# compiler's own ports download their sources, and are never used).
# The configure checks that run a test program run it under Node.js, whose fetch (on by
# default in the versions Debian ships) the compiler's loader would take for a browser's.
set(CMAKE_CROSSCOMPILING_EMULATOR "/usr/bin/node;--no-experimental-fetch" CACHE FILEPATH "Runs the test programs")
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
list(APPEND CMAKE_FIND_ROOT_PATH $ENV{DEMO_WEB_PREFIX} ${DEMO_WEB_PREFIX})
# Lua raises its errors as C++ exceptions (it is compiled as C++), and script errors end in
# messages, not in an abort.
# The C++ library's few gaps (std::bit_cast, <memory_resource>) are filled in platform/compat/web.
set(CMAKE_C_FLAGS_INIT "-fexceptions")
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -isystem ${CMAKE_CURRENT_LIST_DIR}/../platform/compat/web -include ${CMAKE_CURRENT_LIST_DIR}/../platform/compat/web/bit_cast.h")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
