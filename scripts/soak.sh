#!/usr/bin/env bash
# Long-running checks of the player in a real window, not part of CI (ctest never runs them):
#   soak    the player in development mode on a copy of the example show for SOAK_SECONDS
#           (default 660); every 2 s the script is edited and the show restarted with it
#           (Space twice); the player's resident memory is sampled every 10 s. Fails when
#           the player dies or its memory still grows over the last third of the run.
#   resets  RESETS Alt+Enter presses (default 100) on a still show: full screen and back,
#           each one a device reset; after every switch the picture below the overlay must
#           equal the first one of its mode (the window's or the full screen's).
# Each runs on a private X server without a window manager (Xvfb).
# Usage: scripts/soak.sh [soak|resets|all]   (default all; BUILD_DIR, default build;
#        SOAK_SHOW, a show folder to soak instead of the example show)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
soak_seconds=${SOAK_SECONDS:-660}
resets=${RESETS:-100}
what=${1:-all}
demo=$PWD/$build/bin/demo
example=$PWD/$build/examples/show
soak_show=${SOAK_SHOW:-$example}
title="Talvor Application"
if [ ! -x "$demo" ] || [ ! -d "$example/data" ]; then
  echo "soak: build the player and the example show first (cmake --build $build)" >&2
  exit 2
fi

work=$(mktemp -d /tmp/demo-soak.XXXXXX)
xvfb_pid=
demo_pid=
cleanup() {
  if [ -n "$demo_pid" ]; then kill "$demo_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb() {
  Xvfb -displayfd 5 -screen 0 1024x768x24 -fbdir "$work" -nolisten tcp -noreset \
    5>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "soak: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$work/display")"
  xdotool mousemove 1023 767
}

# Starts the player in folder $1 and waits for its window (id in $window).
start_player() {
  (cd "$1" && SDL_AUDIODRIVER=dummy exec "$demo") >"$work/player.log" 2>&1 &
  demo_pid=$!
  window=
  for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "soak: no player window"; cat "$work/player.log"; exit 1; } >&2
}

stop_player() {
  kill "$demo_pid" 2>/dev/null || true
  wait "$demo_pid" 2>/dev/null || true
  demo_pid=
}

alive() { kill -0 "$demo_pid" 2>/dev/null; }
key() { xdotool windowfocus --sync "$window" key --clearmodifiers "$1"; }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$demo_pid/status"; }

# "X Y W H" of the window on the screen.
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# Digest of the screen's pixels in the box X Y W H (the frame buffer is an XWD image).
shot() {
  python3 - "$work/Xvfb_screen0" "$@" <<'EOF'
import hashlib, struct, sys
path, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
data = open(path, 'rb').read()
header = struct.unpack('>25I', data[:100])
size, bytes_per_line, colours = header[0], header[12], header[19]
start = size + colours * 12
digest = hashlib.sha1()
for row in range(y, y + h):
    at = start + row * bytes_per_line + x * 4
    digest.update(data[at:at + w * 4])
print(digest.hexdigest())
EOF
}

soak() {
  local show=$work/soak-show
  cp -r "$soak_show" "$show"
  cp "$show/data/script.lua" "$work/script.lua"
  start_player "$show"
  local t0 now elapsed next_sample=0 reloads=0
  t0=$(date +%s.%N)
  : >"$work/rss"
  while :; do
    now=$(date +%s.%N)
    elapsed=$(awk -v a="$now" -v b="$t0" 'BEGIN { printf "%d", a - b }')
    if [ "$elapsed" -ge "$next_sample" ]; then
      echo "$elapsed $(rss_kb)" >>"$work/rss"
      next_sample=$((next_sample + 10))
    fi
    [ "$elapsed" -ge "$soak_seconds" ] && break
    # The same script each time, with one line that changes: the watcher sees an edit.
    reloads=$((reloads + 1))
    { cat "$work/script.lua"; echo "-- reload $reloads"; } >"$show/data/script.lua"
    key space
    sleep 0.2
    key space
    alive || { echo "soak: the player died after $reloads reloads"; cat "$work/player.log"; return 1; } >&2
    sleep "$(awk -v a="$(date +%s.%N)" -v b="$now" 'BEGIN { d = 2 - (a - b); print (d > 0 ? d : 0) }')"
  done
  stop_player
  echo "soak: $soak_seconds s, $reloads reloads; resident memory (s, MB):"
  awk '{ printf "  %5d %7.1f\n", $1, $2 / 1024 }' "$work/rss"
  awk '
    { t[NR] = $1; r[NR] = $2 / 1024 }
    END {
      final = r[NR]; settled = t[NR]
      # Earliest sample from which every later one stays within 2 % of the last.
      for (i = NR; i >= 1 && r[i] <= final * 1.02 && r[i] >= final * 0.98; i--) settled = t[i]
      # Growth over the last third of the run.
      j = int(NR * 2 / 3) + 1
      printf "soak: RSS %.1f MB first, %.1f MB last, %.1f MB max; level from %d s; %+.1f MB over the last third\n",
             r[1], final, max(r), settled, final - r[j]
      exit (final - r[j] > final * 0.02) ? 1 : 0
    }
    function max(a,   m, k) { m = a[1]; for (k in a) if (a[k] > m) m = a[k]; return m }' "$work/rss"
}

resets() {
  local show=$work/reset-show
  cp -r "$example" "$show"
  # Nothing moves: the same picture every frame, only the overlay's text changes.
  cat >"$show/data/script.lua" <<'EOF'
setendtime(100000) setclearcolor(12, 6, 28, 255)
loadmusic("data/music.ogg")
loadtexture("backdrop.png") loadtexture("disc.png") loadtexture("grid.png")
createcapturetexture("panel", 256, 256)
bg = layer(0, "backdrop.png") start(0, bg) setimagescale(0, bg, 2.5, 1.875)
m = layer(4, "grid.png") start(0, m) setmuglutrackradius1(0, m, 0, 0) setmugluradius2(0, m, 0, 0)
b = layer(3, "panel", 0) start(0, b)
d = layer(0, "disc.png") start(0, d) setimagescale(0, d, 3, 3)
e = layer(3, "panel", 1) start(0, e)
s = layer(0, "panel", 2, 1, 0) start(0, s) setimagepos(0, s, 480, 360)
EOF
  start_player "$show"
  sleep 1.5
  local x y w h
  read -r x y w h <<<"$(geometry)"
  # Below the overlay's three lines.
  local box="$x $((y + 64)) $w $((h - 64))"
  local first
  # shellcheck disable=SC2086
  first=$(shot $box)
  local press compared=0 differ=0 mode picture full_box="0 64 1008 688" first_full=
  for press in $(seq "$resets"); do
    key alt+Return
    # Until the window has the size of its new mode, then a few frames more.
    for _ in $(seq 50); do
      read -r _ _ mode _ <<<"$(geometry)"
      if [ $((press % 2)) -eq 1 ]; then [ "$mode" = 1024 ] && break; else [ "$mode" = "$w" ] && break; fi
      sleep 0.1
    done
    alive || { echo "soak: the player died at reset $press"; cat "$work/player.log"; return 1; } >&2
    xdotool mousemove 1023 767
    sleep 0.5
    # Full screen (odd presses) against the first full screen, the window against the first
    # window; the pointer's corner is left out.
    if [ $((press % 2)) -eq 1 ]; then
      # shellcheck disable=SC2086
      picture=$(shot $full_box)
      [ -n "$first_full" ] || { first_full=$picture; continue; }
      [ "$picture" = "$first_full" ] && { compared=$((compared + 1)); continue; }
    else
      # shellcheck disable=SC2086
      picture=$(shot $box)
      [ "$picture" = "$first" ] && { compared=$((compared + 1)); continue; }
    fi
    compared=$((compared + 1))
    differ=$((differ + 1))
    echo "soak: the picture after reset $press differs from the first of its kind" >&2
  done
  local rss
  rss=$(rss_kb)
  stop_player
  echo "resets: $resets Alt+Enter resets; $compared pictures compared with the first of their mode (window or full screen), $differ differ; RSS at the end $((rss / 1024)) MB"
  [ "$differ" -eq 0 ]
}

start_xvfb
status=0
case "$what" in
  soak) soak || status=1 ;;
  resets) resets || status=1 ;;
  all) soak || status=1; resets || status=1 ;;
  *) echo "usage: scripts/soak.sh [soak|resets|all]" >&2; exit 2 ;;
esac
exit "$status"
