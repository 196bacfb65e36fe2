// The WAV reader and the block reads every player and analysis makes: opening the
// layout of a one-hour book file, and reading its data in 0.1 s blocks.

#include <benchmark/benchmark.h>

#include "base/wave_layout.h"
#include "bench_support.h"

namespace {

const std::string& HourFile() {
  static std::string path = bench::SpeechLikeWav(bench::DataFolder() + "/hour.wav", 3600);
  return path;
}

void BM_ReadWaveLayout(benchmark::State& state) {
  platform::RiffFile file;
  if (file.open(HourFile(), platform::OpenMode::Read) != 0) std::abort();
  base::WaveLayout layout;
  for (auto _ : state) benchmark::DoNotOptimize(base::ReadWaveLayout(file, layout));
}
BENCHMARK(BM_ReadWaveLayout);

void BM_ReadHourInBlocks(benchmark::State& state) {
  platform::RiffFile file;
  if (file.open(HourFile(), platform::OpenMode::Read) != 0) std::abort();
  base::WaveLayout layout;
  uint8_t block[4410];
  for (auto _ : state) {
    base::ReadWaveLayout(file, layout);
    uint32_t left = layout.dataLength;
    while (left > 0) {
      int32_t n = int32_t(std::min<uint32_t>(left, sizeof block));
      benchmark::DoNotOptimize(file.read(block, n));
      left -= uint32_t(n);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * layout.dataLength);
}
BENCHMARK(BM_ReadHourInBlocks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
