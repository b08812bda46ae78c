#!/usr/bin/env bash
# Fails on an include in src/ that goes against the layer order: a module may
# include its own folder and the folders below it, never one above it or one
# of its own rank. The content generators stay below the parts, so that a
# scene or a script never rebuilds the archive. Usage: check-layers.sh [ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# Lowest first; folders sharing an entry share a rank and see neither.
order=(audio platform archive raster display scene3d text parts "scenes scripts" shell)
declare -A rank
for i in "${!order[@]}"; do
  for folder in ${order[$i]}; do rank[$folder]=$i; done
done
content_ceiling=${rank[text]}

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

while IFS= read -r -d '' file; do
  own=${file#"$root"/src/}
  own=${own%%/*}
  if [ -z "${rank[$own]+set}" ]; then
    echo "$file: src/$own/ is not in the layer order of this script" >&2
    failures=$((failures + 1))
    continue
  fi
  check "$file" "${rank[$own]}" "$own"
done < <(find "$root/src" -name '*.h' -print0 -o -name '*.cpp' -print0)

while IFS= read -r -d '' file; do
  check "$file" $((content_ceiling + 1)) ""
done < <(find "$root/content" -name '*.h' -print0 -o -name '*.cpp' -print0)

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) against the layer order (docs/ARCHITECTURE.md)" >&2
  exit 1
fi
