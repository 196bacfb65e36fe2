/*
 * Computes samples from a running index, so successive reads join without a gap.
 */
#include "platform/sim/generator_source.h"

#include <cmath>

namespace platform {

void GeneratorSource::read(int16_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = sample_(index_++);
}

std::shared_ptr<GeneratorSource> GeneratorSource::Tone(double hz, uint32_t rate, int16_t peak) {
  // Radians per sample: 1000 Hz at 8000 gives pi/4, eight samples a cycle.
  const double step = 2.0 * M_PI * hz / double(rate);
  return std::make_shared<GeneratorSource>([step, peak](uint64_t i) {
    return int16_t(std::lround(double(peak) * std::sin(step * double(i % (1ull << 40)))));
  });
}

}  // namespace platform
