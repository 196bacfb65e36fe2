#!/usr/bin/env bash
# `make run`: starts the studio. On the first start (the settings name no book folder
# yet) it opens a small sample book generated into the build folder, so that a new
# user sees a book with phrases at once. Without a display it shows the studio on a
# virtual screen instead, plays a few seconds and writes pictures of the desk.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
moriva="$build/bin/moriva"
book="$build/sample-book"
scripts/make-sample-book.sh "$book"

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
  echo "Moriva: first start, opening the sample book $book"
fi
exec "$moriva" "${args[@]}"
