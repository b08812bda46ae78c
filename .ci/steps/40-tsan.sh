# The audio tests once more under ThreadSanitizer: the library's audio thread
# against the main thread.
set -euo pipefail
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQ9_SANITIZE=thread -DQ9_BENCH=OFF -DQ9_WERROR=ON
cmake --build build-tsan -j "$(nproc)" --target test_audio
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -L audio
