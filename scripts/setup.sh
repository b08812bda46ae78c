#!/usr/bin/env bash
# Installs what the build needs (Debian packages), builds, then runs the demo
# or the tests.   usage: scripts/setup.sh run | test | build
# Q9_BUILD_DIR (default build/) and Q9_JOBS (default: all cores) adjust it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${Q9_BUILD_DIR:-$root/build}
action=${1:-build}
jobs=${Q9_JOBS:-$(nproc)}

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  zlib1g-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  libopenmpt-dev libsdl2-dev libfreetype-dev libpng-dev fonts-dejavu-core fonts-dejavu-extra
  console-data libxmp-dev xmp openmpt123 sox tmux libvterm-dev
)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

build_all() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" -j "$jobs"
}

case "$action" in
  build) install_packages; build_all ;;
  # The demo reads its archive from the current directory: the build's top.
  run)   install_packages; build_all; cd "$build" && exec bin/quil9inv ;;
  test)  install_packages; build_all; ctest --test-dir "$build" --output-on-failure -j "$jobs" ;;
  *) echo "usage: $0 run | test | build" >&2; exit 2 ;;
esac
