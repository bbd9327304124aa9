#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test and run.
# Run as root. Idempotent: when everything is present it prints nothing.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake pkg-config git clang-14 libclang-rt-14-dev libfuzzer-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev zlib1g-dev python3
  # platform layer: window, drawing, images, audio, fonts, Lua, set-up dialog
  libsdl2-dev libx11-dev libsdl2-image-dev libpng-dev libepoxy-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libsndfile1-dev libfreetype-dev libfontconfig-dev fonts-liberation
  liblua5.1-0-dev libimgui-dev
  # end-to-end tests of the real player under an X server
  xvfb xdotool x11-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
