# The page: the program compiled with emscripten into build/web/ with the
# npm packages of web/package-lock.json, then played in headless Chromium
# (tests/web/PageTest.mjs: no console error, the terminal's cells against
# capture's at three moments, the clock's rate, Escape). Uses the build of
# the steps before; about 4 minutes on 2 cores, 2.5 of them the show.
set -euo pipefail
# npm only where node brings none of its own.
packages=(emscripten chromium)
command -v npm >/dev/null || packages+=(npm)
apt-get install -y "${packages[@]}" >/dev/null
started=$(date +%s)
cmake -S . -B build >/dev/null
cmake --build build --target web -j "$(nproc)"
echo "web build: $(($(date +%s) - started)) s"
ls -l build/web/quil9inv.wasm build/web/quil9inv.js build/web/quil9inv
started=$(date +%s)
timeout 600 node tests/web/PageTest.mjs build/web build/web-npm/node_modules build/bin/capture build/quil9inv \
  build/web-shots
echo "browser test: $(($(date +%s) - started)) s"
