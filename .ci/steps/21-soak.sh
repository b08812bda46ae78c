# Two whole loops of the show, every frame at 50 frames per second, under
# AddressSanitizer and UndefinedBehaviorSanitizer (the build of the step
# before): no report, and resident memory after the second loop within 1 MB
# of the first.
set -euo pipefail
cmake --build build-asan -j "$(nproc)" --target soak content
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 build-asan/bin/soak --loops 2
