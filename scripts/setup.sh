#!/usr/bin/env bash
# Installs the Debian packages a task needs, builds, then runs the demo or the
# tests, or makes the Windows zip.   usage: scripts/setup.sh run | test | build | windows
# run and build need only the build-and-run packages; test adds the test
# packages. Package and build output go to a log; the screen gets one line.
# Q9_BUILD_DIR (default build/) and Q9_JOBS (default: all cores) adjust it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${Q9_BUILD_DIR:-$root/build}
action=${1:-build}
jobs=${Q9_JOBS:-$(nproc)}
log=$build/setup.log

# Building and running: compilers, the libraries, and the fonts the content
# is rasterised from.
run_packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libopenmpt-dev libsdl2-dev libfreetype-dev libpng-dev
  fonts-dejavu-core fonts-dejavu-extra console-data
)
# The tests, benchmarks and fuzzing on top: test frameworks, clang with its
# fuzzer runtime, independent module readers and players, a terminal to
# drive the program in.
test_packages=(
  clang libclang-rt-14-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  libxmp-dev xmp openmpt123 sox tmux libvterm-dev
)

# The Windows build on top: mingw-w64, zlib for it, googletest's source, the
# tools that unpack Debian's source packages, wine for the tests.
windows_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest dpkg-dev wine64)

progress() { printf '%s\n' "$*"; }

# The command's output goes to the log; on failure its end is shown.
logged() {
  if ! "$@" >>"$log" 2>&1; then
    echo "failed: $* (the end of $log follows)" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
}

install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  progress "Installing ${#missing[@]} Debian packages (log: $log)..."
  logged "${sudo[@]}" apt-get update
  logged "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

# Configures only when there is no build yet, or when the tests are wanted
# and the build was configured without them.
configure() {
  local want=$1 cache=$build/CMakeCache.txt
  if [ -f "$cache" ]; then
    [ "$want" = OFF ] && return 0
    grep -q '^Q9_TESTS:BOOL=ON' "$cache" && grep -q '^Q9_BENCH:BOOL=ON' "$cache" && return 0
  fi
  logged cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ9_TESTS="$want" -DQ9_BENCH="$want"
}

build_all() {
  configure "$1"
  progress "Building quil9inv (log: $log)..."
  logged cmake --build "$build" -j "$jobs"
}

# No sound card and no sound server: the show plays silently, in real time.
no_sound_device() {
  local run=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}
  [ -z "${SDL_AUDIODRIVER:-}${QUIL9_AUDIO:-}${PULSE_SERVER:-}" ] && [ ! -e /dev/snd ] &&
    [ ! -S "$run/pulse/native" ] && [ ! -S "$run/pipewire-0" ]
}

# The zip for Windows in build-windows/ (Q9_WINDOWS_BUILD_DIR), from the
# native build's archive; with Q9_WINDOWS_TESTS=ON the unit tests too.
build_windows() {
  local win=${Q9_WINDOWS_BUILD_DIR:-$root/build-windows} prefixes
  if [ ! -f "$build/quil9inv" ]; then
    configure OFF
    progress "Writing the content archive (log: $log)..."
    logged cmake --build "$build" -j "$jobs" --target content
  fi
  progress "Building libopenmpt and libpng for Windows, or taking them from the cache (log: $log)..."
  prefixes=$(Q9_JOBS=$jobs bash "$root/packaging/windows/libraries.sh" 2>>"$log" | paste -sd';') ||
    { echo "failed: packaging/windows/libraries.sh (the end of $log follows)" >&2; tail -n 30 "$log" >&2; exit 1; }
  logged cmake -S "$root" -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" -DQ9_MINGW_PREFIXES="$prefixes" \
    -DQ9_NATIVE_ARCHIVE="$build/quil9inv" -DQ9_TESTS="${Q9_WINDOWS_TESTS:-OFF}" -DQ9_BENCH=OFF
  progress "Building quil9inv for Windows (log: $log)..."
  logged cmake --build "$win" -j "$jobs" --target all zip
  progress "The zip for Windows: $(ls "$win"/quil9inv-*-windows.zip)"
}

case "$action" in
  build | run | test | windows) mkdir -p "$build"; : >"$log" ;;
  *) echo "usage: $0 run | test | build | windows" >&2; exit 2 ;;
esac

case "$action" in
  build)
    install_packages "${run_packages[@]}"; build_all OFF ;;
  run)
    install_packages "${run_packages[@]}"; build_all OFF
    silent=
    if no_sound_device; then
      progress "No sound device found: playing silently (QUIL9_AUDIO=silent)."
      silent="QUIL9_AUDIO=silent "
    fi
    # The command as the user can type it again, from where they stand; the
    # program finds the build tree's archive from anywhere.
    program=$(realpath --relative-base=. "$build/bin/quil9inv")
    case "$program" in /*) ;; *) program=./$program ;; esac
    progress "Running: $silent$program"
    exec env ${silent:+"${silent% }"} "$program" ;;
  test)
    install_packages "${run_packages[@]}" "${test_packages[@]}"; build_all ON
    ctest --test-dir "$build" --output-on-failure -j "$jobs" ;;
  windows)
    install_packages "${run_packages[@]}" "${windows_packages[@]}"; build_windows ;;
esac
