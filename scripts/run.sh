#!/usr/bin/env bash
# `make run`: shows the engine at work on a small sample book generated into the
# build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tool="$build/bin/moriva-tool"
book="$build/sample-book"
scripts/make-sample-book.sh "$book"

echo "Moriva sample book: $book"
for f in "$book"/*.wav; do
  echo "--- moriva-tool info $f"
  "$tool" info "$f" || true
done
echo "--- moriva-tool phrases $book/001.wav   (phrase starts, bytes)"
"$tool" phrases "$book/001.wav"
echo "--- moriva-tool desk on a copy of 001.wav, simulated devices:"
echo "    rehearse phrase 2 (5 s pre-roll, beeps 3-2-1 s before IN), then record 1 s in place"
cp "$book/001.wav" "$book/desk.wav"
rm -f "$book"/desk.mrk "$book"/desk.wav.*
[[ -f "$book/mic.wav" ]] || sox -n -r 22050 -c 1 -b 16 "$book/mic.wav" synth 3 sine 500 gain -15
printf 'inout 2 -\nplay 0 5\nrun 56\nprint\nstop\nrec 0 2\nrun 40\nstop\nprint\n' |
  "$tool" desk --audio=sim --checkpoint-pause 0 --input "$book/mic.wav" "$book/desk.wav"
echo "--- moriva-tool new $book/new-take.wav"
"$tool" new --force "$book/new-take.wav"
"$tool" info "$book/new-take.wav"
echo
echo "More: $tool --help"
