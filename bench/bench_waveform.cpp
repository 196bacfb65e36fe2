// The waveform control (offscreen): loading the waveform of a one-hour book against
// `cat` of the same file (goal: within 1.5x), following the cursor at playback's ten
// updates a second (goal: under 2 ms of the GUI thread per update, a move and a
// paint), and the memory of the waveform for books of 1, 3 and 10 hours (the envelope
// grows with the length, 4 bytes per 0.1 s; the picture does not).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "base/wave_writer.h"
#include "bench_support.h"
#include "phrase/ui/waveform_ctrl.h"

namespace {

constexpr int kWidth = 606, kHeight = 131;  // the control's size on the desk

const std::string& HourFile() {
  static std::string path = bench::SpeechLikeWav(bench::DataFolder() + "/hour.wav", 3600);
  return path;
}

// A book of silence of the given hours, as a sparse file (its envelope costs what any
// other book of that length costs).
std::string SilentBook(int hours) {
  const std::string path = bench::DataFolder() + "/silent-" + std::to_string(hours) + "h.wav";
  base::WaveOut out;
  if (base::CreateEmptyWave(path, out) != 0) std::abort();
  const int64_t bytes = int64_t(hours) * 3600 * 44100;
  if (out.file.truncate(44 + bytes) != 0 || out.file.seek(0, SEEK_END) < 0) std::abort();
  if (base::FinishWave(out) != 0) std::abort();
  return path;
}

int64_t FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return int64_t(in.tellg());
}

// Shows the control and waits until the platform paints it.
void Show(phrase::CWaveformCtrl& w) {
  w.resize(kWidth, kHeight);
  w.show();
  for (int i = 0; i < 1000 && !(w.windowHandle() && w.windowHandle()->isExposed()); ++i) {
    QApplication::processEvents();
    usleep(1000);
  }
  if (!w.windowHandle() || !w.windowHandle()->isExposed()) std::abort();
}

void LoadInto(phrase::CWaveformCtrl& w, const std::string& path) {
  w.SetFilePath(path);
  w.SetByteRate(44100);
  w.SetDataLength(int32_t(FileBytes(path) - 44));
  if (!w.Load()) std::abort();
  w.repaint();  // the first picture belongs to the load
}

// Resident memory of this process in bytes.
int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return int64_t(resident) * sysconf(_SC_PAGESIZE);
}

void BM_CatHour(benchmark::State& state) {
  const std::string command = "cat '" + HourFile() + "' > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * FileBytes(HourFile()));
}
BENCHMARK(BM_CatHour)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadWaveformHour(benchmark::State& state) {
  phrase::CWaveformCtrl w;
  Show(w);
  for (auto _ : state) LoadInto(w, HourFile());
  state.SetBytesProcessed(int64_t(state.iterations()) * FileBytes(HourFile()));
}
BENCHMARK(BM_LoadWaveformHour)->Unit(benchmark::kMillisecond)->UseRealTime();

// The envelope alone: the read of the file and its reduction to columns.
void BM_EnvelopeHour(benchmark::State& state) {
  phrase::CWaveEnvelope envelope;
  const int32_t columns = int32_t((FileBytes(HourFile()) - 44) / 4410);
  for (auto _ : state)
    if (!envelope.Load(HourFile(), 4410, columns)) state.SkipWithError("load failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * FileBytes(HourFile()));
}
BENCHMARK(BM_EnvelopeHour)->Unit(benchmark::kMillisecond)->UseRealTime();

// One update of playback: the cursor moves one column (the view follows) and the
// control paints. Now and then the view leaves the composed columns; that is in here.
void BM_FollowCursor(benchmark::State& state) {
  phrase::CWaveformCtrl w;
  Show(w);
  LoadInto(w, HourFile());
  std::vector<uint32_t> phrases;
  for (uint32_t p = 0; p < 36000u * 4410u; p += 13 * 4410) phrases.push_back(p);
  w.SetLists(phrases, {phrases[3], phrases[100]});
  int column = 0;
  const int composed = w.ComposeCount();
  for (auto _ : state) {
    w.SetCursor(column, 0);
    w.repaint();
    if (++column > w.GetColumns()) column = 0;
  }
  state.counters["composed_per_1000_updates"] =
      benchmark::Counter(1000.0 * (w.ComposeCount() - composed) / double(state.iterations()));
}
BENCHMARK(BM_FollowCursor)->Unit(benchmark::kMicrosecond);

void BM_WaveformMemory(benchmark::State& state) {
  const int hours = int(state.range(0));
  const std::string path = SilentBook(hours);
  const int64_t before = ResidentBytes();
  phrase::CWaveformCtrl w;
  Show(w);
  for (auto _ : state) LoadInto(w, path);
  state.counters["control_KB"] = benchmark::Counter(double(w.MemoryBytes()) / 1024.0);
  state.counters["envelope_KB"] = benchmark::Counter(double(w.EnvelopeBytes()) / 1024.0);
  state.counters["picture_KB"] =
      benchmark::Counter(double(w.MemoryBytes() - w.EnvelopeBytes()) / 1024.0);
  state.counters["resident_growth_MB"] =
      benchmark::Counter(double(ResidentBytes() - before) / (1024.0 * 1024.0));
  std::remove(path.c_str());
}
BENCHMARK(BM_WaveformMemory)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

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
