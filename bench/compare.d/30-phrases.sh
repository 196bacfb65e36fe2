# The whole-file phrase analysis of a one-hour book file (page cache warm) against
# reading the file once (cat) and against ffmpeg's silence detection of the same file.
build=$1 data=$2
hour="$data/hour.wav"
"$build/bench/bench_wav_reader" --benchmark_filter=ReadWaveLayout >/dev/null  # makes hour.wav
cat "$hour" >/dev/null
t_cat=$(seconds cat "$hour")
t_moriva=$(seconds "$build/bin/moriva-tool" phrases "$hour")
echo "cat hour.wav: ${t_cat}s   moriva-tool phrases hour.wav: ${t_moriva}s   ratio $(ratio "$t_moriva" "$t_cat") (goal <= 2.5)"
if command -v ffmpeg >/dev/null; then
  t_ffmpeg=$(seconds ffmpeg -nostdin -hide_banner -i "$hour" -af silencedetect=n=-40dB:d=0.4 -f null -)
  echo "ffmpeg silencedetect: ${t_ffmpeg}s   ffmpeg / moriva-tool: $(ratio "$t_ffmpeg" "$t_moriva") (goal >= 20)"
else
  echo "ffmpeg not installed: silencedetect skipped"
fi
