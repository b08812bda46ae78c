# The portable build: with every SIMD path left out (-DQ9_SIMD=OFF) the show
# must draw the pinned frames bit for bit, from an archive its own content
# build writes byte for byte as the SIMD build's. Only what the digests need
# is built.
set -euo pipefail
jobs=$(nproc)
native=build
portable=build-nosimd

[ -f "$native/quil9inv" ] || { cmake -S . -B "$native" -G Ninja && cmake --build "$native" -j "$jobs" --target content; }

cmake -S . -B "$portable" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ9_SIMD=OFF -DQ9_AUDIO=OFF -DQ9_BENCH=OFF -DQ9_WERROR=ON
cmake --build "$portable" -j "$jobs" --target test_capture
cmp "$portable/quil9inv" "$native/quil9inv"
echo "the archive without SIMD is byte-identical to the one with it"
ctest --test-dir "$portable" --output-on-failure -j "$jobs" -R '^ShowDigests[.]'
