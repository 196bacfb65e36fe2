#!/usr/bin/env bash
# Kills `moriva-tool desk` with SIGKILL at random moments of in-place recordings and
# of take merges, and checks the book file every time:
#   in place: the file parses, the audio before the record start is unchanged, and
#             the recording is kept up to at most one second before the kill;
#   merges:   the file parses and is either the old book or the merged one, whole,
#             and opened again it shows the phrases that belong to that audio.
#
#   bench/stress_crash.sh [BUILD] [RUNS]     (default: build, 50 runs of each)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
runs=${2:-50}
tool="$build/bin/moriva-tool"
dir=$(mktemp -d "${TMPDIR:-/tmp}/moriva-stress-XXXXXX")
[[ -n "${KEEP:-}" ]] && echo "keeping $dir" || trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache" XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config"

gen() {  # file, seconds of "tone 1 s, silence 1 s" units
  local out=$1 units=$2
  sox -n -r 22050 -c 1 -b 16 "$dir/unit.wav" synth 1 sine 330 gain -12 pad 0 1
  sox "$dir/unit.wav" "$out" repeat $((units - 1))
}
data_of() { tail -c +45 "$1"; }   # the samples of a file in the recording layout
now() { date +%s.%N; }

# --- in-place recordings past the end of a 5 s book -------------------------------
if [[ -z "${MERGES_ONLY:-}" ]]; then
gen "$dir/book5.wav" 3; sox "$dir/book5.wav" "$dir/book.orig.wav" trim 0 5
sox -n -r 22050 -c 1 -b 16 "$dir/mic.wav" synth 120 whitenoise gain -20
"$tool" new --force "$dir/empty.wav"
start_bytes=$((4 * 44100))
worst_loss=0 failures=0
for ((i = 1; i <= runs; i++)); do
  cp "$dir/book.orig.wav" "$dir/book.wav"; rm -f "$dir"/book.mrk "$dir"/book.wav.*
  printf 'rec %d 2\nrun 100000\n' "$start_bytes" | "$tool" desk --audio=sim --realtime \
    --input "$dir/mic.wav" "$dir/book.wav" >"$dir/out.txt" 2>"$dir/err.txt" &
  pid=$!
  for _ in $(seq 1 500); do grep -q '^result=0' "$dir/out.txt" 2>/dev/null && break; sleep 0.01; done
  t_rec=$(now)
  sleep "$(echo "scale=3; 0.3 + $((RANDOM % 3700)) / 1000" | bc)"
  kill -9 "$pid"; t_kill=$(now); wait "$pid" 2>/dev/null || true
  length=$("$tool" info "$dir/book.wav" | sed -n 's/^data_length=//p')
  code=$("$tool" info "$dir/book.wav" | sed -n 's/^code=//p')
  ok=1
  [[ "$code" == 0 ]] || { echo "run $i: the book does not parse (code $code)"; ok=0; }
  if ! cmp -s -n "$start_bytes" <(data_of "$dir/book.wav") <(data_of "$dir/book.orig.wav"); then
    echo "run $i: the audio before the record start changed"; ok=0
  fi
  old_length=$((5 * 44100))
  # What was recorded: the bytes from the record start on that are the captured input.
  first_diff=$( { cmp <(data_of "$dir/book.wav" | tail -c +$((start_bytes + 1))) <(data_of "$dir/mic.wav") 2>/dev/null || true; } |
    sed -n 's/.* differ: byte \([0-9]*\),.*/\1/p')
  if [[ -n "$first_diff" ]]; then kept=$((first_diff - 1)); else kept=$((length - start_bytes)); fi
  # Only what the file's lengths cover counts: a crash keeps what they say.
  (( kept > length - start_bytes )) && kept=$((length - start_bytes))
  kept=$((kept / 4410 * 4410))
  elapsed=$(echo "$t_kill - $t_rec" | bc)
  # Recorded at 44100 bytes a second, less the one buffer that is never stored.
  expected=$(echo "($elapsed - 0.1) * 44100 / 1" | bc)
  loss=$(echo "scale=2; ($expected - $kept) / 44100" | bc)
  if (( $(echo "$loss > 1.1" | bc) )); then echo "run $i: lost ${loss}s of the recording"; ok=0; fi
  # Behind what was recorded, the old audio (if the file still reaches so far).
  end=$((start_bytes + kept))
  if (( end < length && end < old_length )); then
    n=$(( (length < old_length ? length : old_length) - end ))
    if ! cmp -s -n "$n" <(data_of "$dir/book.wav" | tail -c +$((end + 1))) <(data_of "$dir/book.orig.wav" | tail -c +$((end + 1))); then
      echo "run $i: behind the recording the audio is neither recorded nor the old one"; ok=0
      [[ -n "${KEEP:-}" ]] && cp "$dir/book.wav" "$dir/failed-$i.wav"
    fi
  fi
  (( $(echo "$loss > $worst_loss" | bc) )) && worst_loss=$loss
  (( ok )) || failures=$((failures + 1))
done
echo "in place: $runs kills, $failures failures, worst loss ${worst_loss}s (allowed: 1 s)"
inplace_failures=$failures
else inplace_failures=0; fi

# --- take merges into a 10-minute book -----------------------------------------------
gen "$dir/long.wav" 300
sox -n -r 22050 -c 1 -b 16 "$dir/take.wav" synth 10 whitenoise gain -20
script='inout 3 5\nplay 0 9\nrun 400\nstop\n'
# The merge starts when `run` has answered (its result line is the third); how long
# it lasts is measured once without a kill.
wait_for_merge() {  # output file, pid
  for _ in $(seq 1 3000); do
    [[ $(grep -c '^result=' "$1" 2>/dev/null) -ge 3 ]] && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.001
  done
}
cp "$dir/long.wav" "$dir/book.wav"; rm -f "$dir"/book.mrk "$dir"/book.wav.*
printf "$script" | "$tool" desk --audio=sim --checkpoint-pause 0 --input "$dir/take.wav" "$dir/book.wav" >"$dir/out.txt" &
pid=$!
wait_for_merge "$dir/out.txt" "$pid"; t0=$(now); wait "$pid"
merge=$(echo "$(now) - $t0" | bc)
cp "$dir/book.wav" "$dir/merged.wav"
grep -q '^recorded=1' "$dir/out.txt" || { echo "the merge run recorded nothing"; exit 1; }
# The phrases the desk shows when it opens a book (after a kill: what it completes or
# removes first), for the merged book with its mark file and the old one without.
phrases_of() { printf 'print\n' | "$tool" desk --audio=sim "$dir/book.wav" 2>/dev/null | sed -n 's/^phrases=//p'; }
merged_phrases=$(phrases_of)
cp "$dir/long.wav" "$dir/book.wav"; rm -f "$dir"/book.mrk "$dir"/book.wav.*
old_phrases=$(phrases_of)
[[ "$merged_phrases" != "$old_phrases" ]] || { echo "the merge did not change the phrases"; exit 1; }
mismatched=0
old=0 new=0 failures=0
for ((i = 1; i <= runs; i++)); do
  cp "$dir/long.wav" "$dir/book.wav"; rm -f "$dir"/book.mrk "$dir"/book.wav.* "$dir"/book.MorivaWork "$dir"/book.mrk.*
  printf "$script" | "$tool" desk --audio=sim --checkpoint-pause 0 --input "$dir/take.wav" \
    "$dir/book.wav" >"$dir/out.txt" 2>/dev/null &
  pid=$!
  wait_for_merge "$dir/out.txt" "$pid" || true; t_merge=$(now)
  sleep "$(echo "scale=4; $merge * 1.2 * $((RANDOM % 1000)) / 1000" | bc)"
  kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  code=$("$tool" info "$dir/book.wav" | sed -n 's/^code=//p')
  if [[ "$code" != 0 ]]; then echo "merge run $i: the book does not parse"; failures=$((failures + 1)); continue; fi
  [[ -n "${VERBOSE:-}" ]] && echo "run $i: killed after $(echo "$(now) - $t_merge" | bc)s"
  if cmp -s "$dir/book.wav" "$dir/long.wav"; then old=$((old + 1)); want=$old_phrases
  elif cmp -s "$dir/book.wav" "$dir/merged.wav"; then new=$((new + 1)); want=$merged_phrases
  else echo "merge run $i: the book is neither the old nor the merged file"; failures=$((failures + 1)); continue; fi
  # Audio and phrases belong together when the desk opens the book again.
  if [[ "$(phrases_of)" != "$want" ]]; then
    echo "merge run $i: the audio and the phrase table do not belong together"
    mismatched=$((mismatched + 1)); failures=$((failures + 1))
  fi
  for left in "$dir/book.MorivaWork" "$dir/book.mrk.MorivaWork"; do
    [[ -e "$left" ]] && { echo "merge run $i: $left left behind"; failures=$((failures + 1)); }
  done
done
echo "merges: $runs kills within ${merge}s merges, $failures failures ($mismatched audio/phrase mismatches); the book was the old file $old times, the merged file $new times"
exit $((inplace_failures + failures > 0))
