// The voice-correction filter on one hour of speech: Process with the default
// settings after a calibration (the real-time factor is the x_realtime counter),
// ProcessRange and MeasureNoise. The global operator new of this executable counts
// allocations; the allocs counter gives those made inside the timed loops.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/wave_layout.h"
#include "bench_support.h"
#include "correction/rb_filter.h"
#include "platform/posix/memory_registry.h"

namespace {
std::atomic<long> g_allocations{0};
void* Allocate(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using correction::RBFilter;
constexpr double kHourSeconds = 3600;

// The hour of speech, in memory.
const std::vector<int16_t>& Hour() {
  static std::vector<int16_t> samples = [] {
    std::string path = bench::SpeechLikeWav(bench::DataFolder() + "/hour.wav", 3600);
    platform::RiffFile file;
    base::WaveLayout layout;
    if (file.open(path, platform::OpenMode::Read) != 0 || base::ReadWaveLayout(file, layout) != 0)
      std::abort();
    std::vector<int16_t> s(layout.dataLength / 2);
    if (file.read(s.data(), int32_t(s.size() * 2)) != int32_t(s.size() * 2)) std::abort();
    return s;
  }();
  return samples;
}

struct Buffer {
  uint8_t bytes[4410];
  platform::WaveHeader header;
  Buffer() { header.data = bytes; }
  void Set(const int16_t* s, size_t n) {
    std::memcpy(bytes, s, n * 2);
    header.bufferLength = uint32_t(n * 2);
  }
};

// Default settings, 1.1 s of room noise like the file's, and the first two minutes
// of the hour as the test recording.
void Calibrate(RBFilter& filter) {
  if (filter.Open() || filter.SetTarget(-6) || filter.SetNoiseGate(50) || filter.SetDynamics(100) ||
      filter.SetLimiter(100))
    std::abort();
  uint32_t rng = 99;
  std::vector<int16_t> room(2205);
  Buffer b;
  for (int k = 0; k < 11; ++k) {
    for (auto& s : room) s = int16_t(int((rng = rng * 1664525u + 1013904223u) >> 8) % 200 - 100);
    b.Set(room.data(), room.size());
    filter.MeasureNoise(&b.header);
  }
  filter.ClearDCHistory();
  const std::vector<int16_t>& hour = Hour();
  for (size_t at = 0; at < 120 * 22050 && !filter.HasFullDCHistory(); at += 2205) {
    b.Set(hour.data() + at, 2205);
    filter.MeasureSpeech(&b.header);
  }
}

// Runs every 0.1 s buffer of the hour through op(buffer) and reports the rate.
template <class Op>
void OverTheHour(benchmark::State& state, Op op) {
  const std::vector<int16_t>& hour = Hour();
  Buffer b;
  long allocations = 0;
  for (auto _ : state) {
    const long before = g_allocations.load();
    for (size_t at = 0; at < hour.size(); at += 2205) {
      b.Set(hour.data() + at, std::min<size_t>(2205, hour.size() - at));
      if (op(b.header) != 0) std::abort();
    }
    allocations += g_allocations.load() - before;
    benchmark::DoNotOptimize(b.bytes);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(kHourSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocs"] = double(allocations);
}

void BM_ProcessHour(benchmark::State& state) {
  platform::MemoryRegistry registry;
  RBFilter filter(registry);
  Calibrate(filter);
  int peak = 0;
  OverTheHour(state, [&](platform::WaveHeader& h) { return filter.Process(&h, &h, peak); });
}
BENCHMARK(BM_ProcessHour)->Unit(benchmark::kMillisecond)->MinTime(5);

void BM_ProcessRangeHour(benchmark::State& state) {
  platform::MemoryRegistry registry;
  RBFilter filter(registry);
  Calibrate(filter);
  OverTheHour(state, [&](platform::WaveHeader& h) { return filter.ProcessRange(&h, &h, 1.4f, 2); });
}
BENCHMARK(BM_ProcessRangeHour)->Unit(benchmark::kMillisecond);

void BM_MeasureNoiseHour(benchmark::State& state) {
  platform::MemoryRegistry registry;
  RBFilter filter(registry);
  Calibrate(filter);
  OverTheHour(state, [&](platform::WaveHeader& h) { return filter.MeasureNoise(&h); });
}
BENCHMARK(BM_MeasureNoiseHour)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
