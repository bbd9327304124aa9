#!/usr/bin/env bash
# A minimal Debian system in a folder, for testing that a Linux release runs on a machine
# with nothing but the base of a desktop:
#   scripts/make-test-root.sh SUITE DIR     (SUITE: bookworm, trixie, ...)
# debootstrap's minimal variant plus the C library, the OpenGL driver (Mesa), the X11 and
# Wayland client libraries, the sound servers' client libraries and Xvfb, from the mirror
# the machine's own apt sources name. None of the player's other libraries. Done once: a
# finished DIR (with its .complete stamp) is kept and reused. Needs root.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: scripts/make-test-root.sh SUITE DIR" >&2; exit 2; }
suite=$1
dir=$2
packages=(libgl1 libegl1 libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  libx11-6 libx11-xcb1 libxext6 libxcursor1 libxi6 libxfixes3 libxrandr2 libxrender1 libxss1
  libxkbcommon0 libwayland-client0 libwayland-cursor0 libwayland-egl1 libasound2 libpulse0 xvfb)
stamp="$dir/.complete"
want="$suite ${packages[*]}"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then exit 0; fi

[ "$(id -u)" -eq 0 ] || { echo "make-test-root: needs root" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "make-test-root: debootstrap is missing" >&2; exit 1; }
mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb \(http[^ ]*\) bookworm .*/\1/p' /etc/apt/sources.list 2>/dev/null | head -1)
mirror=${mirror:-http://deb.debian.org/debian}

umount -l "$dir/proc" 2>/dev/null || true
rm -rf --one-file-system "$dir"
mkdir -p "$(dirname "$dir")"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "make-test-root: debootstrap $suite from $mirror into $dir" >&2
debootstrap --variant=minbase "$suite" "$dir" "$mirror" >"$log" 2>&1 ||
  { tail -20 "$log" >&2; echo "make-test-root: debootstrap $suite failed" >&2; exit 1; }
chroot "$dir" /usr/bin/env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "${packages[@]}" >"$log" 2>&1 ||
  { tail -20 "$log" >&2; echo "make-test-root: installing the base packages failed" >&2; exit 1; }
chroot "$dir" apt-get clean
echo "$want" >"$stamp"
