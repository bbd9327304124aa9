#!/usr/bin/env bash
# Builds the libraries the player needs on 64-bit Windows from Debian 12's own source
# packages, with Debian's MinGW-w64 cross compiler:
#   scripts/build-windows.sh [--libs-only] [BUILD_DIR]
# Sources come from `apt-get source` at the pinned versions below (a deb-src entry for the
# mirror the machine's apt already uses is added when missing); the libraries are installed
# into $DEMO_WINDOWS_CACHE/prefix (default /var/cache/demo-windows), which the next run
# reuses as long as the versions are the same. Then the player, demo-check and demo-rar are
# built for Windows in BUILD_DIR (default build-windows/; unless --libs-only), and
# BUILD_DIR/dist holds them with every DLL they need and the overlay's font: the folder a
# Windows machine runs them from.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${DEMO_WINDOWS_CACHE:-/var/cache/demo-windows}
jobs=${JOBS:-$(nproc)}
host=x86_64-w64-mingw32

# The source packages, in build order (their versions: scripts/debian-versions.sh).
# shellcheck source=scripts/debian-versions.sh
. "$repo/scripts/debian-versions.sh"
pinned zlib libpng1.6 libogg libvorbis flac opus libsndfile freetype libwebp libdeflate libstb \
  libsdl2 libsdl2-image libepoxy lua5.1 imgui
recipe=6  # bump it when the steps below change
me=build-windows
log=$cache/log
AR=$host-ar
# shellcheck source=scripts/debian-sources.sh
. "$repo/scripts/debian-sources.sh"

for tool in $host-gcc-posix $host-g++-posix cmake meson ninja dpkg-source; do need "$tool"; done

# shellcheck disable=SC2317
cmake_lib() {  # cmake_lib NAME [CMAKE ARGS...]
  local name=$1
  shift
  step "building $name"
  rm -rf "$build/$name"
  quiet cmake -S "$src/$name" -B "$build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
    -DDEMO_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF "$@"
  quiet cmake --build "$build/$name" -j"$jobs"
  quiet cmake --install "$build/$name"
}

build_libs() {
  begin_libs
  local f objs=()
  # zlib as a static library (Debian's source leaves out its Windows resource files).
  static_lib zlib z 1.2.13 $host-gcc-posix -O2 -- "$src"/zlib/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c
  cp "$src/zlib"/zlib.h "$src/zlib"/zconf.h "$prefix/include/"
  cmake_lib libpng1.6 -DPNG_TESTS=OFF -DPNG_STATIC=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF
  # The codecs go into libsndfile's DLL.
  cmake_lib libogg -DINSTALL_DOCS=OFF -DBUILD_SHARED_LIBS=OFF
  cmake_lib libvorbis -DBUILD_SHARED_LIBS=OFF
  cmake_lib flac -DBUILD_SHARED_LIBS=OFF -DWITH_STACK_PROTECTOR=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON \
    -DBUILD_CXXLIBS=OFF
  # Opus's CMake files are incomplete in this release: its configure script instead.
  step "building opus"
  rm -rf "$build/opus"
  mkdir -p "$build/opus"
  (cd "$build/opus" && quiet "$src/opus/configure" --host=$host CC=$host-gcc-posix --prefix="$prefix" \
    --disable-shared --enable-static --disable-doc --disable-extra-programs --disable-stack-protector CPPFLAGS=-D_FORTIFY_SOURCE=0) || exit 1
  quiet make -C "$build/opus" -j"$jobs" install
  cmake_lib libsndfile -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF \
    -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF -DBUILD_REGTEST=OFF -DCMAKE_C_FLAGS=-DFLAC__NO_DLL
  cmake_lib freetype -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_BZIP2=ON -DFT_REQUIRE_ZLIB=ON \
    -DFT_REQUIRE_PNG=ON
  cmake_lib libwebp -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
    -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
    -DWEBP_BUILD_EXTRAS=OFF
  static_lib libdeflate deflate 1.14 $host-gcc-posix -O2 -I"$src/libdeflate" -- "$src/libdeflate"/lib/*.c "$src/libdeflate"/lib/x86/*.c
  cp "$src/libdeflate/libdeflate.h" "$prefix/include/"
  cmake_lib libsdl2 -DSDL_TEST=OFF -DSDL_STATIC=OFF
  # The programs have a main() of their own, and choose their subsystem themselves.
  sed -i -e 's/^Libs: .*/Libs: -L${libdir} -lSDL2/' -e 's/ -Dmain=SDL_main//' "$prefix/lib/pkgconfig/sdl2.pc"
  # stb's image decoder (PNG and JPEG), which SDL2_image uses in place of its own copy.
  mkdir -p "$prefix/include/stb"
  cp "$src/libstb"/stb_image.h "$prefix/include/stb/"
  cmake_lib libsdl2-image -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_WEBP=ON -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
    -DCMAKE_C_FLAGS="-I$prefix/include/stb"

  step "building libepoxy"
  cat >"$build/meson-cross.txt" <<CROSS
[binaries]
c = '$host-gcc-posix'
cpp = '$host-g++-posix'
ar = '$host-ar'
strip = '$host-strip'
windres = '$host-windres'
pkg-config = 'pkg-config'
[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
  rm -rf "$build/libepoxy"
  quiet meson setup "$build/libepoxy" "$src/libepoxy" --cross-file "$build/meson-cross.txt" --prefix "$prefix" \
    --libdir lib --buildtype release -Dtests=false -Ddocs=false -Dglx=no -Degl=no -Dx11=false
  quiet ninja -C "$build/libepoxy" -j"$jobs" install

  step "building Lua 5.1 (as C++, as the player expects)"
  # Compiled as C++ so that script errors unwind C++ frames; Debian's luaconf.h gives the
  # functions C names then, and the DLL exports them all.
  rm -rf "$build/lua"
  mkdir -p "$build/lua"
  objs=()
  for f in "$src/lua5.1"/src/*.c; do
    case $(basename "$f") in lua.c | luac.c | print.c) continue ;; esac
    quiet $host-g++-posix -x c++ -O2 -c "$f" -o "$build/lua/$(basename "$f" .c).o"
    objs+=("$build/lua/$(basename "$f" .c).o")
  done
  quiet $host-g++-posix -shared -o "$prefix/bin/liblua5.1-c++.dll" "${objs[@]}" \
    -Wl,--out-implib,"$prefix/lib/liblua5.1-c++.dll.a",--exclude-libs,ALL -static
  mkdir -p "$prefix/include/lua5.1"
  cp "$src/lua5.1"/src/{lua.h,luaconf.h,lualib.h,lauxlib.h} "$prefix/include/lua5.1/"
  cp "$src/lua5.1"/etc/lua.hpp "$prefix/include/lua5.1/" 2>/dev/null || true
  printf 'prefix=%s\nName: lua5.1-c++\nDescription: Lua 5.1 built as C++\nVersion: 5.1.5\nLibs: -L${prefix}/lib -llua5.1-c++\nCflags: -I${prefix}/include/lua5.1\n' \
    "$prefix" >"$prefix/lib/pkgconfig/lua5.1-c++.pc"

  step "building Dear ImGui (SDL2 and OpenGL 3 back ends)"
  rm -rf "$build/imgui"
  mkdir -p "$build/imgui" "$prefix/include/imgui/backends"
  objs=()
  for f in imgui imgui_draw imgui_tables imgui_widgets backends/imgui_impl_sdl backends/imgui_impl_opengl3; do
    quiet $host-g++-posix -O2 -std=c++17 -I"$src/imgui" -I"$prefix/include/SDL2" -c "$src/imgui/$f.cpp" \
      -o "$build/imgui/$(basename "$f").o"
    objs+=("$build/imgui/$(basename "$f").o")
  done
  quiet $host-ar rcs "$prefix/lib/libimgui.a" "${objs[@]}"
  cp "$src/imgui"/*.h "$prefix/include/imgui/"
  cp "$src/imgui"/backends/imgui_impl_sdl.h "$src/imgui"/backends/imgui_impl_opengl3*.h "$prefix/include/imgui/backends/"
  printf 'prefix=%s\nName: imgui\nDescription: Dear ImGui\nVersion: 1.86\nRequires: sdl2\nLibs: -L${prefix}/lib -limgui\nCflags: -I${prefix}/include/imgui\n' \
    "$prefix" >"$prefix/lib/pkgconfig/imgui.pc"

  # The overlay's font, shipped beside the player (Windows has no fontconfig): Liberation
  # Sans, metric-compatible with the face the overlay asks for, under the SIL Open Font
  # Licence, from Debian's fonts-liberation package.
  mkdir -p "$prefix/share/fonts"
  cp /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf /usr/share/doc/fonts-liberation/copyright \
    "$prefix/share/fonts/" || { echo "build-windows: fonts-liberation is missing" >&2; exit 1; }
  libs_done
}

libs_only=0
if [ "${1:-}" = "--libs-only" ]; then libs_only=1; shift; fi
out=${1:-$repo/build-windows}

mkdir -p "$cache"
if libs_ready; then step "libraries ready in $prefix"; else build_libs; fi
[ $libs_only -eq 1 ] && exit 0

step "building the player, demo-check and demo-rar in $out"
mkdir -p "$out"
log=$out/build.log  # inside the build folder, never beside it in the repository
: >"$log"
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
quiet cmake -S "$repo" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" -DDEMO_WINDOWS_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DDEMO_BENCH=OFF -DZLIB_ROOT="$prefix" ${DEMO_WINDOWS_CMAKE_ARGS:-}
quiet cmake --build "$out" -j"$jobs" --target demo demo-check demo-rar
rm -rf "$out/dist"
mkdir -p "$out/dist/fonts"
cp "$out"/bin/demo.exe "$out"/bin/demo-check.exe "$out"/bin/demo-rar.exe "$out/dist/"
# The DLLs the programs load, directly or through another DLL; the system's own are not ours.
queue=("$out"/dist/*.exe)
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  for dll in $($host-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    [ -e "$out/dist/$dll" ] && continue
    if [ -f "$prefix/bin/$dll" ]; then
      cp "$prefix/bin/$dll" "$out/dist/"
      queue+=("$out/dist/$dll")
    fi
  done
done
$host-strip "$out"/dist/*.exe "$out"/dist/*.dll
cp "$prefix"/share/fonts/LiberationSans-Bold.ttf "$out/dist/fonts/"
cp "$prefix"/share/fonts/copyright "$out/dist/fonts/LiberationSans-copyright.txt"
step "ready: $out/dist"
