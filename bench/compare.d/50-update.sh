# The book file update of a one-hour book (a 10 s take replacing 5 s in the middle)
# against copying the file and flushing the copy: the rebuild alone and the whole
# update with its undo checkpoint.
build=$1 data=$2
hour="$data/hour.wav"
[[ -f "$hour" ]] || "$build/bench/bench_wav_reader" --benchmark_filter=ReadWaveLayout >/dev/null
cat "$hour" >/dev/null
t_cp=$(seconds bash -c "cp '$hour' '$data/copy.wav' && sync '$data/copy.wav'")
rm -f "$data/copy.wav"
best_rebuild="" best_update=""
for _ in 1 2 3; do
  out=$("$build/bench/bench_file_update" "$hour")
  r=$(sed -n 's/^rebuild_seconds=//p' <<<"$out")
  u=$(sed -n 's/^update_seconds=//p' <<<"$out")
  if [[ -z "$best_rebuild" ]] || (( $(echo "$r < $best_rebuild" | bc -l) )); then best_rebuild=$r; fi
  if [[ -z "$best_update" ]] || (( $(echo "$u < $best_update" | bc -l) )); then best_update=$u; fi
done
echo "cp + sync: ${t_cp}s   rebuild: ${best_rebuild}s ($(ratio "$best_rebuild" "$t_cp")x, goal 1.5x)   update with checkpoint: ${best_update}s ($(ratio "$best_update" "$t_cp")x, goal 2.5x)"
