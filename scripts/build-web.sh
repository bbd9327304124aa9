#!/usr/bin/env bash
# Builds the player for the browser (WebAssembly, drawing through WebGL 2) with Debian's
# emscripten, its libraries from Debian 12's own source packages:
#   scripts/build-web.sh [--libs-only] [BUILD_DIR]
# The compiler's ports (which download their sources) are not used: SDL2 (with its browser
# back end), SDL2_image, libpng, zlib, FreeType, libsndfile with its codecs and Lua 5.1 come
# from `apt-get source` at the pinned versions below and are installed into
# $DEMO_WEB_CACHE/prefix (default /var/cache/demo-web), which the next run reuses as long as
# the versions and the recipe are the same. Then the player is built in BUILD_DIR (default
# build-web/; unless --libs-only), and BUILD_DIR/dist holds demo.js, demo.wasm and index.html:
# the page, to which a release adds the show's files (scripts/release.sh --web).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${DEMO_WEB_CACHE:-/var/cache/demo-web}
jobs=${JOBS:-$(nproc)}

# The source packages, in build order (their versions: scripts/debian-versions.sh).
# shellcheck source=scripts/debian-versions.sh
. "$repo/scripts/debian-versions.sh"
pinned zlib libpng1.6 libogg libvorbis flac opus libsndfile freetype libwebp libdeflate libstb \
  libsdl2 libsdl2-image lua5.1
recipe=1  # bump it when the steps below change
me=build-web
log=$cache/log
AR=emar
# shellcheck source=scripts/debian-sources.sh
. "$repo/scripts/debian-sources.sh"

for tool in emcc em++ emar emconfigure cmake ninja dpkg-source; do need "$tool"; done
toolchain=$repo/cmake/emscripten.cmake
# The compiler's JavaScript optimiser needs Debian's node-acorn, which a Node.js of another
# origin than Debian's does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
flags="-O2 -fexceptions"

# shellcheck disable=SC2317
cmake_lib() {  # cmake_lib NAME [CMAKE ARGS...]
  local name=$1
  shift
  step "building $name"
  rm -rf "$build/$name"
  quiet cmake -S "$src/$name" -B "$build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DDEMO_WEB_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@"
  quiet cmake --build "$build/$name" -j"$jobs"
  quiet cmake --install "$build/$name"
}

build_libs() {
  begin_libs
  # shellcheck disable=SC2086
  static_lib zlib z 1.2.13 emcc $flags -DHAVE_UNISTD_H -- "$src"/zlib/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c
  cp "$src/zlib"/zlib.h "$src/zlib"/zconf.h "$prefix/include/"
  cmake_lib libpng1.6 -DPNG_TESTS=OFF -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF \
    -DZLIB_ROOT="$prefix"
  cmake_lib libogg -DINSTALL_DOCS=OFF
  cmake_lib libvorbis
  cmake_lib flac -DWITH_STACK_PROTECTOR=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DBUILD_CXXLIBS=OFF -DWITH_AVX=OFF -DWITH_SSE=OFF -DBUILD_UTILS=OFF
  # Opus's CMake files are incomplete in this release: its configure script instead.
  step "building opus"
  rm -rf "$build/opus"
  mkdir -p "$build/opus"
  # Its config.sub predates WebAssembly: the system's newer one.
  cp /usr/share/misc/config.sub "$src/opus/config.sub"
  (cd "$build/opus" && quiet emconfigure "$src/opus/configure" --host=wasm32-unknown-emscripten --prefix="$prefix" \
    --disable-shared --enable-static --disable-doc --disable-extra-programs --disable-stack-protector \
    --disable-rtcd --disable-intrinsics --disable-asm CFLAGS="$flags") || exit 1
  quiet emmake make -C "$build/opus" -j"$jobs" install
  cmake_lib libsndfile -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF \
    -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF -DBUILD_REGTEST=OFF
  cmake_lib freetype -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_BZIP2=ON -DFT_REQUIRE_ZLIB=ON \
    -DFT_REQUIRE_PNG=ON -DZLIB_ROOT="$prefix"
  cmake_lib libwebp -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
    -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
    -DWEBP_BUILD_EXTRAS=OFF -DWEBP_ENABLE_SIMD=OFF
  # Only configured for the tools beside the player; the page does not link it.
  # shellcheck disable=SC2086
  static_lib libdeflate deflate 1.14 emcc $flags -I"$src/libdeflate" -- "$src/libdeflate"/lib/*.c
  cp "$src/libdeflate/libdeflate.h" "$prefix/include/"
  # SDL's own browser back end: a canvas with WebGL, Web Audio, the page's input events; no
  # threads (a page without cross-origin isolation has no shared memory for them).
  cmake_lib libsdl2 -DSDL_TEST=OFF -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
  mkdir -p "$prefix/include/stb"
  cp "$src/libstb"/stb_image.h "$prefix/include/stb/"
  cmake_lib libsdl2-image -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_WEBP=ON -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
    -DCMAKE_C_FLAGS="-I$prefix/include/stb"
  # Its pkg-config file comes only with a shared library: the static one's, with its decoders.
  printf 'prefix=%s\nName: SDL2_image\nDescription: SDL2_image\nVersion: 2.6.3\nRequires: sdl2 libwebp\nLibs: -L${prefix}/lib -lSDL2_image\nCflags: -I${prefix}/include/SDL2\n' \
    "$prefix" >"$prefix/lib/pkgconfig/SDL2_image.pc"

  build_lua
  build_font
  libs_done
}

build_lua() {
  # Lua compiled as C++, as the player expects (script errors unwind C++ frames). Debian's
  # luaconf.h takes the multiarch name of the system from a header of its build.
  mkdir -p "$prefix/include/lua5.1"
  printf '#define DEB_HOST_MULTIARCH "wasm32-emscripten"\n' >"$prefix/include/lua5.1/lua5.1-deb-multiarch.h"
  local f lua=()
  for f in "$src/lua5.1"/src/*.c; do
    case $(basename "$f") in lua.c | luac.c | print.c) ;; *) lua+=("$f") ;; esac
  done
  # shellcheck disable=SC2086
  static_lib lua5.1-c++ lua5.1-c++ 5.1.5 em++ -x c++ $flags -I"$prefix/include/lua5.1" -- "${lua[@]}"
  cp "$src/lua5.1"/src/{lua.h,luaconf.h,lualib.h,lauxlib.h} "$prefix/include/lua5.1/"
  cp "$src/lua5.1"/etc/lua.hpp "$prefix/include/lua5.1/"
  sed -i 's|^Cflags: .*|Cflags: -I${prefix}/include/lua5.1|' "$prefix/lib/pkgconfig/lua5.1-c++.pc"
}

build_font() {
  # The overlay's font, in the page's file system (a browser has no fonts to look up):
  # Liberation Sans from Debian's fonts-liberation package, under the SIL Open Font Licence.
  mkdir -p "$prefix/share/fonts"
  cp /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf /usr/share/doc/fonts-liberation/copyright \
    "$prefix/share/fonts/" || { echo "$me: fonts-liberation is missing" >&2; exit 1; }
}

libs_only=0
if [ "${1:-}" = "--libs-only" ]; then libs_only=1; shift; fi
out=${1:-$repo/build-web}

mkdir -p "$cache"
if libs_ready; then step "libraries ready in $prefix"; else build_libs; fi
[ $libs_only -eq 1 ] && exit 0

step "building the player in $out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
log=$out/build.log  # inside the build folder, never beside it in the repository
: >"$log"
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
# shellcheck disable=SC2086
quiet cmake -S "$repo" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DDEMO_WEB_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DDEMO_BENCH=OFF -DZLIB_ROOT="$prefix" -DDEMO_WEB_FONT_DIR="$prefix/share/fonts" -DPKG_CONFIG_ARGN=--static \
  ${DEMO_WEB_CMAKE_ARGS:-}
quiet cmake --build "$out" -j"$jobs" --target demo
rm -rf "$out/dist"
mkdir -p "$out/dist"
cp "$out"/bin/demo.js "$out"/bin/demo.wasm "$repo"/platform/web/index.html "$out/dist/"
step "ready: $out/dist"
