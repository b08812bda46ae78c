# Every libFuzzer harness in fuzz/ under ASan+UBSan for a bounded time each;
# a crash, leak, sanitizer report or hang fails the step.
set -euo pipefail
seconds=${Q9_FUZZ_SECONDS:-40}
out=build-fuzz
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQ9_FUZZ=ON -DQ9_TESTS=OFF -DQ9_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQ9_SANITIZE=address,undefined
targets=$(cmake --build "$out" --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p' | sort -u)
if [ -z "$targets" ]; then
  echo "no fuzz harnesses"
  exit 0
fi
# shellcheck disable=SC2086
cmake --build "$out" -j "$(nproc)" --target $targets
mkdir -p "$out/artifacts"
for target in $targets; do
  name=${target#fuzz_}
  corpus=()
  if [ -d "$out/corpus/$name" ]; then corpus=("$out/corpus/$name"); fi
  echo "--- $target for ${seconds}s ${corpus[*]:-(no corpus)}"
  "$out/bin/$target" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$target-" "${corpus[@]}" </dev/null
done
