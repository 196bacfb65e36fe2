#pragma once
// GeneratorSource: a SampleSource computed sample by sample from its index, e.g. a
// test tone. Tone() gives a sine of a frequency and peak level.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/sample_source.h"

namespace platform {

class GeneratorSource final : public SampleSource {
 public:
  explicit GeneratorSource(std::function<int16_t(uint64_t index)> sample)
      : sample_(std::move(sample)) {}

  void read(int16_t* out, size_t n) override;
  void skip(size_t n) override { index_ += n; }
  uint64_t position() const { return index_; }

  // A sine of hz at rate, with the given peak (0..32767).
  static std::shared_ptr<GeneratorSource> Tone(double hz, uint32_t rate, int16_t peak);

 private:
  std::function<int16_t(uint64_t)> sample_;
  uint64_t index_ = 0;
};

}  // namespace platform
