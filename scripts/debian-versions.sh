# Sourced by the builds for other systems: the Debian 12 source packages they build their
# libraries from, at pinned versions. `pinned NAME...` sets the array `sources` to
# ("NAME VERSION" ...) in the order given, which is the order they are built in.
declare -A debian_version=(
  [zlib]="1:1.2.13.dfsg-1"
  [libpng1.6]="1.6.39-2+deb12u5"
  [libogg]="1.3.5-3"
  [libvorbis]="1.3.7-1"
  [flac]="1.4.2+ds-2"
  [opus]="1.3.1-3"
  [libsndfile]="1.2.0-1+deb12u1"
  [freetype]="2.12.1+dfsg-5+deb12u4"
  [libwebp]="1.2.4-0.2+deb12u1"
  [libdeflate]="1.14-1"
  [libstb]="0.0~git20220908.8b5f1f3+ds-1"
  [libsdl2]="2.26.5+dfsg-1"
  [libsdl2-image]="2.6.3+dfsg-1"
  [libepoxy]="1.5.10-1"
  [lua5.1]="5.1.5-9"
  [imgui]="1.86+ds-1"
)
pinned() {
  sources=()
  local name
  for name; do
    [ -n "${debian_version[$name]:-}" ] || { echo "pinned: no version for $name" >&2; exit 1; }
    sources+=("$name ${debian_version[$name]}")
  done
}
