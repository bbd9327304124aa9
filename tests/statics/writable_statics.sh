#!/bin/bash
# Lists the writable static data (.data, .bss and their thread-local forms, function-local
# statics and their guard variables included) of every object file the build made for the
# show's libraries and programs (not tests, benchmarks or fuzz targets), and fails on each one
# the allowlist does not name. A show's state belongs in its Show; what remains at file or
# function scope is the platform seam, named with its reason in the allowlist.
#
# usage: writable_statics.sh BUILD_DIR ALLOWLIST [--list]
set -u
build=$1 allowlist=$(realpath "$2") list=${3:-}
[ -r "$allowlist" ] || { echo "writable_statics: cannot read $2" >&2; exit 2; }
cd "$build" || exit 2
# Object file, then "section symbol" for each data symbol of a writable section. Relocated
# read-only data (.data.rel.ro) and the exception tables' DW.ref words are not state.
scan() {
  local folders=()
  for f in anim app archive effects framework music platform resources scene script studio tools; do
    [ -d "$f" ] && folders+=("$f")
  done
  # The objects the current targets link (an earlier configuration's objects may still lie
  # in the build folder): each target's link line, for the targets the last configure made.
  local top
  top=$(pwd -P)
  sed -n "s|^$top/||p" CMakeFiles/TargetDirectories.txt |
    while read -r target; do
      case " ${folders[*]} " in *" ${target%%/*} "*) ;; *) continue ;; esac
      [ -r "$target/link.txt" ] || continue
      base=${target%/CMakeFiles/*}
      tr ' ' '\n' <"$target/link.txt" | grep -E '^CMakeFiles/.*\.o$' | sed "s|^|$base/|"
    done |
    LC_ALL=C sort -u | while read -r object; do
      objdump -t -C "$object" 2>/dev/null |
        awk -v object="$object" '
          $3 ~ /^\.(data|bss|tdata|tbss)/ || $4 ~ /^\.(data|bss|tdata|tbss)/ {
            # columns: value flags... section size name
            for (i = 2; i <= NF; ++i) if ($i ~ /^\.(data|bss|tdata|tbss)/) break
            section = $i
            if (section ~ /^\.data\.rel\.ro/) next
            name = ""
            for (j = i + 2; j <= NF; ++j) name = name (name == "" ? "" : " ") $j
            if (name == "" || name ~ /^\.(data|bss|tdata|tbss)/ || name ~ /DW\.ref\./) next
            sub(/^\.hidden /, "", name)
            print object "\t" name
          }'
    done
}
found=$(scan)
if [ -z "$found" ]; then
  echo "writable_statics: no object files found under $build" >&2
  exit 2
fi
if [ "$list" = "--list" ]; then
  printf '%s\n' "$found"
  exit 0
fi
# Allowlist lines: "FOLDER<TAB>SYMBOL<TAB>why" (FOLDER: the object's path from the build folder
# starts with it, "*" for any; SYMBOL: the whole demangled name, or a prefix ending in "*").
status=0
used=""
while IFS=$'\t' read -r object name; do
  allowed=0
  while IFS=$'\t' read -r folder symbol why; do
    case $folder in '' | '#'*) continue ;; esac
    [ -n "$why" ] || { echo "writable_statics: no reason given for $folder $symbol" >&2; status=1; }
    [ "$folder" = "*" ] || case $object in "$folder"/*) ;; *) continue ;; esac
    if [ "${symbol%\*}" != "$symbol" ]; then
      case $name in "${symbol%\*}"*) allowed=1 ;; esac
    elif [ "$name" = "$symbol" ]; then
      allowed=1
    fi
    if [ $allowed = 1 ]; then used+="$folder"$'\t'"$symbol"$'\n'; break; fi
  done < "$allowlist"
  if [ $allowed = 0 ]; then
    echo "writable static data outside the allowlist: $name (in $object)"
    status=1
  fi
done <<< "$found"
# Entries nothing matched: what they name is gone (or not built here); said, not failed.
while IFS=$'\t' read -r folder symbol why; do
  case $folder in '' | '#'*) continue ;; esac
  grep -qxF "$folder"$'\t'"$symbol" <<< "$used" || echo "note: the allowlist names $symbol in $folder, which this build does not have"
done < "$allowlist"
exit $status
