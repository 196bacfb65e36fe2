#!/usr/bin/env bash
# Builds the fuzz targets with clang (build-fuzz), writes their seed corpora and runs
# each target for the given number of seconds (default 30). Fails on any crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORIVA_FUZZ=ON -DMORIVA_WERROR=ON >/dev/null
cmake --build build-fuzz
seeds=build-fuzz/seeds
rm -rf "$seeds"
build-fuzz/fuzz/make_seeds "$seeds"
status=0
for target in build-fuzz/fuzz/fuzz_*; do
  [[ -x "$target" ]] || continue
  name=$(basename "$target")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus" "build-fuzz/crashes/$name"
  echo "== $name: ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$name/" \
      "$corpus" "$seeds/$name" >"build-fuzz/$name.log" 2>&1; then
    echo "$name FAILED:" >&2
    tail -60 "build-fuzz/$name.log" >&2
    status=1
  else
    grep -E 'stat::number_of_executed_units|cov:' "build-fuzz/$name.log" | tail -2
  fi
done
exit $status
