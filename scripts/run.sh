#!/usr/bin/env bash
# `make run`: starts the studio. On the first start (the settings name no book folder
# yet) it opens the demo book, three short spoken chapters with phrases, marks and a
# proofreading file (a copy in the build folder of the one the build generated into
# share/moriva/demo-book), so that a new user sees a book at work at once. Without
# espeak-ng it falls back to a generated sample book of tones. Without a display it
# shows the studio on a virtual screen instead, plays a few seconds and writes
# pictures of the desk.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
moriva="$build/bin/moriva"
book="$build/demo-book"
if [[ ! -f "$book/003.wav" ]]; then
  if [[ -f "$build/share/moriva/demo-book/003.wav" ]] ||
     scripts/make-demo-book.sh "$build/share/moriva/demo-book" "$build/bin/moriva-tool"; then
    mkdir -p "$book"
    # Copied as the Help menu does: files already there are the user's.
    cp -n "$build/share/moriva/demo-book/"* "$book/"
  else
    book="$build/sample-book"
    scripts/make-sample-book.sh "$book"
  fi
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set): showing the studio on a virtual screen (Xvfb) with simulated audio instead."
  scripts/screenshot.sh "$build" | sed 's/^/  wrote /'
  echo "Pictures of the desk (stopped, playing, reduced) are in $build/screenshots/."
  echo "To work the studio itself, run \`make run\` (or $moriva) in a desktop session, or over ssh -X."
  exit 0
fi

settings="${XDG_CONFIG_HOME:-$HOME/.config}/ORV/Moriva/settings.conf"
args=()
if ! grep -q '"Folder"' "$settings" 2>/dev/null; then
  args=("$(realpath "$book/001.wav")" 0)
  echo "Moriva: first start, opening the demo book $book (Help menu: デモ図書を開く)"
fi
exec "$moriva" "${args[@]}"
