/*
 * Computes a repeatable recording one second at a time, so memory use does not grow with the
 * length, and appends each second to the wave file between CreateEmptyWave and FinishWave. An
 * existing file is accepted by its size alone, so a change to the synthesis takes effect only once
 * the old file is deleted. A failure to create, write or finish the file aborts the process.
 */
#include "bench_support.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/wave_writer.h"

namespace bench {

std::string DataFolder() {
  const char* env = std::getenv("MORIVA_BENCH_DATA");
  std::string dir = env && *env ? env : "bench-data";
  std::filesystem::create_directories(dir);
  return dir;
}

std::string SpeechLikeWav(const std::string& path, int seconds) {
  const uint64_t bytes = 44ull + uint64_t(seconds) * 44100ull;
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) == bytes)
    return path;
  base::WaveOut out;
  if (base::CreateEmptyWave(path, out) != 0) std::abort();
  // Phrases of 0.8..3 s with 0.3..1.2 s pauses; each phrase is a few syllables of a
  // voiced tone with a slow pitch drift and a little noise.
  uint32_t rng = 12345;
  auto rnd = [&]() { return (rng = rng * 1664525u + 1013904223u) >> 8; };
  std::vector<int16_t> second(22050);
  double phase = 0;
  long remaining = 0;
  bool voiced = false;
  long total = long(seconds) * 22050;
  for (long done = 0; done < total;) {
    for (int i = 0; i < 22050; ++i, ++done) {
      if (remaining-- <= 0) {
        voiced = !voiced;
        remaining = voiced ? 17640 + long(rnd() % 48510) : 6615 + long(rnd() % 19845);
      }
      double s = 0;
      if (voiced) {
        double t = double(done) / 22050.0;
        double syllable = 0.5 - 0.5 * std::cos(2 * M_PI * 4.0 * t);
        // Summing the phase keeps the tone continuous while the pitch drifts between 110 and 170
        // Hz.
        phase += 2 * M_PI * (140 + 30 * std::sin(t * 0.7)) / 22050.0;
        s = syllable *
            (0.6 * std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase));
        // The harmonics sum to at most 0.95, so the peak stays below 11,400 plus 100 of noise,
        // well inside 16 bits.
        s *= 12000;
      }
      s += double(int(rnd() % 200) - 100);
      second[size_t(i)] = int16_t(std::lround(s));
    }
    if (out.file.write(second.data(), int32_t(second.size() * 2)) != int32_t(second.size() * 2))
      std::abort();
  }
  if (base::FinishWave(out) != 0) std::abort();
  return path;
}

}  // namespace bench
