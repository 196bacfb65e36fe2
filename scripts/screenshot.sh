#!/usr/bin/env bash
# Shows the studio on a virtual screen (Xvfb) with the simulated devices on the
# sample book, works it with real key presses (xdotool) and writes pictures of the
# window into BUILD/screenshots: stopped.png, playing.png (D pressed, a few seconds
# in), reduced.png (F5). The user's own settings are never touched: the run has
# folders of its own.
#   scripts/screenshot.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
moriva="$build/bin/moriva"
grab="$build/bin/moriva-grab"
out="$build/screenshots"
book="$build/sample-book"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
[[ -x "$moriva" && -x "$grab" ]] || { echo "screenshot.sh: build $moriva and $grab first" >&2; exit 1; }
scripts/make-sample-book.sh "$book"
mkdir -p "$out"

work=$(mktemp -d)
xvfb_pid="" moriva_pid=""
cleanup() {
  [[ -n "$moriva_pid" ]] && kill "$moriva_pid" 2>/dev/null && wait "$moriva_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number of Xvfb's own choosing.
Xvfb -displayfd 3 -screen 0 1024x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "screenshot.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

"$moriva" --audio=sim "$(realpath "$book/001.wav")" 0 >"$work/moriva.log" 2>&1 &
moriva_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Moriva' 2>/dev/null | head -n1 || true)
  [[ -n "$window" ]] && break
  kill -0 "$moriva_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -n "$window" ]] || { echo "screenshot.sh: the studio window did not appear" >&2; cat "$work/moriva.log" >&2; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 1

shot() {  # name
  local size
  size=$("$grab" "$window" "$out/$1.png")
  echo "$out/$1.png ($size)"
}
press() { xdotool key --window "$window" --clearmodifiers "$@"; }

shot stopped
press d            # PLAY
sleep "${PLAY_SECONDS:-3}"
shot playing
press h            # STOP
sleep 0.5
press F5           # reduced size
sleep 0.7
shot reduced
press F5
sleep 0.3

kill -TERM "$moriva_pid"
wait "$moriva_pid" || { echo "screenshot.sh: the studio did not end cleanly" >&2; cat "$work/moriva.log" >&2; exit 1; }
moriva_pid=""
