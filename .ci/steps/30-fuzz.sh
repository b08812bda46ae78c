# Every libFuzzer harness in fuzz/ under ASan+UBSan for a bounded time each
# (nine harnesses at 25 s and their build stay within about six minutes on
# two cores); a crash, leak, sanitizer report or hang fails the step.
set -euo pipefail
seconds=${Q9_FUZZ_SECONDS:-25}
out=build-fuzz
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQ9_FUZZ=ON -DQ9_TESTS=OFF -DQ9_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQ9_SANITIZE=address,undefined -DQ9_WERROR=ON
targets=$(cmake --build "$out" --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p' | sort -u)
if [ -z "$targets" ]; then
  echo "no fuzz harnesses"
  exit 0
fi
# shellcheck disable=SC2086
cmake --build "$out" -j "$(nproc)" --target $targets
mkdir -p "$out/artifacts"
# libFuzzer cuts seeds to 1 MB unless told otherwise; whole tables and whole
# archives are larger.
default_max_len=$((1 << 20))
for target in $targets; do
  name=${target#fuzz_}
  args=()
  if [ -d "$out/corpus/$name" ]; then
    largest=$(find "$out/corpus/$name" -type f -printf '%s\n' | sort -n | tail -n 1)
    if [ "${largest:-0}" -gt "$default_max_len" ]; then args+=("-max_len=$largest"); fi
    args+=("$out/corpus/$name")
  fi
  echo "--- $target for ${seconds}s ${args[*]:-(no corpus)}"
  "$out/bin/$target" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$target-" "${args[@]}" </dev/null
done
