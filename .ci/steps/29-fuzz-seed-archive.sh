# Seeds for the fuzz harnesses, in build-fuzz/corpus/<harness>: small
# archives packed by kxdb for the archive reader (valid zlib streams,
# checksums and secure records), and the real records of the built archive
# for the readers of its content. Nothing here is committed.
set -euo pipefail
build=build
corpora=build-fuzz/corpus
[ -x "$build/bin/kxdb" ] || { cmake -S . -B "$build" -G Ninja && cmake --build "$build" -j "$(nproc)" --target kxdb; }
kxdb=$build/bin/kxdb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

corpus=$corpora/KestrixDb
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

# The real records; the content build writes the archive next to bin/.
archive=$build/quil9inv
if [ ! -f "$archive" ] && cmake --build "$build" --target help | grep -q '^content:'; then
  cmake --build "$build" -j "$(nproc)" --target content
fi
if [ ! -f "$archive" ]; then
  echo "no archive $archive: the readers of its content start without seeds"
  exit 0
fi
mkdir -p "$corpora"/{AsciiTables,EmuFont,EmuSurface,FluxMesh,LoadContent}
cp "$archive" "$corpora/LoadContent/quil9inv"
# A record of a one-byte glyph count shows its sheet from offset 16 + 8 N.
sheet_offset() { echo $((16 + 8 * $(od -An -tu4 -j12 -N4 "$1" | tr -d ' '))); }
tables=()
while read -r type _ _ name _; do
  out=$work/$name
  "$kxdb" extract "$archive" "$name" "$out"
  case $name in
    *.data) tables+=("$out") ;;
    *.mesh) cp "$out" "$corpora/FluxMesh/$name" ;;
    *) if [ "$type" = 3 ]; then
         cp "$out" "$corpora/EmuFont/$name"
         tail -c +$(($(sheet_offset "$out") + 1)) "$out" >"$corpora/EmuSurface/$name.section"
       fi ;;
  esac
done < <("$kxdb" list "$archive")
# The fonts' sheets are all of one pixel format: one small section of
# every format besides them (3 x 2 pixels, 2 x 2 cells).
le32() { printf '\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
for format in $(seq 0 11); do
  { printf "$(le32 "$format" | cut -c1-4)$(le32 2)$(le32 2)"; head -c 12 /dev/zero
    printf "$(le32 3)$(le32 2)$(le32 1)"; head -c 24 "$work/text"; } >"$corpora/EmuSurface/format-$format.section"
done
# The table harness's first byte is its read size: 0 whole reads, else pieces.
[ ${#tables[@]} -eq 2 ] || { echo "expected two tables in $archive"; exit 1; }
{ printf '\0'; cat "${tables[@]}"; } >"$corpora/AsciiTables/both"
{ printf '\x83'; cat "${tables[0]}"; } >"$corpora/AsciiTables/basic-pieces"
du -sh "$corpora"/*
