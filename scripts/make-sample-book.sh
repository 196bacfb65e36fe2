#!/usr/bin/env bash
# Generates a small sample book (mono 22050 Hz 16-bit WAV files) into the folder
# given: tone phrases of different lengths separated by silence, as a narrator's
# phrases are. Leaves existing files alone.
set -euo pipefail
dir=${1:?folder}
mkdir -p "$dir"
make_file() {  # name, then phrase lengths in seconds
  local name=$1; shift
  local out="$dir/$name"
  [[ -f "$out" ]] && return 0
  local tmp parts=()
  tmp=$(mktemp -d)
  local i=0 f=220
  sox -n -r 22050 -c 1 -b 16 "$tmp/lead.wav" trim 0 0.5
  parts+=("$tmp/lead.wav")
  for len in "$@"; do
    sox -n -r 22050 -c 1 -b 16 "$tmp/p$i.wav" synth "$len" sine "$f" sine $((f * 3 / 2)) \
      tremolo 4 60 fade q 0.05 "$len" 0.1 gain -8
    sox -n -r 22050 -c 1 -b 16 "$tmp/s$i.wav" trim 0 0.8
    parts+=("$tmp/p$i.wav" "$tmp/s$i.wav")
    i=$((i + 1)); f=$((f + 40))
  done
  sox "${parts[@]}" -r 22050 -c 1 -b 16 -e signed-integer "$out"
  rm -rf "$tmp"
}
make_file "001.wav" 1.2 2.0 0.9 1.6
make_file "002.wav" 2.4 1.1 1.8
