#!/usr/bin/env bash
# `make bench`: every benchmark of the build folder, then the side-by-side
# comparisons of bench/compare.sh. Inputs are generated once into <build>/bench-data.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export MORIVA_BENCH_DATA=${MORIVA_BENCH_DATA:-$(pwd)/$build/bench-data}
mkdir -p "$MORIVA_BENCH_DATA"
for b in "$build"/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.5
done
bench/compare.sh "$build"
