// Capture latency on a PulseAudio server whose default source is the monitor of
// its default sink (a null sink, as .ci/run and scripts/pulse-server.sh set up):
// the player plays clicks, each ending with the last sample of a buffer, and the
// recorder takes them back. For each click: the time from its playback buffer being
// reported played (what the listener hears) to the handling of the capture
// notification whose buffer holds it (latency_ms mean, latency_min_ms,
// latency_max_ms). The monitor source receives a sample when the sink renders it,
// up to the sink's latency (100 ms as configured here; pactl list sinks shows it)
// before it is heard, so the time from a sample entering the server to its
// notification is at most this figure plus that latency. Without a server the
// benchmark reports an error and measures nothing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "audio/play_wave_file_operation.h"
#include "audio/rec_wave_file_operation.h"
#include "base/error_log.h"
#include "base/reporter.h"
#include "base/wave_writer.h"
#include "bench_support.h"
#include "platform/event_queue.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/sim/scripted_prompter.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_CaptureLatency(benchmark::State& state) {
  auto audio = platform::AudioSystem::create("pulse");
  if (audio->queryCapture(-1, platform::PcmFormat{}) != 0 ||
      audio->queryPlayback(-1, platform::PcmFormat{}) != 0) {
    state.SkipWithError("no PulseAudio server answers (start one with scripts/pulse-server.sh)");
    for (auto _ : state) {
    }
    return;
  }
  const std::string dir = bench::DataFolder() + "/latency";
  std::filesystem::create_directories(dir + "/share/moriva");
  std::filesystem::create_directories(dir + "/bin");
  {
    std::FILE* f = std::fopen((dir + "/share/moriva/beep.data").c_str(), "wb");
    std::vector<char> zeros(4410);
    std::fwrite(zeros.data(), 1, zeros.size(), f);
    std::fclose(f);
  }
  // Twenty seconds of silence with a click (1 ms) at the end of every 7th buffer.
  const std::string clicks = dir + "/clicks.wav";
  {
    base::WaveOut out;
    if (base::CreateEmptyWave(clicks, out)) std::abort();
    std::vector<int16_t> block(2205, 0);
    for (int b = 0; b < 200; ++b) {
      std::fill(block.end() - 22, block.end(), int16_t(b % 7 == 3 ? 30000 : 0));
      out.file.write(block.data(), 4410);
    }
    base::FinishWave(out);
  }
  platform::FileShell shell({dir, dir, dir, dir + "/bin", ""});
  platform::IconvText text;
  base::c_error_log log(shell, text);
  platform::ScriptedPrompter prompter([](const platform::Prompt& p) {
    std::fprintf(stderr, "%s\n", p.text.c_str());
    std::abort();
  });
  base::c_reporter reporter(log, prompter);
  std::vector<double> latencies;
  size_t lostClicks = 0;
  for (auto _ : state) {
    platform::EventQueue queue;
    audio::c_play_wave_file_operation player(reporter, *audio, shell);
    audio::c_rec_wave_file_operation recorder(reporter, *audio);
    if (player.Play_Init() || player.WaveFile_Open(clicks, 0) ||
        player.WaveOutDevice_Open(-1, &queue, 2) || recorder.Rec_Init() ||
        recorder.WaveInDevice_Open(-1, &queue))
      std::abort();
    recorder.RecWave(0xFFFFFFFF, 0, 0);  // capture only: nothing is written
    platform::DeviceEvent e;
    int warm = 0;
    while (warm < 10 && queue.wait(e, std::chrono::seconds(5))) {  // the capture is under way
      uint32_t b;
      int32_t p;
      if (e.kind == platform::DeviceEventKind::CaptureData &&
          recorder.Cont_RecWave_Set(e.device, e.header, b, p, 0) == 0)
        ++warm;
    }
    player.PlayWave(0, audio::kToDataEnd, 0, audio::kNoBeep);
    std::vector<Clock::time_point> played, captured;
    const auto end = Clock::now() + std::chrono::seconds(25);
    while (Clock::now() < end &&
           (player.Get_Play_Status() == base::kRcPlaying || captured.size() < played.size())) {
      if (!queue.wait(e, std::chrono::milliseconds(500))) continue;
      const auto now = Clock::now();
      if (e.kind == platform::DeviceEventKind::PlaybackDone) {
        const bool click = e.header->bufferLength == 4410 &&
                           reinterpret_cast<const int16_t*>(e.header->data)[2204] == 30000;
        uint32_t step;
        player.Cont_PlayWave(e.device, e.header, false, step);
        if (click) played.push_back(now);
      } else {
        const auto* s = reinterpret_cast<const int16_t*>(e.header->data);
        const bool click =
            std::any_of(s, s + e.header->bytesRecorded / 2, [](int16_t v) { return v > 15000; });
        uint32_t b;
        int32_t p;
        recorder.Cont_RecWave_Set(e.device, e.header, b, p, 0);
        if (click) captured.push_back(now);
      }
    }
    // Clicks come back in order, one capture buffer each.
    for (size_t i = 0; i < std::min(played.size(), captured.size()); ++i)
      latencies.push_back(
          std::chrono::duration<double, std::milli>(captured[i] - played[i]).count());
    lostClicks += played.size() - std::min(played.size(), captured.size());
    uint32_t a, c;
    int32_t b;
    recorder.RecWave_Stop(a, b, c);
    recorder.WaveInDevice_Close();
    player.Play_Reset();
    player.WaveOutDevice_Close();
    player.WaveFile_Close();
  }
  if (latencies.empty()) {
    state.SkipWithError("no click came back through the monitor source");
    return;
  }
  double sum = 0;
  for (double l : latencies) sum += l;
  state.counters["latency_ms"] = sum / double(latencies.size());
  state.counters["latency_max_ms"] = *std::max_element(latencies.begin(), latencies.end());
  state.counters["latency_min_ms"] = *std::min_element(latencies.begin(), latencies.end());
  state.counters["clicks"] = double(latencies.size());
  state.counters["clicks_lost"] = double(lostClicks);
}
BENCHMARK(BM_CaptureLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
