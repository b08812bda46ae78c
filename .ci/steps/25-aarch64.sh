# The show's core, the content build and the unit tests cross-built for
# aarch64 (no audio library, no benchmarks) and run under qemu-user, the
# pinned frame digests among them; the archive written there by the emulated
# mkcontent must equal the x86-64 one.
set -euo pipefail
jobs=$(nproc)
native=build
cross=build-aarch64

# What this step changes on the machine: it adds the arm64 architecture and
# installs the cross compiler, qemu-user and the arm64 libraries below. An
# arm64 library needs its amd64 twin at the same version, and apt would
# upgrade the twin to the newest; so each twin already installed is asked
# for at its installed version wherever the archive still has that version
# for arm64 (libc6 and zlib1g, say). The twins whose installed version the
# archive no longer has are upgraded: the log lists them ("upgrades").
dpkg --add-architecture arm64
apt-get update
wanted=(g++-aarch64-linux-gnu qemu-user libc6:arm64 libstdc++6:arm64 zlib1g-dev:arm64 libfreetype-dev:arm64
  libpng-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libvterm-dev:arm64)
plan() { apt-get install -s --no-install-recommends "${wanted[@]}"; }
# has_arm64 PACKAGE VERSION: the archive offers that version for arm64.
has_arm64() { apt-cache madison "$1:arm64" | awk -F' [|] ' -v V="$2" '$2 == V {f = 1} END {exit !f}'; }
while :; do
  planned=$(plan)
  pinned=0
  while read -r package version; do
    grep -q "^Inst $package:arm64 " <<<"$planned" || continue
    [[ " ${wanted[*]} " == *" $package:arm64="* ]] && continue
    has_arm64 "$package" "$version" || continue
    wanted=("${wanted[@]/#$package:arm64/$package:arm64=$version}")
    [[ " ${wanted[*]} " == *" $package:arm64=$version "* ]] || wanted+=("$package:arm64=$version")
    pinned=1
  done < <(sed -n 's/^Inst \([^ :]*\)\(:amd64\)\? \[\([^]]*\)\].*/\1 \3/p' <<<"$planned")
  [ "$pinned" = 1 ] || break
done
plan | sed -n 's/^Inst \([^ ]*\) \[\([^]]*\)\] (\([^ ]*\).*/upgrades \1 \2 -> \3/p'
apt-get install -y --no-install-recommends "${wanted[@]}"

[ -f "$native/quil9inv" ] || { cmake -S . -B "$native" -G Ninja && cmake --build "$native" -j "$jobs" --target content; }

cmake -S . -B "$cross" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DQ9_AUDIO=OFF -DQ9_BENCH=OFF
cmake --build "$cross" -j "$jobs" --target content unit_tests
cmp "$cross/quil9inv" "$native/quil9inv"
echo "the aarch64 archive is byte-identical to the x86-64 one"
# The include check reads the sources, not programs: the first step runs it.
ctest --test-dir "$cross" --output-on-failure -j "$jobs" -L unit -E '^Layers[.]'
