# Every outside library, as an imported target. Only platform/* and the tools link them
# directly; the logic libraries see them only through platform/.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
if(NOT EMSCRIPTEN)  # the browser's GL is WebGL 2, with the compiler's own headers
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
endif()
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
if(NOT WIN32 AND NOT EMSCRIPTEN)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
endif()
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1-c++)
if(NOT EMSCRIPTEN)  # the set-up dialog stays out of the browser
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
endif()
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
if(NOT WIN32 AND NOT EMSCRIPTEN)  # the Windows build is the player, demo-check and demo-rar alone; the browser's the player
  # demo-capture's video output and the tests that read its videos back.
  pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libswscale libswresample
    libavutil)
  # demo-beats: tempo, beat and onset analysis of music.
  pkg_check_modules(AUBIO REQUIRED IMPORTED_TARGET aubio)
  find_package(GTest REQUIRED)
endif()
if(DEMO_BENCH AND NOT DEMO_UNIT_ONLY)
  find_package(benchmark REQUIRED)
endif()
