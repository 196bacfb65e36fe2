#!/usr/bin/env bash
# Generates the demo book into the folder given: three short chapters (mono 22050 Hz
# 16-bit WAV files) spoken by espeak-ng, one phrase after another with pauses between
# them. With moriva-tool (second argument) each chapter also gets its mark file
# (phrase table, and marks in chapters 1 and 2), and chapter 2 a proofreading file
# with two notes, so that a new user sees phrases, marks and notes at once.
#   scripts/make-demo-book.sh DIR [MORIVA_TOOL]
# A folder that already holds the book is left alone; files appear whole or not at all.
set -euo pipefail
dir=${1:?usage: make-demo-book.sh DIR [MORIVA_TOOL]}
tool=${2:-}
for p in espeak-ng sox; do
  command -v "$p" >/dev/null || { echo "make-demo-book.sh: $p is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
[[ -f "$dir/003.wav" ]] && exit 0
mkdir -p "$dir"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# chapter FILE PHRASE...: each phrase spoken, 0.8 s of silence after it, 0.5 s before
# the first. The voice reads kana; the texts are written in kana for it.
chapter() {
  local name=$1; shift
  local parts=() i=0
  sox -n -r 22050 -c 1 -b 16 "$tmp/lead.wav" trim 0 0.5
  parts+=("$tmp/lead.wav")
  for text in "$@"; do
    espeak-ng -v ja -s 150 -w "$tmp/raw$i.wav" "$text" 2>/dev/null
    sox "$tmp/raw$i.wav" -r 22050 -c 1 -b 16 -e signed-integer "$tmp/p$i.wav" silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse
    sox -n -r 22050 -c 1 -b 16 "$tmp/s$i.wav" trim 0 0.8
    parts+=("$tmp/p$i.wav" "$tmp/s$i.wav")
    i=$((i + 1))
  done
  sox "${parts[@]}" -r 22050 -c 1 -b 16 -e signed-integer "$tmp/$name" norm -3
}
chapter 001.wav "だいいっしょう。はるのあさ。" "まどをあけると、とりのこえがきこえました。" \
  "そらはあおく、かぜはやわらかでした。"
chapter 002.wav "だいにしょう。えきまで。" "わたしはゆっくりとえきへあるきました。" \
  "みちのとちゅうで、ともだちにあいました。" "ふたりでコーヒーをのみました。"
chapter 003.wav "だいさんしょう。よる。" "ほしがひとつ、またひとつとひかりはじめます。" \
  "きょうもよいいちにちでした。"

if [[ -n "$tool" ]]; then
  # The phrase table as the studio makes it (separation 3; its first entry is the start
  # of the data, then one a spoken phrase), then marks in front of it: chapter 1 on its
  # second spoken phrase, chapter 2 on its third.
  for ch in 001 002 003; do "$tool" phrases --separation 3 --mark-file "$tmp/$ch.wav"; done
  mark() {  # chapter, entry of the phrase table (0 is the start of the data)
    local pos
    pos=$("$tool" phrases --separation 3 "$tmp/$1.wav" | sed -n "$(($2 + 1))p")
    [[ -n "$pos" ]] || { echo "make-demo-book.sh: chapter $1 has no phrase $2" >&2; exit 1; }
    { printf '%s\r\n' "$pos"; cat "$tmp/$1.mrk"; } > "$tmp/$1.mrk.new"
    mv "$tmp/$1.mrk.new" "$tmp/$1.mrk"
    echo "$pos"
  }
  mark 001 2 >/dev/null
  pos2=$(mark 002 3)
  pos1=$("$tool" phrases --separation 3 "$tmp/002.wav" | sed -n 3p)
  # Two notes on chapter 2: seconds into the audio (44100 bytes a second).
  secs() { awk -v b="$1" 'BEGIN { printf "%.6f", b / 44100 }'; }
  printf 'MorivaProof\t1\n%s\t読み誤り\t未修正\t\t「ゆっくりと」をはっきりと\n%s\t間\t修正済\t\t「みちのとちゅうで」の前の間を短く\n' \
    "$(secs "$pos1")" "$(secs "$pos2")" > "$tmp/002.prof"
fi

# Into place: the side files first, the WAV files last (003.wav says the book is whole).
for f in "$tmp"/*.mrk "$tmp"/*.prof "$tmp"/001.wav "$tmp"/002.wav "$tmp"/003.wav; do
  [[ -e "$f" ]] || continue
  cp "$f" "$dir/.$(basename "$f").part"
  mv "$dir/.$(basename "$f").part" "$dir/$(basename "$f")"
done
