/*
 * Copies samples from the list, then zeros; the position keeps counting past the end.
 */
#include "platform/sim/samples_source.h"

namespace platform {

void SamplesSource::read(int16_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i, ++pos_) out[i] = pos_ < samples_.size() ? samples_[pos_] : 0;
}

}  // namespace platform
