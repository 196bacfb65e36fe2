# Reading a one-hour book file: the engine's block reads against cat.
build=$1 data=$2
hour="$data/hour.wav"
"$build/bench/bench_wav_reader" --benchmark_filter=ReadWaveLayout >/dev/null  # makes hour.wav
cat "$hour" >/dev/null
t_cat=$(seconds cat "$hour")
t_moriva=$(seconds "$build/bin/moriva-tool" info "$hour")
echo "cat hour.wav: ${t_cat}s   moriva-tool info hour.wav: ${t_moriva}s"
