#!/bin/bash
# The libraries Debian does not package for mingw, cross-compiled from
# Debian's own source packages and cached by version outside the clone:
# libopenmpt (a DLL, shipped beside the program) and libpng (static, for the
# tools). Prints the cache folder of each, one a line, in that order; each
# holds bin/, include/, lib/ and lib/pkgconfig/.
#   packaging/windows/libraries.sh [cache-root]
set -euo pipefail

Root=${1:-${Q9_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quil9inv}}
Host=x86_64-w64-mingw32
Sources=/etc/apt/sources.list.d/quil9inv-deb-src.list
Jobs=${Q9_JOBS:-$(nproc)}
Sudo=()
[ "$(id -u)" -eq 0 ] || Sudo=(sudo)

# The deb-src line names the mirror and suite that apt already takes the
# libraries from; only that list is refreshed.
AddSourceLine() {
  local Origin Mirror Suite Key
  Origin=$(apt-cache policy libopenmpt0 | awk '/^ +[0-9]+ http/ && /\/main / {print $2, $3; exit}')
  Mirror=${Origin% *}
  Suite=${Origin#* }
  Suite=${Suite%%/*}
  [ -n "$Mirror" ] && [ -n "$Suite" ] || { echo "libraries.sh: apt knows no mirror for libopenmpt" >&2; exit 1; }
  # The same key as apt's own entry for that mirror: apt refuses two entries
  # of one source that disagree on it.
  Key=$(awk -v RS= -v Uri="$Mirror" 'index($0, "URIs: " Uri) && match($0, /Signed-By: *[^ \n]+/) {
      print substr($0, RSTART + 10, RLENGTH - 10); exit }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  Key=${Key# }
  echo "deb-src ${Key:+[signed-by=$Key] }$Mirror $Suite main" | "${Sudo[@]}" tee "$Sources" >/dev/null
  # A line apt cannot read would break apt for the whole machine: gone again.
  "${Sudo[@]}" apt-get update -o Dir::Etc::sourcelist="$Sources" -o Dir::Etc::sourceparts=- \
    -o APT::Get::List-Cleanup=0 >&2 && apt-cache policy >/dev/null || { "${Sudo[@]}" rm -f "$Sources"; exit 1; }
}

# Build Package Marker ConfigureArguments...: unpacks the source package,
# configures it for Windows, installs it into the cache; Marker is the file
# whose presence says the cache is complete.
Build() {
  local Package=$1 Marker=$2 Version Cache Work
  shift 2
  Version=$(apt-cache showsrc "$Package" | awk '/^Version:/ {print $2; exit}')
  Cache=$Root/$Package-$Version-$Host
  if [ ! -f "$Cache/$Marker" ]; then
    Work=$(mktemp -d)
    (
      trap 'rm -rf "$Work"' EXIT
      cd "$Work"
      apt-get source "$Package=$Version" >&2
      cd "$Work/$Package"-*/
      ./configure --host=$Host --prefix="$Work/out" "$@" >&2
      make -j"$Jobs" >&2
      make install >&2
      find "$Work/out/bin" -name '*.dll' -exec $Host-strip {} + 2>/dev/null || true
      mkdir -p "$Root"
      rm -rf "$Cache.tmp"
      cp -r "$Work/out" "$Cache.tmp"
      # pkg-config files name the prefix they were built for.
      grep -rl "$Work/out" "$Cache.tmp/lib/pkgconfig" | xargs -r sed -i "s|$Work/out|$Cache|g"
      mv "$Cache.tmp" "$Cache"
    )
  fi
  echo "$Cache"
}

apt-cache showsrc libopenmpt 2>/dev/null | grep -q '^Version:' || AddSourceLine

# libtool links the compiler's runtimes by name: their DLLs ship beside it.
Build libopenmpt bin/libopenmpt-0.dll --disable-static \
  --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
  --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
  --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sndfile \
  --without-flac --without-sdl2
Build libpng1.6 lib/libpng16.a --disable-shared --disable-tools
