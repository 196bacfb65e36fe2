// The level meters and the range gain.
// - One meter update as the desk makes it ten times a second per stream: both meters
//   and the status box behind them on screen (offscreen), a new level for each meter
//   and the paint it causes (goal: under 1 ms of the GUI thread per update).
// - The volume of a one-hour selection (the whole of a one-hour book, x0.9) through
//   the wave audio manager's range edit, on the simulated devices, page cache warm,
//   against `cp FILE COPY && sync COPY` (goal: within 2x). "rebuild" is the time up
//   to the undo checkpoint, "update" the whole edit with its checkpoint copies.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "audio/audio_engine.h"
#include "base/error_log.h"
#include "base/reporter.h"
#include "bench_support.h"
#include "correction/ui/correction_status_box.h"
#include "correction/ui/level_meter.h"
#include "platform/event_queue.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/posix/memory_registry.h"
#include "platform/progress.h"
#include "platform/sim/scripted_prompter.h"
#include "platform/sim/sim_audio_system.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string& HourFile() {
  static std::string path = bench::SpeechLikeWav(bench::DataFolder() + "/hour.wav", 3600);
  return path;
}

// The desk's corner: box 1035 with meters 1037 and 1047 in it.
struct MeterCorner {
  MeterCorner()
      : box(&window), out(QStringLiteral("1037"), &window), in(QStringLiteral("1047"), &window) {
    window.resize(366, 77);
    box.setGeometry(0, 0, 366, 77);
    out.setGeometry(28, 18, 324, 17);
    in.setGeometry(28, 44, 324, 12);
    in.SetSingleColour(QColor(0, 128, 255));
    box.SetBand(-12);
    box.SetStatus(1);
    window.show();
    for (int i = 0; i < 1000 && !(window.windowHandle() && window.windowHandle()->isExposed());
         ++i) {
      QApplication::processEvents();
      usleep(1000);
    }
    if (!window.windowHandle() || !window.windowHandle()->isExposed()) std::abort();
  }
  QWidget window;
  correction::CorrectionStatusBox box;
  correction::LevelMeter out, in;
};

// Levels of speech: a level that wanders by a few dB each tenth.
int LevelAt(int64_t i, int offset) { return -40 + int((i * 7 + offset) % 41); }

void BM_MeterUpdate(benchmark::State& state) {
  MeterCorner corner;
  int64_t i = 0;
  for (auto _ : state) {
    corner.in.SetLevel(LevelAt(i, 0));
    corner.out.SetLevel(LevelAt(i, 13));
    // What the next paint does with the invalidated meters (and nothing else).
    corner.window.repaint(corner.out.geometry().united(corner.in.geometry()));
    ++i;
  }
  const int repaints = corner.in.RepaintRequests() + corner.out.RepaintRequests();
  state.counters["repaints_per_update"] = benchmark::Counter(double(repaints) / double(i) / 2.0);
}
BENCHMARK(BM_MeterUpdate)->Unit(benchmark::kMicrosecond);

void BM_CpSyncHour(benchmark::State& state) {
  const std::string copy = bench::DataFolder() + "/hour-copy.wav";
  const std::string command = "cp '" + HourFile() + "' '" + copy + "' && sync '" + copy + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  std::remove(copy.c_str());
}
BENCHMARK(BM_CpSyncHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

using bench::TimingProgress;

void BM_RangeGainHour(benchmark::State& state) {
  const std::string work = bench::DataFolder() + "/range";
  for (const char* d : {"/share/moriva", "/data", "/bin", "/tmp", "/trash"})
    std::filesystem::create_directories(work + d);
  {
    std::string beep(4410, '\0');
    FILE* f = std::fopen((work + "/share/moriva/beep.data").c_str(), "wb");
    std::fwrite(beep.data(), 1, beep.size(), f);
    std::fclose(f);
  }
  const std::string book = work + "/book.wav";
  std::filesystem::copy_file(HourFile(), book, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(work + "/book.mrk");
  platform::FileShell shell({work, work + "/data", work + "/tmp", work + "/bin", work + "/trash"});
  platform::IconvText text;
  base::c_error_log log(shell, text);
  platform::ScriptedPrompter prompter;
  prompter.answerAll(platform::Answer::Ok);
  base::c_reporter reporter(log, prompter);
  TimingProgress progress;
  platform::SimAudioSystem::Options o;
  o.keepPlayed = false;
  platform::SimAudioSystem sim(o);
  platform::EventQueue queue;
  platform::MemoryRegistry settings;
  audio::c_audio_engine engine(reporter, shell, progress, sim, settings);
  auto& m = engine.manager;
  uint16_t initial = 0;
  if (m.Init() || engine.filter.Open() || m.File_Open(book, 1, -1, &queue) ||
      engine.phrase.Set_AllPhrase_info(book, initial)) {
    state.SkipWithError("the book did not open");
    return;
  }
  const uint32_t end = uint32_t(std::filesystem::file_size(book) - 44) / 4410 * 4410;
  double rebuild = 0;
  for (auto _ : state) {
    ::sync();  // the backups of the open are on disk before the clock starts
    const auto t0 = Clock::now();
    double shift = 0;
    if (m.Filter_Range(0, end, shift, 0.9f, 2) != 0) {
      state.SkipWithError("the range edit failed");
      break;
    }
    rebuild += std::chrono::duration<double>(progress.checkpoint - t0).count();
  }
  state.counters["rebuild_ms"] =
      benchmark::Counter(1000.0 * rebuild / double(std::max<int64_t>(state.iterations(), 1)));
  m.Term();
  std::filesystem::remove_all(work);
}
BENCHMARK(BM_RangeGainHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
