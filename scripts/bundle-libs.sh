#!/usr/bin/env bash
# Makes programs run on Linux systems that have only the base of a desktop:
#   scripts/bundle-libs.sh LIBDIR PROGRAM...
# - copies into LIBDIR every shared library the programs need, directly or through another
#   copied library, that is not in the base set (scripts/linux-base-libs.txt), as the build
#   machine resolves it;
# - gives each program a RUNPATH of $ORIGIN/<LIBDIR relative to the program> and each copied
#   library one of $ORIGIN, so the copies are found wherever the folder is put;
# - checks the result: every library that a program or a copy needs is either in the base set
#   or in LIBDIR; anything else fails, naming what needs it.
# Writes the names of the copied libraries, one a line, on standard output.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: scripts/bundle-libs.sh LIBDIR PROGRAM..." >&2; exit 2; }
libdir=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t base < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' "$here/linux-base-libs.txt" | grep -v '^$')
for tool in readelf patchelf ldd; do
  command -v "$tool" >/dev/null || { echo "bundle-libs: $tool is missing" >&2; exit 1; }
done

in_base() {
  local p
  for p in "${base[@]}"; do
    # shellcheck disable=SC2053
    [[ $1 == $p ]] && return 0
  done
  return 1
}
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*Shared library: \[\(.*\)\]/\1/p'; }

mkdir -p "$libdir"
libdir=$(cd "$libdir" && pwd)
queue=("$@")
failed=0
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  resolved=$(ldd "$file" 2>/dev/null || true)
  while IFS= read -r name; do
    in_base "$name" && continue
    [ -e "$libdir/$name" ] && continue
    path=$(awk -v n="$name" '$1 == n && $2 == "=>" && $3 ~ /^\// { print $3 }' <<<"$resolved" | head -1)
    if [ -z "$path" ]; then
      echo "bundle-libs: $(basename "$file") needs $name, which this machine does not have" >&2
      failed=1
      continue
    fi
    cp -L "$path" "$libdir/$name"
    chmod 644 "$libdir/$name"
    patchelf --set-rpath '$ORIGIN' "$libdir/$name"
    echo "$name"
    queue+=("$libdir/$name")
  done < <(needed "$file")
done

for program in "$@"; do
  rel=$(realpath --relative-to="$(dirname "$(realpath "$program")")" "$libdir")
  patchelf --set-rpath "\$ORIGIN/$rel" "$program"
done

# The check: nothing outside the base set that is not beside the programs.
for file in "$@" "$libdir"/*; do
  [ -f "$file" ] || continue
  while IFS= read -r name; do
    in_base "$name" || [ -e "$libdir/$name" ] || {
      echo "bundle-libs: $(basename "$file") needs $name, which is neither in the base set nor bundled" >&2
      failed=1
    }
  done < <(needed "$file")
done
exit $failed
