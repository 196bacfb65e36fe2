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
echo "--- moriva-tool new $book/new-take.wav"
"$tool" new --force "$book/new-take.wav"
"$tool" info "$book/new-take.wav"
echo
echo "More: $tool --help"
