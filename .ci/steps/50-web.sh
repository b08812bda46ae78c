# The page: the program compiled with emscripten into build/web/ with the
# npm packages of web/package-lock.json and capture's glyphs, then played in
# headless Chromium (tests/web/PageTest.mjs: screenshots against capture's
# pixels, the output's samples, the picture rate, the clock, Escape and the
# end, the error messages, a phone). Uses the build of the steps before;
# about 3 minutes on 2 cores with empty caches, 1.5 of them the browser.
set -euo pipefail
# npm only where node brings none of its own.
packages=(emscripten chromium)
command -v npm >/dev/null || packages+=(npm)
apt-get install -y "${packages[@]}" >/dev/null
started=$(date +%s)
cmake -S . -B build >/dev/null
cmake --build build --target web -j "$(nproc)"
echo "web build: $(($(date +%s) - started)) s"
ls -l build/web/quil9inv.wasm build/web/quil9inv.js build/web/glyphs.bin build/quil9inv
started=$(date +%s)
timeout 600 node tests/web/PageTest.mjs build/web build/web-npm/node_modules build/bin/capture build/quil9inv \
  build/web-shots
echo "browser test: $(($(date +%s) - started)) s"
