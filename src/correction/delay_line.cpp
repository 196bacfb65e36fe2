#include "correction/delay_line.h"

#include <algorithm>

#include "correction/rb_filter_error.h"

namespace correction {

void DelayLine::Resize(int n) {
  if (n < 0 || n > kMaxSize) Raise(RBFilterError::InvalidArgument);
  std::vector<int16_t> ring(static_cast<size_t>(n), 0);  // a failed allocation keeps the old ring
  ring_.swap(ring);
  pos_ = 0;
}

void DelayLine::Clear() {
  std::fill(ring_.begin(), ring_.end(), int16_t(0));
  pos_ = 0;
}

}  // namespace correction
