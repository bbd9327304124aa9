# Sourced by the scripts that build the player's libraries for another system from Debian 12's
# own source packages (scripts/build-windows.sh, scripts/build-web.sh). The sourcing script
# sets, before it calls anything here:
#   me       its name, for messages
#   cache    the folder kept between runs (src/ holds the unpacked sources)
#   log      the file the quiet steps write to
#   sources  ("NAME VERSION" ...), the pinned source packages
#   recipe   a number bumped when its build steps change
# and gets prefix, src and build below it, and stamp_text: the versions and the recipe, which
# $prefix/.complete holds once the libraries are built, so that the next run reuses them.

prefix=$cache/prefix
src=$cache/src
build=$cache/build
stamp_text=$(printf '%s\n' "${sources[@]}" "recipe $recipe")

need() { command -v "$1" >/dev/null || { echo "$me: $1 is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }; }

step() { echo "$me: $*" >&2; }
quiet() {  # runs a command with its output in the log, shown when it fails
  "$@" >>"$log" 2>&1 || { tail -40 "$log" >&2; echo "$me: failed: $*" >&2; exit 1; }
}

libs_ready() { [ -f "$prefix/.complete" ] && [ "$(cat "$prefix/.complete")" = "$stamp_text" ]; }
libs_done() { printf '%s' "$stamp_text" >"$prefix/.complete"; }

fetch() {  # fetch NAME VERSION: unpacked into $src/NAME
  local name=$1 version=$2 upstream
  [ -d "$src/$name" ] && return
  mkdir -p "$src/dl-$name"
  (cd "$src/dl-$name" && apt-get source -q --download-only --only-source "$name=$version" >>"$log" 2>&1) || true
  local dsc
  dsc=$(ls "$src/dl-$name"/*.dsc 2>/dev/null | head -1)
  [ -n "$dsc" ] || { echo "$me: apt-get source $name=$version failed (is there a deb-src entry?)" >&2; exit 1; }
  if ! (cd "$src/dl-$name" && dpkg-source --no-check -x "$(basename "$dsc")" unpacked >>"$log" 2>&1); then
    # A mirror without the Debian packaging part still has the upstream tarball the .dsc names,
    # checked against the .dsc's own sums.
    upstream=$(sed -n 's/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\.orig\.tar\.[a-z0-9]*\)$/\1 \2/p' "$dsc" | head -1)
    [ -n "$upstream" ] || { echo "$me: cannot unpack $name" >&2; exit 1; }
    (cd "$src/dl-$name" && echo "$upstream" | sed 's/ /  /' | sha256sum -c - >>"$log" 2>&1) ||
      { echo "$me: $name: the upstream tarball does not match its .dsc" >&2; exit 1; }
    mkdir -p "$src/dl-$name/unpacked"
    tar -xf "$src/dl-$name/${upstream#* }" -C "$src/dl-$name/unpacked" --strip-components=1
  fi
  mv "$src/dl-$name/unpacked" "$src/$name"
  rm -rf "$src/dl-$name"
}

ensure_deb_src() {
  if apt-get source --help >/dev/null 2>&1 && apt-cache showsrc zlib 2>/dev/null | grep -q '^Package:'; then return; fi
  [ "$(id -u)" -eq 0 ] || { echo "$me: add a deb-src entry for your mirror, or run as root" >&2; exit 1; }
  local uri
  uri=$(sed -n 's/^URIs: *\(http[^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
  uri=${uri:-http://deb.debian.org/debian}
  step "adding a deb-src entry for $uri"
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" >/etc/apt/sources.list.d/demo-deb-src.sources
  quiet apt-get update -q
}

# Starts a build of the libraries over: an empty prefix, every source unpacked, the log new.
begin_libs() {
  mkdir -p "$src" "$build"
  rm -rf "$prefix"
  mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$prefix/bin"
  : >"$log"
  ensure_deb_src
  local entry
  for entry in "${sources[@]}"; do fetch "${entry%% *}" "${entry#* }"; done
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
}

# static_lib NAME LIB VERSION CC [CFLAGS...] -- FILES...: the files compiled with CC (and the
# flags) into $prefix/lib/libLIB.a, with a pkg-config file NAME.pc, for the sources whose own
# build files do not serve the other system. $AR is the archiver.
static_lib() {
  local name=$1 lib=$2 version=$3 cc=$4 f objs=() flags=()
  shift 4
  while [ $# -gt 0 ] && [ "$1" != -- ]; do flags+=("$1"); shift; done
  shift
  step "building $name"
  rm -rf "$build/$name"
  mkdir -p "$build/$name"
  for f in "$@"; do
    quiet $cc "${flags[@]}" -c "$f" -o "$build/$name/$(basename "$f" .c).o"
    objs+=("$build/$name/$(basename "$f" .c).o")
  done
  rm -f "$prefix/lib/lib$lib.a"
  quiet "$AR" rcs "$prefix/lib/lib$lib.a" "${objs[@]}"
  printf 'prefix=%s\nName: %s\nDescription: %s\nVersion: %s\nLibs: -L${prefix}/lib -l%s\nCflags: -I${prefix}/include\n' \
    "$prefix" "$name" "$name" "$version" "$lib" >"$prefix/lib/pkgconfig/$name.pc"
}
