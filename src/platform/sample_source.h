#pragma once
// SampleSource: what a simulated capture device records: a stream of 16-bit mono
// samples that never ends (a file or a list of samples is followed by silence).
// Called by the device with its lock held, on whichever thread advances its clock.

#include <cstddef>
#include <cstdint>

namespace platform {

class SampleSource {
 public:
  virtual ~SampleSource() = default;
  // Fills out with the next n samples.
  virtual void read(int16_t* out, size_t n) = 0;
  // Passes over n samples (input that was lost).
  virtual void skip(size_t n) {
    int16_t scratch[1024];
    while (n > 0) {
      size_t k = n < 1024 ? n : 1024;
      read(scratch, k);
      n -= k;
    }
  }
};

}  // namespace platform
