#!/usr/bin/env bash
# Makes a folder someone else can run from a show folder (data/script.lua and what it loads):
#   scripts/release.sh SHOW_DIR OUT_DIR [--password-file FILE] [--windows | --web]
# - builds the player (Release, stripped) with the password of FILE (its first line) as the
#   built-in archive password; without FILE the build's default password is used
# - writes OUT_DIR/demo.ini with packed 1 (set-up and depth lines taken from the show's)
# - copies the music files the script opens (demo-check --music-files runs the script); the
#   player reads music from the file system, so they are not packed
# - packs the rest of SHOW_DIR/data into OUT_DIR/data.rar, every member enciphered with that
#   password, in the order the script loads them (demo-check --load-order runs the script)
# - copies every shared library the player needs that is not in the base of a desktop
#   (scripts/linux-base-libs.txt) into OUT_DIR/lib, found through the player's RUNPATH, so
#   the folder runs on Linux systems without the player's dependencies installed
# - makes OUT_DIR.tar.gz of the folder
# With --windows the folder is for 64-bit Windows instead: demo.exe (built by
# scripts/build-windows.sh with the same password, in RELEASE_WINDOWS_BUILD_DIR, default
# build-release-windows), its DLLs and the overlay's font beside the same data.rar, demo.ini
# and music, and OUT_DIR.zip of it, which a viewer unpacks and double-clicks.
# With --web the folder is a page for a browser instead: index.html, demo.js and demo.wasm
# (built by scripts/build-web.sh with the same password, in RELEASE_WEB_BUILD_DIR, default
# build-release-web) beside the same data.rar, demo.ini and music, and show-files.txt naming
# the show's files the page fetches; any static web server serves the folder.
# The build goes to RELEASE_BUILD_DIR (default: build-release in the repository), so a second
# release only rebuilds what changed. The password is never printed.
set -euo pipefail

usage() {
  echo "usage: scripts/release.sh SHOW_DIR OUT_DIR [--password-file FILE] [--windows | --web]" >&2
  exit 2
}
fail() {
  echo "release: $*" >&2
  exit 1
}

[ $# -ge 2 ] || usage
show=$1
out=$2
shift 2
password_file=""
windows=0
web=0
while [ $# -gt 0 ]; do
  case $1 in
    --password-file) [ $# -ge 2 ] || usage; password_file=$2; shift 2 ;;
    --windows) windows=1; shift ;;
    --web) web=1; shift ;;
    *) usage ;;
  esac
done

[ $windows -eq 1 ] && [ $web -eq 1 ] && usage
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${RELEASE_BUILD_DIR:-$repo/build-release}
[ -f "$show/data/script.lua" ] || fail "$show has no data/script.lua"
show=$(cd "$show" && pwd)
if [ -e "$out" ] && [ -n "$(ls -A "$out" 2>/dev/null)" ]; then
  fail "$out exists and is not empty"
fi

# The password: read once into a private file that only the build and the packer read.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
umask 077
if [ -n "$password_file" ]; then
  [ -r "$password_file" ] || fail "cannot read the password file $password_file"
  IFS= read -r password <"$password_file" || true
  password=${password%$'\r'}
  [ -n "$password" ] || fail "the password file $password_file is empty"
else
  password=$(sed -n 's/^set(DEMO_ARCHIVE_DEFAULT_PASSWORD "\(.*\)" CACHE.*/\1/p' "$repo/CMakeLists.txt")
  echo "release: no --password-file; using the build's default password" >&2
fi
printf '%s\n' "$password" >"$scratch/password"
umask 022

echo "release: building the player (Release) in $build" >&2
# The build reads the password from the private file: it stands on no command line and in no
# build file but the one generated header that holds it masked. An old build folder's cache
# entry of the password (from an earlier way of passing it) is dropped.
cmake -S "$repo" -B "$build" -UDEMO_ARCHIVE_DEFAULT_PASSWORD -DDEMO_ARCHIVE_PASSWORD_FILE="$scratch/password" \
  -DCMAKE_BUILD_TYPE=Release -DDEMO_BENCH=OFF >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log" >&2; fail "configuring failed"; }
unset password
cmake --build "$build" --target demo demo-rar demo-check -j"${RELEASE_JOBS:-6}" >"$scratch/build.log" 2>&1 ||
  { tail -40 "$scratch/build.log" >&2; fail "building failed"; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ $windows -eq 1 ]; then
  windows_build=${RELEASE_WINDOWS_BUILD_DIR:-$repo/build-release-windows}
  echo "release: building the Windows player in $windows_build" >&2
  DEMO_WINDOWS_CMAKE_ARGS="-UDEMO_ARCHIVE_DEFAULT_PASSWORD -DDEMO_ARCHIVE_PASSWORD_FILE=$scratch/password" \
    "$repo/scripts/build-windows.sh" "$windows_build" >"$scratch/windows.log" 2>&1 ||
    { tail -40 "$scratch/windows.log" >&2; fail "building the Windows player failed"; }
  cp -r "$windows_build/dist/." "$out/"
  rm -f "$out/demo-check.exe" "$out/demo-rar.exe"  # the viewer needs the player alone
elif [ $web -eq 1 ]; then
  web_build=${RELEASE_WEB_BUILD_DIR:-$repo/build-release-web}
  echo "release: building the browser's player in $web_build" >&2
  DEMO_WEB_CMAKE_ARGS="-UDEMO_ARCHIVE_DEFAULT_PASSWORD -DDEMO_ARCHIVE_PASSWORD_FILE=$scratch/password" \
    "$repo/scripts/build-web.sh" "$web_build" >"$scratch/web.log" 2>&1 ||
    { tail -40 "$scratch/web.log" >&2; fail "building the browser's player failed"; }
  cp "$web_build/dist/." -r "$out/"
else
  cp "$build/bin/demo" "$out/demo"
  strip "$out/demo"
  # Every library the player needs beyond the base of a desktop travels with it in lib/.
  "$repo/scripts/bundle-libs.sh" "$out/lib" "$out/demo" >"$scratch/libs.txt" ||
    fail "the player needs libraries that cannot be bundled"
  echo "release: $(wc -l <"$scratch/libs.txt") libraries bundled in $out/lib" >&2
fi

setting() {  # the value of a demo.ini line of the show, 0 when it has none
  local v=""
  [ -f "$show/demo.ini" ] && v=$(sed -n "s/^$1 \([0-9]*\).*/\1/p" "$show/demo.ini" | head -1)
  echo "${v:-0}"
}
printf 'packed 1\nsetup %s\nzb24bit %s\n' "$(setting setup)" "$(setting zb24bit)" >"$out/demo.ini"

# The music files and the order the script loads its data files in, found by running the
# script the way the player loads it (unpacked).
mkdir -p "$scratch/show"
cp -a "$show/data" "$scratch/show/data"
(cd "$scratch/show" && "$build/bin/demo-check" --music-files --load-order >"$scratch/check.txt" 2>"$scratch/check.log") ||
  { cat "$scratch/check.log" >&2; fail "the show's script does not run (demo-check)"; }
while IFS= read -r line; do
  name=${line#music file: }
  [ "$name" != "$line" ] || continue
  case "$name" in /* | *..*) fail "music file $name lies outside the show folder" ;; esac
  [ -f "$show/$name" ] || fail "the script opens music file $name, which $show does not have"
  mkdir -p "$out/$(dirname "$name")"
  cp "$show/$name" "$out/$name"
  # The player opens music from the file system, never from the archive: it is shipped once.
  case "$name" in data/*) rm -f "$scratch/show/$name" ;; esac
done <"$scratch/check.txt"

# Members in the order the script loads them, so that the player reads the archive front to back.
echo "release: packing $show/data (without the music) into $out/data.rar" >&2
sed -n 's/^data file: //p' "$scratch/check.txt" >"$scratch/order.txt"
"$build/bin/demo-rar" a -m5 -s -mm --password-file "$scratch/password" --order "$scratch/order.txt" \
  "$out/data.rar" "$scratch/show/data"

if [ $web -eq 1 ]; then
  # What the page fetches: the list is the release's own, so names stay plain (the page
  # takes relative names without "..", whatever else a list holds).
  (cd "$out" && find . -type f ! -name index.html ! -name demo.js ! -name demo.wasm ! -name show-files.txt |
    sed 's|^\./||' | sort >show-files.txt)
  echo "release: $out is ready: serve it, e.g. (cd $out && python3 -m http.server)" >&2
elif [ $windows -eq 1 ]; then
  rm -f "$out.zip"
  (cd "$(dirname "$out")" && zip -qr "$out.zip" "$(basename "$out")")
  echo "release: $out and $out.zip are ready" >&2
else
  tar -czf "$out.tar.gz" -C "$(dirname "$out")" "$(basename "$out")"
  echo "release: $out and $out.tar.gz are ready" >&2
fi
