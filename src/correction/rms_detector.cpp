/*
 * Sizes and zeroes the ring of squared samples, so a new or cleared detector starts from silence.
 */
#include "correction/rms_detector.h"

#include <algorithm>

namespace correction {

RmsDetector::RmsDetector(int n) : window_(n) {
  if (n < 1) Raise(RBFilterError::InvalidArgument);
  ring_.assign(static_cast<size_t>(n), 0.0);
}

void RmsDetector::Clear() {
  std::fill(ring_.begin(), ring_.end(), 0.0);
  sum_ = 0.0;
  pos_ = 0;
}

}  // namespace correction
