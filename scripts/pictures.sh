#!/usr/bin/env bash
# The README's two pictures, made by the program itself from a build:
# docs/title.png (the title over the wreath of rings) and docs/phoenix.png.
# usage: scripts/pictures.sh [BUILD_DIR]   (default build/)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Effects that build up over frames need the frames before the picture: each
# picture is the last of the frames from its scene's start (orders 0 and 22)
# to its tick, as the show draws them.
picture() {
  local name=$1 from=$2 to=$3
  "$build/bin/capture" --archive "$build/quil9inv" --frames "$work/$name" --from "$from" --to "$to"
  cp "$work/$name/$(printf 'frame_%06d.png' $((to - from)))" "$root/docs/$name.png"
  echo "docs/$name.png: tick $to"
}

picture title 0 700
picture phoenix 5632 7000
