#!/usr/bin/env bash
# Runs the same inputs through Moriva and through the tools a user would pick
# instead, side by side, and prints the times and ratios. Each comparison is a
# script in compare.d/ (run in name order) that gets the build folder and the data
# folder as arguments and may use the helpers below.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
data=${MORIVA_BENCH_DATA:-$build/bench-data}
mkdir -p "$data"
export MORIVA_BENCH_DATA=$data

# seconds CMD...: the best wall time of 3 runs, in seconds.
seconds() {
  local best=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    local d
    d=$(echo "$t1 - $t0" | bc -l)
    if [[ -z "$best" ]] || (( $(echo "$d < $best" | bc -l) )); then best=$d; fi
  done
  printf '%.3f' "$best"
}
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
export -f seconds ratio

for part in "$here"/compare.d/*.sh; do
  [[ -e "$part" ]] || continue
  echo "== $(basename "$part" .sh)"
  bash -c "source '$part'" _ "$build" "$data"
done
