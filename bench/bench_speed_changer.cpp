// The speed changer on one hour of speech-like audio: its real-time factor alone
// (x_realtime: seconds of audio per second of computing, one thread), and through
// the player's whole path (blocks read from the file, speed change, conversion,
// a simulated device on the manual clock) as moriva-tool speed runs it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "audio/play_wave_file_operation.h"
#include "audio/speed_changer.h"
#include "base/error_log.h"
#include "base/reporter.h"
#include "base/wave_file_view.h"
#include "bench_support.h"
#include "platform/event_queue.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/sim/scripted_prompter.h"
#include "platform/sim/sim_audio_system.h"

namespace {

constexpr double kHourSeconds = 3600;

// The function-local static checks or generates the file on the first call only, and both
// benchmarks then share the one path.
const std::string& HourFile() {
  static std::string path = bench::SpeechLikeWav(bench::DataFolder() + "/hour.wav", 3600);
  return path;
}

const std::vector<float>& HourSamples() {
  static std::vector<float> samples = [] {
    platform::RiffFile f;
    if (f.open(HourFile(), platform::OpenMode::Read) != 0) std::abort();
    // An hour is 3600 x 22050 = 79,380,000 samples, or 158,760,000 bytes, which still fits the
    // int32_t count of a single read; beyond about 13.5 hours it would not. The conversion below
    // does not scale, so the floats keep the 16-bit range.
    std::vector<int16_t> raw(size_t(kHourSeconds * 22050));
    f.seek(44, SEEK_SET);
    if (f.read(raw.data(), int32_t(raw.size() * 2)) != int32_t(raw.size() * 2)) std::abort();
    return std::vector<float>(raw.begin(), raw.end());
  }();
  return samples;
}

void BM_SpeedChanger(benchmark::State& state) {
  const int type = int(state.range(0));
  const std::vector<float>& in = HourSamples();
  // Room for 4/3 of an input block: 2205 x 4/3 = 2940 samples.
  std::vector<float> out(2940);
  audio::c_speed_changer s;
  s.Set_SpeedType(type);
  s.Set_SpeedRatio(audio::c_speed_changer::RatioOf(type));
  for (auto _ : state) {
    // Each pass starts from a reset state, so no pass inherits what the previous one left in the
    // changer. The hour then goes through as 36,000 blocks of 0.1 s.
    s.Speed_Reset();
    uint32_t n = 0;
    for (size_t at = 0; at < in.size(); at += 2205) {
      s.Speed_Process(in.data() + at, out.data(), uint32_t(std::min<size_t>(2205, in.size() - at)),
                      n);
      benchmark::DoNotOptimize(out.data());
    }
  }
  // kIsRate divides the total by the measured time: three passes in 6 s give 3 x 3600 / 6 = 1800.
  state.counters["x_realtime"] =
      benchmark::Counter(kHourSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpeedChanger)
    ->Arg(1)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The player plays the hour into a simulated device that keeps nothing.
void BM_PlayerAtSpeed(benchmark::State& state) {
  const int type = int(state.range(0));
  const std::string dir = bench::DataFolder();
  platform::FileShell shell({dir, dir, dir, dir + "/bin", ""});
  platform::IconvText text;
  base::c_error_log log(shell, text);
  // No message is expected here, so any prompt prints its text and ends the run instead of being
  // answered and timed.
  platform::ScriptedPrompter prompter([](const platform::Prompt& p) {
    std::fprintf(stderr, "%s\n", p.text.c_str());
    std::abort();
  });
  base::c_reporter reporter(log, prompter);
  // The player wants its beep sample beside the program.
  std::filesystem::create_directories(dir + "/share/moriva");
  std::filesystem::create_directories(dir + "/bin");
  if (FILE* f = std::fopen((dir + "/share/moriva/beep.data").c_str(), "wb")) {
    std::vector<char> zeros(4410);
    std::fwrite(zeros.data(), 1, zeros.size(), f);
    std::fclose(f);
  }
  platform::SimAudioSystem::Options options;
  options.keepPlayed = false;
  platform::SimAudioSystem sim(options);
  platform::EventQueue queue;
  for (auto _ : state) {
    // A new player for each pass puts opening and closing inside the measured time; the device
    // system and the queue are shared by the passes.
    audio::c_play_wave_file_operation player(reporter, sim, shell);
    // A nonzero result means failure, and || stops at the first one, so the steps run strictly in
    // this order. Aborting keeps a failed set-up from passing as a very fast run.
    if (player.Play_Init() || player.WaveFile_Open(HourFile(), 0) ||
        player.WaveOutDevice_Open(-1, &queue, type))
      std::abort();
    player.PlayWave(0, audio::kToDataEnd, 0, audio::kNoBeep);
    platform::DeviceEvent e;
    while (player.Get_Play_Status() == base::kRcPlaying) {
      sim.deliver(1);
      // The queue is emptied before the status is tested again. Handing each event back to the
      // player is what carries playback on, until its status is no longer kRcPlaying and the outer
      // loop ends.
      while (queue.pop(e)) {
        uint32_t step;
        player.Cont_PlayWave(e.device, e.header, false, step);
      }
    }
    player.WaveOutDevice_Close();
    player.WaveFile_Close();
  }
  state.counters["x_realtime"] =
      benchmark::Counter(kHourSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayerAtSpeed)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
