#pragma once
// SamplesSource: a SampleSource over a list of samples, then silence.

#include <cstdint>
#include <vector>

#include "platform/sample_source.h"

namespace platform {

class SamplesSource final : public SampleSource {
 public:
  explicit SamplesSource(std::vector<int16_t> samples) : samples_(std::move(samples)) {}

  void read(int16_t* out, size_t n) override;
  void skip(size_t n) override { pos_ += n; }
  uint64_t position() const { return pos_; }

 private:
  std::vector<int16_t> samples_;
  uint64_t pos_ = 0;
};

}  // namespace platform
