#pragma once
// RmsDetector: the moving RMS level of the last N samples (220 by default). Owns a
// ring of N squared samples divided by N and their running sum. Engine thread only.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "correction/rb_filter_error.h"

namespace correction {

class RmsDetector {
 public:
  static constexpr int kWindow = 220;

  // A window of n samples; InvalidArgument when n < 1.
  explicit RmsDetector(int n = kWindow);
  // The RMS of the window before s (capped at 32767, truncated), then takes s in.
  int16_t Process(int16_t s) {
    if (ring_.empty()) Raise(RBFilterError::InvalidState);
    // A running sum that rounding has pulled just below zero means silence.
    double level = sum_ > 0.0 ? std::sqrt(sum_) : 0.0;
    int16_t out = level >= 32767.0 ? int16_t(32767) : static_cast<int16_t>(static_cast<int>(level));
    int32_t square = int32_t(s) * int32_t(s);
    double cell = double(square) / window_;
    sum_ += cell - ring_[pos_];
    ring_[pos_] = cell;
    if (++pos_ == ring_.size()) pos_ = 0;
    return out;
  }
  // Zeroes the window, the sum and the position.
  void Clear();
  // How far the level lags the signal it describes: twice the window.
  int Lookahead() const { return 2 * static_cast<int>(ring_.size()); }

 private:
  std::vector<double> ring_;
  double window_;
  double sum_ = 0.0;
  size_t pos_ = 0;
};

}  // namespace correction
