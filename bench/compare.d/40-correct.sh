# Correcting a one-hour book file: moriva-tool correct (noise gate, leveler, limiter,
# calibrated from 1.1 s of room noise and two minutes of the speech) against the
# gate-compressor-limiter chain of sox, on the same input.
build=$1 data=$2
hour="$data/hour.wav" noise="$data/room-noise.wav" speech="$data/speech-2min.wav"
"$build/bench/bench_wav_reader" --benchmark_filter=ReadWaveLayout >/dev/null 2>&1  # makes hour.wav
[[ -e "$noise" ]] || sox -n -r 22050 -c 1 -b 16 "$noise" synth 1.1 whitenoise vol 0.003
[[ -e "$speech" ]] || sox "$hour" "$speech" trim 0 120
out_moriva="$data/corrected-moriva.wav" out_sox="$data/corrected-sox.wav"
t_moriva=$(seconds "$build/bin/moriva-tool" correct --noise "$noise" --speech "$speech" "$hour" "$out_moriva")
t_sox=$(seconds sox "$hour" "$out_sox" \
  compand 0.005,0.1 -inf,-45.1,-inf,-45,-45 0 -90 0.02 \
  compand 0.01,0.25 6:-40,-20,-10 -3 -90 0.025 \
  compand 0.0005,0.05 -3.1,-3.1,-3,-3,0,-3 0 -90 0.001)
echo "moriva-tool correct hour.wav: ${t_moriva}s ($(ratio 3600 "$t_moriva")x real time)"
echo "sox gate+compressor+limiter:  ${t_sox}s   sox/moriva: $(ratio "$t_sox" "$t_moriva")"
rm -f "$out_moriva" "$out_sox"
