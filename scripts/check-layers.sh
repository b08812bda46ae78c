#!/usr/bin/env bash
# Fails on an include in src/ that goes against the layer order: a module may
# include its own folder and the folders below it, never one above it or one
# of its own rank. The content generators stay below the parts, so that a
# scene or a script never rebuilds the archive. Only platform/ includes the
# operating system's headers, and SIMD headers sit behind the one switch.
# Usage: check-layers.sh [ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# Lowest first; folders sharing an entry share a rank and see neither.
order=(audio platform archive raster display scene3d text parts "scenes scripts" shell)
declare -A rank
for i in "${!order[@]}"; do
  for folder in ${order[$i]}; do rank[$folder]=$i; done
done
content_ceiling=${rank[text]}

# The operating system's own headers (POSIX, Linux, the CPU's identification).
os_headers='^(unistd|fcntl|dlfcn|termios|poll|signal|pthread|spawn|pwd|dirent|cpuid|sys/.*|linux/.*)\.h$|^csignal$'
simd_headers='^[a-z]*intrin\.h$'
simd_switch='#if Q9_SIMD_SSE2'

# The C++ files under a folder of ROOT, none when it is missing.
sources() {
  [ -d "$root/$1" ] || return 0
  find "$root/$1" -name '*.h' -print0 -o -name '*.cpp' -print0
}

failures=0
fail() {
  echo "$1: includes \"$2\": $3" >&2
  failures=$((failures + 1))
}

# check FILE OWN_RANK OWN_FOLDER: every quoted include of FILE names a layer
# below OWN_RANK, or OWN_FOLDER itself.
check() {
  local file=$1 own_rank=$2 own=$3 target folder
  while IFS= read -r target; do
    folder=${target%%/*}
    if [ "$folder" = "$target" ]; then
      [ -z "$own" ] && continue  # a generator's own header
      fail "$file" "$target" "name the layer (\"$own/...\")"
    elif [ "$folder" = "$own" ]; then
      continue
    elif [ -z "${rank[$folder]+set}" ]; then
      [ -z "$own" ] && continue  # the content generators' own folders
      fail "$file" "$target" "$folder/ is no layer"
    elif [ "$folder" = audio ] && [ "$target" != audio/BassApi.h ]; then
      fail "$file" "$target" "only audio/BassApi.h is the audio library's interface"
    elif [ "${rank[$folder]}" -ge "$own_rank" ]; then
      fail "$file" "$target" "$folder/ does not lie below ${own:-the content generators}"
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
}

# check_system FILE: no operating-system header, and a SIMD header only
# right under the switch.
check_system() {
  local file=$1 previous="" line header
  while IFS= read -r line; do
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]*)\> ]]; then
      header=${BASH_REMATCH[1]}
      if [[ $header =~ $os_headers ]]; then
        fail "$file" "<$header>" "only platform/ speaks to the operating system"
      elif [[ $header =~ $simd_headers ]] && [ "$previous" != "$simd_switch" ]; then
        fail "$file" "<$header>" "SIMD headers go right under \"$simd_switch\" (platform/CpuFeatures.h)"
      fi
    fi
    previous=$line
  done <"$file"
}

while IFS= read -r -d '' file; do
  own=${file#"$root"/src/}
  own=${own%%/*}
  if [ -z "${rank[$own]+set}" ]; then
    echo "$file: src/$own/ is not in the layer order of this script" >&2
    failures=$((failures + 1))
    continue
  fi
  check "$file" "${rank[$own]}" "$own"
  [ "$own" = platform ] || check_system "$file"
done < <(sources src)

while IFS= read -r -d '' file; do
  check "$file" $((content_ceiling + 1)) ""
  check_system "$file"
done < <(sources content)

while IFS= read -r -d '' file; do
  check_system "$file"
done < <(sources tools)

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) against the layers (docs/ARCHITECTURE.md)" >&2
  exit 1
fi
