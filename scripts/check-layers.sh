#!/usr/bin/env bash
# Fails on an include in src/ that the libraries' declared uses do not allow:
# a module may include its own folder and the layers its library links,
# directly or through them, as the q9_layer(... USES ...) lines of
# src/CMakeLists.txt state them. The content generators may include their own
# folders and what the parts library uses, so that a scene or a script never
# rebuilds the archive. Only platform/ includes the operating system's headers
# (files among them), and SIMD headers sit behind the one switch.
# Usage: check-layers.sh [ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
graph=$root/src/CMakeLists.txt
[ -f "$graph" ] || {
  echo "$graph: missing; it declares the layers" >&2
  exit 1
}

# uses[layer]: the folders its library links directly; q9audioapi is the
# audio library's interface, audio/BassApi.h.
declare -A uses
while read -r layer words; do
  uses[$layer]+=""
  for word in $words; do
    case $word in
      q9audioapi) uses[$layer]+=" audio" ;;
      q9*) uses[$layer]+=" ${word#q9}" ;;
    esac
  done
done < <(sed -n 's/^[[:space:]]*q9_layer(\([^)]*\)).*/\1/p' "$graph")

# reach[layer]: every folder it may include, its own uses and theirs.
declare -A reach
reach_of() {
  local layer=$1 found=" " pending next
  pending=${uses[$layer]}
  while [ -n "${pending// /}" ]; do
    read -r next pending <<<"$pending"
    [[ $found == *" $next "* ]] && continue
    found+="$next "
    pending+=" ${uses[$next]:-}"
  done
  reach[$layer]=$found
}
for layer in "${!uses[@]}"; do reach_of "$layer"; done

content_reach=${reach[parts]:?"src/CMakeLists.txt declares no parts layer"}
content_folders=" "
for dir in "$root"/content/*/; do
  [ -d "$dir" ] && content_folders+="$(basename "$dir") "
done

# The operating system's own headers (POSIX, Linux, the CPU's
# identification) and those that reach its files.
os_headers='^(unistd|fcntl|dlfcn|termios|poll|signal|pthread|spawn|pwd|dirent|ftw|glob|cpuid|sys/.*|linux/.*)\.h$|^(csignal|filesystem|fstream)$'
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

# check FILE OWN REACH: every quoted include of FILE names OWN's folder or one
# of REACH (" a b ... "); OWN is empty for a content generator, whose own
# headers need no folder and whose sibling folders are CONTENT_FOLDERS.
check() {
  local file=$1 own=$2 allowed=$3 target folder
  while IFS= read -r target; do
    folder=${target%%/*}
    if [ "$folder" = "$target" ]; then
      [ -z "$own" ] && continue
      fail "$file" "$target" "name the layer (\"$own/...\")"
    elif [ "$folder" = "$own" ] || { [ -z "$own" ] && [[ $content_folders == *" $folder "* ]]; }; then
      continue
    elif [[ $allowed != *" $folder "* ]]; then
      if [ -n "${uses[$folder]+set}" ] || [ "$folder" = audio ]; then
        fail "$file" "$target" "${own:-content}/ does not use $folder/ (src/CMakeLists.txt)"
      else
        fail "$file" "$target" "$folder/ is no layer ${own:+of src/CMakeLists.txt}${own:-nor a folder of content/}"
      fi
    elif [ "$folder" = audio ] && [ "$target" != audio/BassApi.h ]; then
      fail "$file" "$target" "only audio/BassApi.h is the audio library's interface"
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
  if [ -z "${uses[$own]+set}" ]; then
    echo "$file: src/$own/ is no layer of src/CMakeLists.txt (q9_layer)" >&2
    failures=$((failures + 1))
    continue
  fi
  check "$file" "$own" "${reach[$own]}"
  [ "$own" = platform ] || check_system "$file"
done < <(sources src)

while IFS= read -r -d '' file; do
  check "$file" "" "$content_reach"
  check_system "$file"
done < <(sources content)

while IFS= read -r -d '' file; do
  check_system "$file"
done < <(sources tools)

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) against the layers (docs/ARCHITECTURE.md)" >&2
  exit 1
fi
