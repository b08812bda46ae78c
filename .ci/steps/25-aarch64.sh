# The show's core, the content build and the unit tests cross-built for
# aarch64 (no audio library, no benchmarks) and run under qemu-user; the
# archive written there by the emulated mkcontent must equal the x86-64 one.
set -euo pipefail
jobs=$(nproc)
native=build
cross=build-aarch64

dpkg --add-architecture arm64
apt-get update
apt-get install -y --no-install-recommends g++-aarch64-linux-gnu qemu-user \
  libc6:arm64 libstdc++6:arm64 zlib1g-dev:arm64 libfreetype-dev:arm64 libpng-dev:arm64 \
  libgtest-dev:arm64 libgmock-dev:arm64 libvterm-dev:arm64

[ -f "$native/quil9inv" ] || { cmake -S . -B "$native" -G Ninja && cmake --build "$native" -j "$jobs" --target content; }

cmake -S . -B "$cross" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DQ9_AUDIO=OFF -DQ9_BENCH=OFF
cmake --build "$cross" -j "$jobs" --target content unit_tests
cmp "$cross/quil9inv" "$native/quil9inv"
echo "the aarch64 archive is byte-identical to the x86-64 one"
# The include check reads the sources, not programs: the first step runs it.
ctest --test-dir "$cross" --output-on-failure -j "$jobs" -L unit -E '^Layers[.]'
