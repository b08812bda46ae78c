#!/usr/bin/env bash
# Runs the README's own-music recipe with the build's tools and an edited
# copy of the soundtrack, the demo at its end in a tmux pane, then checks
# that the show played from the new archive and that it holds the new music
# with every record's type kept.   usage: OwnMusicTest.sh README BUILD_DIR
set -euo pipefail
readme=$1 build=$2
work=$(mktemp -d)
socket=q9-ownmusic-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The block after the recipe's marker, without its line of installed paths.
awk '/<!-- own-music recipe/ { on = 1; next } on && /^```sh/ { inside = 1; next }
     inside && /^```/ { exit } inside' "$readme" | grep -v '^kxdb=' >"$work/recipe.sh"
[ -s "$work/recipe.sh" ] || fail "no recipe found in $readme"

# A demo with nothing but its audio library beside it: the only archive it
# can find is the one in the working directory.
mkdir -p "$work/bin" "$work/home"
cp "$build/bin/quil9inv" "$build/bin/libquil9audio.so" "$work/bin/"
# The edit: the same module under another song name (bytes 4 to 29 of the
# Impulse Tracker header).
"$build/bin/kxdb" extract "$build/quil9inv" quil9inv.it "$work/home/song.it"
printf 'Round trip %-15s' "$$" | dd of="$work/home/song.it" bs=1 seek=4 conv=notrunc status=none

cat >"$work/run.sh" <<RUN
cd '$work'
export HOME='$work/home' kxdb='$build/bin/kxdb' archive='$build/quil9inv' demo='$work/bin/quil9inv'
export SDL_AUDIODRIVER=dummy QUIL9_AUDIO=silent
bash recipe.sh >recipe.out 2>&1; echo \$? >status
RUN
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 50 -s own "bash '$work/run.sh'; sleep 60"
pane() { tmux -L "$socket" display-message -p -t own "$1"; }
for _ in $(seq 150); do
  [ "$(pane '#{alternate_on}')" = 1 ] || [ -e "$work/status" ] && break
  sleep 0.2
done
[ "$(pane '#{alternate_on}')" = 1 ] || fail "the show did not start: $(cat "$work/recipe.out" 2>/dev/null)"
sleep 1
tmux -L "$socket" send-keys -t own Escape
for _ in $(seq 150); do [ -e "$work/status" ] && break; sleep 0.2; done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "the recipe ended with status $(cat "$work/status" 2>/dev/null)"
# Standard output went to the file, the show to the terminal: both banners.
[ "$(grep -c 'Quilmark Contest 9' "$work/recipe.out")" = 2 ] || fail "no closing banner: $(cat "$work/recipe.out")"

new=$work/mymusic/quil9inv
"$build/bin/kxdb" extract "$new" quil9inv.it "$work/packed.it"
cmp -s "$work/home/song.it" "$work/packed.it" ||
  fail "the new archive does not hold the edited module"
diff <("$build/bin/kxdb" list "$build/quil9inv" | awk '{ print $1, $2, $4 }' | grep -v quil9inv.it) \
     <("$build/bin/kxdb" list "$new" | awk '{ print $1, $2, $4 }' | grep -v quil9inv.it) ||
  fail "records or their types changed"
"$build/bin/kxdb" verify "$new" >/dev/null || fail "the new archive does not verify"
echo "own music: recipe ran, the show played from $new"
