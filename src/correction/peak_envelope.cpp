/*
 * Turns samples into a peak curve for a signal delayed by two blocks. Process fills a block, has
 * CloseBlock make a breakpoint of it, reads the curve at position 0 and then moves the breakpoints
 * one sample into the past. The output stays 0 until the first block is full.
 */
#include "correction/peak_envelope.h"

#include <algorithm>
#include <cstddef>

#include "correction/rb_filter_error.h"
#include "correction/sample_math.h"

namespace correction {

PeakEnvelope::PeakEnvelope(int b) : block_length_(b) {
  if (b < 1 || b > 22050) Raise(RBFilterError::InvalidArgument);
  block_.assign(static_cast<size_t>(b), 0);
}

int16_t PeakEnvelope::Process(int16_t s) {
  if (block_.empty()) Raise(RBFilterError::InvalidState);
  block_[static_cast<size_t>(fill_++)] = s;
  if (fill_ >= block_length_) {
    CloseBlock();
    fill_ = 0;
  }
  // Once P1 is reached, the line to P2 takes over. With blocks of 275, P2 is set 275 to 549
  // samples ahead, so it is still ahead when the next block closes.
  double value = p1_.position > 0 ? Between(p0_, p1_) : Between(p1_, p2_);
  last_output_ = ToSample(value * 32767.0);
  --p0_.position;
  --p1_.position;
  --p2_.position;
  return last_output_;
}

void PeakEnvelope::CloseBlock() {
  p0_ = p1_;
  p1_ = p2_;
  // The block's minimum and maximum, then the first place of the one that wins.
  int mn = block_[0], mx = block_[0];
  for (int16_t s : block_) {
    mn = std::min(mn, int(s));
    mx = std::max(mx, int(s));
  }
  // Equal magnitudes count as positive. Each sign has its own divisor, so -32768 and 32767 both
  // give 1.0.
  const bool negative = mx < -mn;
  const int peak = negative ? mn : mx;
  const int at = int(std::find(block_.begin(), block_.end(), int16_t(peak)) - block_.begin());
  Breakpoint next;
  if (negative) {
    next = {block_length_ + at, float(mn * (-1.0 / 32768.0))};
  } else {
    next = {block_length_ + at, float(mx * (1.0 / 32767.0))};
  }
  if (next.position < 0 || next.position > kMaxBreakpointPosition)
    Raise(RBFilterError::InvalidArgument);
  if (next.level < 0.0f) Raise(RBFilterError::MathError);
  p2_ = next;
}

double PeakEnvelope::Between(const Breakpoint& a, const Breakpoint& c) {
  // Breakpoints coincide after a reset; this avoids dividing by zero.
  if (a.position == c.position) return 0.0;
  // Positions -100 and 300 give f = 0.25, so levels 0.2 and 0.6 yield 0.3.
  float f = float(-a.position) / float(c.position - a.position);
  return double(c.level) * f + double(a.level) * (1.0 - double(f));
}

void PeakEnvelope::Reset() {
  std::fill(block_.begin(), block_.end(), int16_t(0));
  fill_ = 0;
  p0_ = p1_ = p2_ = Breakpoint{};
  last_output_ = 0;
}

}  // namespace correction
