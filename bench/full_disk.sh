#!/usr/bin/env bash
# A full disk during a take merge: the book lives on a small tmpfs that cannot hold
# the work file. The book must stay byte for byte as it was, the take must be kept,
# and the failure must be told. Needs root (mount); skips otherwise.
#
#   bench/full_disk.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
tool="$build/bin/moriva-tool"
if [[ $(id -u) -ne 0 ]]; then echo "full_disk.sh: needs root to mount a tmpfs; skipped"; exit 0; fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/moriva-full-XXXXXX")
mkdir -p "$dir/disk"
mount -t tmpfs -o size=7m tmpfs "$dir/disk"
trap 'umount "$dir/disk"; rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache" XDG_DATA_HOME="$dir/data"
sox -n -r 22050 -c 1 -b 16 "$dir/unit.wav" synth 1 sine 330 gain -12 pad 0 1
sox "$dir/unit.wav" "$dir/disk/book.wav" repeat 34     # 70 s, 3.1 MB
cp "$dir/disk/book.wav" "$dir/orig.wav"
sox -n -r 22050 -c 1 -b 16 "$dir/take.wav" synth 10 whitenoise gain -20
printf 'inout 3 5\nplay 0 9\nrun 400\nstop\n' | "$tool" desk --audio=sim --checkpoint-pause 0 \
  --input "$dir/take.wav" "$dir/disk/book.wav" >"$dir/out.txt" 2>"$dir/err.txt" || true
status=0
cmp -s "$dir/disk/book.wav" "$dir/orig.wav" && echo "book unchanged: yes" || { echo "book unchanged: NO"; status=1; }
kept=$(ls "$XDG_CACHE_HOME"/ORV/Moriva/tmp/Rec-*.wav 2>/dev/null | head -1 || true)
[[ -n "$kept" ]] && echo "take kept: $kept ($(stat -c %s "$kept") bytes)" || { echo "take kept: NO"; status=1; }
[[ ! -e "$dir/disk/book.MorivaWork" ]] && echo "work file removed: yes" || { echo "work file removed: NO"; status=1; }
echo "messages:"; sed 's/^/  /' "$dir/err.txt"
exit $status
