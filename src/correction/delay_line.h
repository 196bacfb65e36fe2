#pragma once
// DelayLine: a fixed delay of N 16-bit samples (0..22050). Owns its ring, sized by
// Resize and never reallocated while samples pass. Engine thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace correction {

class DelayLine {
 public:
  static constexpr int kMaxSize = 22050;

  // Sizes the ring to n samples and zero-fills it; InvalidArgument outside 0..22050.
  void Resize(int n);
  // Zero-fills the ring and rewinds the position.
  void Clear();
  // Hands back the sample of Size() exchanges earlier and keeps s in its place.
  int16_t Exchange(int16_t s) {
    if (ring_.empty()) return s;
    int16_t out = ring_[pos_];
    ring_[pos_] = s;
    if (++pos_ == ring_.size()) pos_ = 0;
    return out;
  }
  // The delay in samples.
  int Size() const { return static_cast<int>(ring_.size()); }

 private:
  std::vector<int16_t> ring_;
  size_t pos_ = 0;
};

}  // namespace correction
