# What a user gets from an installation: the manual page renders without
# warnings; the Debian package passes lintian without errors or warnings,
# installs with apt-get, plays from any directory and removes without a
# trace; cmake --install into a prefix plays from any directory too; and
# scripts/setup.sh run shows only its progress lines and the command it ran
# before the banner.
# Uses the build of the step before.
set -euo pipefail
apt-get install -y lintian groff-base >/dev/null

warnings=$(groff -ww -man -z build/packaging/man/quil9inv.6 2>&1)
[ -z "$warnings" ] || { echo "manual page: $warnings"; exit 1; }

# Runs a command in an 80 x 50 tmux pane from /: the show must start (the
# pane switches to the alternate screen), then end on Escape with status 0.
plays() {
  local status
  status=$(mktemp)
  rm -f "$status"
  tmux -f /dev/null new-session -d -s q9pkg -x 80 -y 50 "cd / && $1; echo \$? > $status; sleep 30"
  for _ in $(seq 150); do
    [ "$(tmux display-message -p -t q9pkg '#{alternate_on}')" = 1 ] && break
    sleep 0.2
  done
  [ "$(tmux display-message -p -t q9pkg '#{alternate_on}')" = 1 ] || {
    tmux capture-pane -p -t q9pkg; tmux kill-session -t q9pkg; echo "$1: the show did not start"; exit 1; }
  sleep 1
  tmux send-keys -t q9pkg Escape
  for _ in $(seq 100); do [ -s "$status" ] && break; sleep 0.2; done
  screen=$(tmux capture-pane -p -t q9pkg)
  tmux kill-session -t q9pkg
  [ "$(cat "$status")" = 0 ] || { echo "$screen"; echo "$1: exit status $(cat "$status")"; exit 1; }
  rm -f "$status"
  echo "$1: played, ended on Escape"
}

(cd build && rm -f quil9inv_*.deb && cpack -G DEB)
lintian --fail-on error,warning --tag-display-limit 0 build/quil9inv_*.deb
apt-get install -y ./build/quil9inv_*.deb
files=$(dpkg -L quil9inv)
echo "$files"
plays quil9inv
apt-get remove -y quil9inv
# What stays must be a directory that another package owns too.
for f in $files; do
  [ ! -e "$f" ] || { [ -d "$f" ] && dpkg -S "$f" >/dev/null 2>&1; } || { echo "left after removal: $f"; exit 1; }
done
echo "removed: nothing of its own left"

prefix=$(mktemp -d)
cmake --install build --prefix "$prefix"
plays "$prefix/bin/quil9inv"
rm -rf "$prefix"

# The progress line, then the banner: nothing of the build in between.
plays "bash $PWD/scripts/setup.sh run"
before=$(echo "$screen" | sed '/^Quilmark Contest 9/,$d' | grep -v '^$' || true)
echo "$before"
[ -z "$(echo "$before" | grep -v -e '^Building quil9inv (log: ' -e '^No sound device found: ' -e '^Running: ')" ] ||
  { echo "setup.sh run showed more than its progress line"; exit 1; }
