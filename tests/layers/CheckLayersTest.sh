#!/usr/bin/env bash
# The layer check against small made-up trees that declare the layers with
# the project's own src/CMakeLists.txt: each case plants one include (a quoted
# name, or a whole line) and says whether the check must let it pass.
# Usage: CheckLayersTest.sh CHECK SRC_CMAKELISTS
set -euo pipefail
check=$1
graph=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# expect FILE INCLUDE pass|fail [LINE]: LINE, when given, is added to the
# tree's src/CMakeLists.txt.
expect() {
  local tree=$work/tree
  rm -rf "$tree"
  mkdir -p "$tree/src/platform" "$tree/content/tables" "$tree/content/common" "$(dirname "$tree/$1")"
  echo '#pragma once' >"$tree/src/platform/Clock.h"
  cp "$graph" "$tree/src/CMakeLists.txt"
  [ $# -lt 4 ] || echo "$4" >>"$tree/src/CMakeLists.txt"
  case $2 in
    '#'*) printf '#include <cstdint>\n%b\n' "$2" >"$tree/$1" ;;
    *) printf '#include <cstdint>\n#include "%s"\n' "$2" >"$tree/$1" ;;
  esac
  local got=pass
  bash "$check" "$tree" 2>/dev/null || got=fail
  if [ "$got" != "$3" ]; then
    echo "$1 including \"$2\": expected $3, got $got" >&2
    failures=$((failures + 1))
  fi
}

expect src/raster/EmuCore.cpp raster/EmuCore.h pass
expect src/parts/DemoParts.cpp display/AsciiDraw.h pass
expect src/scenes/IntroPart.cpp raster/EmuSurface.h pass
expect src/platform/win/Terminal.cpp platform/Terminal.h pass
expect src/text/EmuFonts.cpp scene3d/Vectors3.h fail
expect src/text/EmuFonts.cpp display/Consoles.h fail
expect src/scene3d/FluxScene.cpp display/AsciiDraw.h fail
expect src/scene3d/FluxScene.cpp '#include <filesystem>' fail
expect src/display/AsciiDraw.cpp '#include <fstream>' fail
expect content/tables/AsciiTables.cpp tools/capture/CaptureShow.h fail
expect content/tables/AsciiTables.cpp common/Psf.h pass
expect content/tables/AsciiTables.cpp widgets/Button.h fail
expect content/tables/AsciiTables.cpp audio/BassApi.h fail
expect tools/capture/CaptureMain.cpp '#include <filesystem>' fail
expect src/widgets/Button.cpp raster/EmuSurface.h pass 'q9_layer(widgets USES q9raster)'
expect src/widgets/Button.cpp display/Consoles.h fail 'q9_layer(widgets USES q9raster)'
expect src/display/Consoles.cpp widgets/Button.h pass 'q9_layer(widgets USES q9raster)
q9_layer(display USES q9widgets)'
expect src/raster/EmuCore.cpp archive/StreamEx.h pass
expect src/shell/Main.cpp audio/BassApi.h pass
expect content/tables/AsciiTables.cpp display/AsciiDraw.h pass
expect content/tables/AsciiTables.cpp tables/ColourModel.h pass
expect src/raster/EmuCore.cpp scene3d/Vectors2.h fail
expect src/platform/TermEncoder.h display/Consoles.h fail
expect src/scenes/IntroPart.cpp scripts/IntroScript.h fail
expect src/scripts/IntroScript.cpp scenes/IntroPart.h fail
expect src/text/EmuFonts.cpp EmuSurface.h fail
expect src/text/EmuFonts.cpp common/Psf.h fail
expect src/shell/Main.cpp audio/AudioMixer.h fail
expect src/widgets/Button.cpp platform/Clock.h fail
expect content/fonts/FontRecords.cpp parts/DemoParts.h fail
expect content/meshes/MeshRecords.cpp shell/Main.h fail
expect src/platform/Terminal.cpp '#include <termios.h>' pass
expect src/raster/EmuCore.cpp '#if Q9_SIMD_SSE2\n#include <emmintrin.h>\n#endif' pass
expect tools/kxdb/KxdbTool.cpp '#include <vector>' pass
expect src/archive/StreamEx.cpp '#include <sys/file.h>' fail
expect src/shell/Dynamic_Bass.cpp '#include <dlfcn.h>' fail
expect tools/soak/SoakMain.cpp '#include <unistd.h>' fail
expect content/music/MkMusic.cpp '#include <spawn.h>' fail
expect src/scene3d/Matrices4.cpp '#include <cpuid.h>' fail
expect src/raster/EmuCore.cpp '#include <emmintrin.h>' fail

[ "$failures" -eq 0 ]
