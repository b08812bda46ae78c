# The Windows build: cross-compiled with mingw-w64, its unit tests and pinned
# pictures under wine, the show from the unpacked zip in a tmux pane, and the
# music's timing over a PulseAudio null sink.
set -euo pipefail
root=$PWD
jobs=$(nproc)
win=$root/build-windows
work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEDEBUG=-all XDG_RUNTIME_DIR=$work/run LC_ALL=C.UTF-8
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
wine=/usr/lib/wine/wine64

# New packages only: the step stops rather than remove any the machine
# relies on. An installed library that a new package needs at a later
# version is upgraded, as apt does for any install; this is the last step,
# so no other step runs after the change. The log lists the upgrades.
packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest dpkg-dev wine64 pulseaudio tmux)
apt-get update
plan=$(apt-get -s install -y --no-install-recommends "${packages[@]}")
if grep -q '^Remv' <<<"$plan"; then
  echo "installing the Windows tools would remove packages:"; grep '^Remv' <<<"$plan"; exit 1
fi
sed -n 's/^Inst \([^ ]*\) \[\([^]]*\)\] (\([^ ]*\).*/upgrades \1 \2 -> \3/p' <<<"$plan"
apt-get install -y --no-install-recommends "${packages[@]}"

# Everything wine and PulseAudio start carries this prefix in its
# environment: wineserver, services.exe, plugplay, rpcss, winedevice.
# Read with the shell's own read, so that the look itself is never listed.
started() {
  local p line
  for p in /proc/[0-9]*; do
    while IFS= read -r -d '' line; do
      if [ "$line" = "WINEPREFIX=$WINEPREFIX" ]; then
        echo "${p#/proc/}"
        break
      fi
    done 2>/dev/null <"$p/environ"
  done
  return 0
}
# winedevice.exe outlives a TERM: what is left after it is killed.
stop_all() {
  tmux -L q9win kill-server 2>/dev/null || true
  local pids i
  pids=$(started)
  [ -z "$pids" ] || kill $pids 2>/dev/null || true
  for i in $(seq 30); do
    pids=$(started)
    [ -z "$pids" ] && break
    sleep 0.1
  done
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
  rm -rf "$work"
}
trap stop_all EXIT

# Wine's helpers keep every descriptor they were started with: started once
# here with nothing open, they hold no pipe of ninja's or ctest's.
setsid /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 &
"$wine" wineboot --init </dev/null >/dev/null 2>&1

Q9_WINDOWS_TESTS=ON Q9_WINDOWS_BUILD_DIR=$win bash scripts/setup.sh windows

# The unit tests, ShowDigests among them: capture's cells at the 200 pinned
# ticks, drawn from the native archive, must be those of the native build.
ctest --test-dir "$win" --output-on-failure -j "$jobs"

# The show from the zip unpacked into an empty folder, started from another.
(cd "$work" && cmake -E tar xf "$win"/quil9inv-*-windows.zip)
program=$(ls "$work"/quil9inv-*-windows/quil9inv.exe)
mkdir "$work/elsewhere"
pane() { tmux -L q9win capture-pane -p -t show; }
wait_for() {  # what, then a test of the pane's text
  local what=$1 i
  shift
  for i in $(seq 600); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "the show under wine: no $what; the pane shows:"; pane; exit 1
}
drawn() { [ "$(pane | grep -o '[░▒▓█▀▄•∙]' | wc -l)" -gt 100 ]; }
ended() { [ -s "$work/status" ]; }
closing() { pane | grep -q "Made by the Quilmark Contest organisers"; }
# Wine's console writes a character at a time, blanks as cursor moves.
banner() { sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/out" | tr -d ' \r\n' | grep -q "Loadingcontent,pleasewait"; }
# The pane's output is recorded from before the program starts.
tmux -L q9win new-session -d -s show -x 80 -y 50 \
  "cd '$work/elsewhere' && until [ -e '$work/go' ]; do sleep 0.1; done;
   QUIL9_AUDIO=silent '$wine' '$program'; echo \$? > '$work/status'; sleep 600"
tmux -L q9win pipe-pane -t show "cat > '$work/out'"
touch "$work/go"
wait_for "banner" banner
wait_for "picture" drawn
tmux -L q9win send-keys -t show Escape
wait_for "end after Escape" ended
[ "$(cat "$work/status")" = 0 ] || { echo "the show under wine ended with status $(cat "$work/status")"; exit 1; }
wait_for "closing banner" closing
echo "the show under wine: banner, picture, Escape, closing banner, exit 0"

# Sound into the null sink starts late whatever the program does: the clock
# is judged between a 4 s run and a 24 s one, over the 20 s between them.
setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
  --load="module-null-sink sink_name=q9null" --load=module-native-protocol-unix </dev/null >/dev/null 2>&1 &
wait_for_pulse() { [ -S "$XDG_RUNTIME_DIR/pulse/native" ]; }
for i in $(seq 100); do wait_for_pulse && break; sleep 0.1; done
wait_for_pulse || { echo "PulseAudio did not start"; exit 1; }
sync_run() { (cd "$win" && "$wine" bin/synccheck.exe "$1" </dev/null || true) | tee "$work/sync$1"; }
sync_run 4
sync_run 24
awk -v short="$work/sync4" -v long="$work/sync24" 'BEGIN {
  while ((getline line < short) > 0) if (line ~ /rows heard of/) { split(line, a, " "); h4 = a[5]; d4 = a[9] }
  while ((getline line < long) > 0) {
    if (line ~ /rows heard of/) { split(line, b, " "); h24 = b[5]; d24 = b[9] }
    if (line ~ /largest difference/) { split(line, c, " "); worst = c[3] }
  }
  if (d24 - d4 <= 0) { print "synccheck.exe reported no rows"; exit 1 }
  ratio = (h24 - h4) / (d24 - d4)
  printf "synccheck.exe over a null sink: %d rows heard of %.1f due in the 20 s after the start (%.1f %%), clock within %d ticks\n", h24 - h4, d24 - d4, 100 * ratio, worst
  exit !(ratio >= 0.98 && ratio <= 1.02 && worst <= 8)
}'
