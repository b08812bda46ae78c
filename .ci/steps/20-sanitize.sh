# The unit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (the tests that drive the real binary in a terminal, and the real-time clock
# test, are left out).
set -euo pipefail
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQ9_SANITIZE=address,undefined -DQ9_BENCH=OFF -DQ9_WERROR=ON
cmake --build build-asan -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -LE 'terminal|realtime'
