#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test and run.
# Idempotent and quick: when everything is present it prints nothing and exits 0. Installing
# needs root; without it, it names the missing packages and the command to run, and exits 1.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake pkg-config git clang-14 libclang-rt-14-dev libfuzzer-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev zlib1g-dev python3
  # platform layer: window, drawing, images, audio, fonts, Lua, set-up dialog
  libsdl2-dev libx11-dev libsdl2-image-dev libpng-dev libepoxy-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libsndfile1-dev libfreetype-dev libfontconfig-dev fonts-liberation
  liblua5.1-0-dev libimgui-dev
  # demo-capture --video
  libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libavutil-dev
  # demo-beats: tempo, beat and onset analysis of a show's music
  libaubio-dev
  # demo-capture's PNG files (quick deflate)
  libdeflate-dev
  # y3d-import: reading glTF, OBJ and the other formats 3D tools export; PSD, HDR, DDS, EXR
  # and other images the player cannot read, converted to PNG
  libassimp-dev libstb-dev libfreeimage-dev
  # the archive writer's benchmark: baseline compressors
  zstd xz-utils gzip
  # releases: bundling the player's libraries, and minimal systems to test them in
  patchelf debootstrap
  # the Windows build (libraries from Debian's source packages) and its tests under Wine
  g++-mingw-w64-x86-64 meson ninja-build dpkg-dev wine64 zip unzip
  # end-to-end tests of the real player under an X server
  xvfb xdotool x11-utils
  # the browser's build (libraries from Debian's source packages) and its tests in chromium
  emscripten node-acorn autotools-dev chromium
)

# One query for all of them: quick when everything is there.
# (dpkg-query fails when it knows a package not at all; what it printed still counts.)
installed=$( (dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true) |
  awk '/ install ok installed$/ { print $1 }')
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
# The browser tests' driver (puppeteer-core, pinned by tests/web/package-lock.json), from the
# npm registry with the npm of the machine's Node.js; it never downloads a browser of its own.
npm_deps() {
  local web=$(dirname "$0")/../tests/web
  [ -f "$web/node_modules/.package-lock.json" ] && [ "$web/node_modules/.package-lock.json" -nt "$web/package-lock.json" ] && return 0
  command -v npm >/dev/null || { echo "install-deps: npm is missing (Debian's npm package)" >&2; return 1; }
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
}
if [ ${#missing[@]} -eq 0 ]; then npm_deps; exit $?; fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing Debian packages: ${missing[*]}" >&2
  echo "install-deps: run as root: sudo $(realpath "$0")" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
command -v npm >/dev/null || apt-get install -y -qq --no-install-recommends npm >/dev/null
npm_deps
