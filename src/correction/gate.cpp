/*
 * Scales a delayed sample stream by a gain that ramps between 1 and a floor, steered by comparing
 * the detector's level with threshold_. AddNoise learns that threshold from room noise; Process
 * only reads it. Detector and delay advance together, one sample per call, so the level runs ahead
 * of the sample being scaled.
 */
#include "correction/gate.h"

#include <cmath>

#include "correction/sample_math.h"

namespace correction {

Gate::Gate()
    : detector_(RmsDetector::kWindow),
      attack_(float(std::pow(10.0, 4.8 / 1102))),    // +96 dB in 1102 samples
      release_(float(std::pow(10.0, -4.8 / 8820))),  // -96 dB in 8820 samples
      floor_(float(std::pow(10.0, -2.4))) {          // -48 dB
  // Sized in the body because delay_ is declared, and so built, before detector_.
  delay_.Resize(detector_.Lookahead());
}

int16_t Gate::Process(int16_t s) {
  const int16_t level = detector_.Process(s);
  const int16_t d = delay_.Exchange(s);
  switch (state_) {
    case kClosed:
      if (level > threshold_) state_ = kOpening;
      break;
    case kOpening:
      if (RampUp(gain_, attack_)) state_ = kOpen;
      // Tested after the ramp, so a drop in level wins even on the sample where the ramp ends.
      if (level < threshold_) state_ = kClosing;
      break;
    case kOpen:
      if (level < threshold_) state_ = kClosing;
      break;
    case kClosing:
      if (RampDown(gain_, release_, floor_)) state_ = kClosed;
      if (level > threshold_) state_ = kOpening;
      break;
    default:
      Raise(RBFilterError::InvalidState);
  }
  const float y = float(((double(gain_) - 1.0) * depth_ + 1.0) * d);
  return ToSample(y);
}

void Gate::ProcessBlock(int16_t* samples, int n) {
  for (int i = 0; i < n; ++i) samples[i] = Process(samples[i]);
}

void Gate::AddNoise(int16_t s) {
  if (s < 1) return;  // zero and negative samples do not count
  const double e = 10.0 * Log10Checked(double(int32_t(s) * int32_t(s)) * std::ldexp(1.0, -30));
  if (noise_count_ < kNoiseWindow) {
    noise_sum_ += e;
    ++noise_count_;
  } else {
    // Shedding 1/4410 of the sum first keeps it worth 4410 samples, so the quotient below becomes
    // a running average.
    noise_sum_ = noise_sum_ * (1.0 - 1.0 / kNoiseWindow) + e;
  }
  threshold_ = DbToLevel16(noise_sum_ / noise_count_ + 15.0);
}

double Gate::ThresholdDb() const {
  // Avoids the logarithm of 0; -96 is also the lowest level Leveler::SetNoiseLevel accepts.
  if (threshold_ < 1) return -96.0;
  return 20.0 * Log10Checked(double(threshold_) / 32767.0);
}

void Gate::ClearNoise() {
  noise_sum_ = 0.0;
  noise_count_ = 0;
}

void Gate::SetDepth(double percent) {
  if (!(percent >= 0.0 && percent <= 100.0)) Raise(RBFilterError::InvalidArgument);
  depth_ = float(percent * 0.01);
}

void Gate::Reset() {
  state_ = kOpen;
  gain_ = 1.0f;
  detector_.Clear();
}

}  // namespace correction
