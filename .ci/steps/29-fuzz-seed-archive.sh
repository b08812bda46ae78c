# Seeds for the archive harness: small archives packed by kxdb, so that the
# fuzzer starts from valid zlib streams, checksums and secure records.
set -euo pipefail
build=build
[ -x "$build/bin/kxdb" ] || { cmake -S . -B "$build" -G Ninja && cmake --build "$build" -j "$(nproc)" --target kxdb; }
kxdb=$build/bin/kxdb
corpus=build-fuzz/corpus/KestrixDb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$corpus"
printf 'a' >"$work/one"
printf 'seven b' >"$work/seven"
printf 'eight by' >"$work/eight"
printf 'thirteen byte' >"$work/thirteen"
head -c 600 /usr/share/common-licenses/GPL-2 >"$work/text"
key=000102030405060708090a0b0c0d0e0f
iv=0f1e2d3c4b5a6978
"$kxdb" pack "$corpus/plain.kxdb" ascii-basic.data="$work/text" --type 3 f="$work/one"
"$kxdb" pack "$corpus/secure.kxdb" --key $key --iv $iv s7="$work/seven" s8="$work/eight" s13="$work/thirteen"
"$kxdb" pack "$corpus/mixed.kxdb" p="$work/one" --key $key --iv $iv s="$work/text" --plain --type 3 q="$work/eight"
printf 'KXDb\0\0\0\0\x0c\0\0\0' >"$corpus/empty.kxdb"
ls -l "$corpus"
