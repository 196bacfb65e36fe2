# Changing the speed of one hour of speech to x1.50 and x2.00: moriva-tool speed
# (the player's exact output: speed changer, 16-bit conversion, WAV written) against
# soundstretch and ffmpeg's atempo on the same input, single thread each.
build=$1 data=$2
hour="$data/hour.wav"
MORIVA_BENCH_DATA="$data" "$build/bench/bench_speed_changer" --benchmark_filter=BM_SpeedChanger/4 \
  >/dev/null 2>&1  # makes hour.wav
cat "$hour" >/dev/null
for tempo in 1.50:4:+50 2.00:6:+100; do
  IFS=: read -r x type percent <<<"$tempo"
  out="$data/speed-$x"
  t_moriva=$(seconds "$build/bin/moriva-tool" speed --force --type "$type" "$hour" "$out-moriva.wav")
  t_ss=$(seconds soundstretch "$hour" "$out-soundstretch.wav" -tempo="$percent")
  t_ff=$(seconds ffmpeg -nostdin -y -loglevel error -threads 1 -i "$hour" -filter:a "atempo=$x" \
    -filter_threads 1 "$out-ffmpeg.wav")
  echo "x$x one hour: moriva-tool speed ${t_moriva}s   soundstretch ${t_ss}s ($(ratio "$t_ss" "$t_moriva")x)" \
    "  ffmpeg atempo ${t_ff}s ($(ratio "$t_ff" "$t_moriva")x)"
  rm -f "$out"-*.wav
done
