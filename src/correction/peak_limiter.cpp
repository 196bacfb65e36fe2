/*
 * Reduces values whose predicted level exceeds the threshold. Limit computes the prediction from
 * the envelope, moves the state machine that fades the reduction in and out, and scales the value.
 * Process reads the envelope directly, so it must follow the leveler's step for the same sample;
 * ProcessBlock takes the recorded outputs instead.
 */
#include "correction/peak_limiter.h"

#include <algorithm>
#include <cmath>

#include "correction/sample_math.h"

namespace correction {

// The members are built in declaration order, which this relies on: exponent_ needs slope_,
// normalisation_ needs threshold_ and exponent_, and engagement_ needs floor_.
PeakLimiter::PeakLimiter(const PeakEnvelope& envelope)
    : envelope_(envelope),
      threshold_(DbToLevel16(-6.0)),
      exponent_(slope_ - 1.0f),
      normalisation_(float(1.0 / PowChecked(threshold_, exponent_))),
      attack_(float(std::pow(10.0, 4.8 / 22))),    // +96 dB in 22 samples
      release_(float(std::pow(10.0, -4.8 / 22))),  // -96 dB in 22 samples
      floor_(float(std::pow(10.0, -4.8))),         // -96 dB
      engagement_(floor_) {}

float PeakLimiter::Process(float v) { return Limit(v, envelope_.LastOutput(), envelope_.Gain()); }

void PeakLimiter::ProcessBlock(float* values, const int16_t* envelope, int n) {
  const float gain = envelope_.Gain();
  for (int i = 0; i < n; ++i) values[i] = Limit(values[i], envelope[i], gain);
}

float PeakLimiter::Limit(float v, int16_t envelope, float gain) {
  const float level = float(double(envelope) * gain);
  // Capped only for the comparisons with the threshold; the reduction below uses the uncapped
  // level.
  const int level16 = static_cast<int>(std::min(level, 32767.0f));
  switch (state_) {
    case kIdle:
      engagement_ = floor_;
      if (level16 > threshold_) state_ = kAttack;
      // The sample that triggers the attack still passes unchanged; the fade starts with the next
      // one.
      return v;
    case kAttack:
      if (RampUp(engagement_, attack_)) state_ = kEngaged;
      if (level16 < threshold_) state_ = kRelease;
      break;
    case kEngaged:
      engagement_ = 1.0f;
      if (level16 < threshold_) state_ = kRelease;
      break;
    case kRelease:
      if (RampDown(engagement_, release_, floor_)) state_ = kIdle;
      if (level16 > threshold_) state_ = kAttack;
      break;
    default:
      Raise(RBFilterError::InvalidState);
  }
  double g = 1.0;
  // At twice the threshold g is 2^-0.98 = 0.507, leaving 1.014 times the threshold; below it, min
  // holds g at 1. A level of 0 or less skips the power.
  if (level > 0.0f) g = std::min(1.0, double(normalisation_) * PowChecked(level, exponent_));
  return float(((g - 1.0) * depth_ * engagement_ + 1.0) * v);
}

void PeakLimiter::SetTarget(double db) {
  if (!(db >= -90.0 && db <= 0.0)) Raise(RBFilterError::InvalidArgument);
  // -6 dB gives 16422, and the lowest input, -90 dB, still gives 1. A zero threshold would have no
  // usable normalisation.
  const double v = PowChecked(10.0, db * double(0.05f)) * 32767.0;
  const int16_t threshold =
      v >= 32767.0 ? int16_t(32767) : static_cast<int16_t>(static_cast<int>(v));
  if (threshold == 0) Raise(RBFilterError::MathError);
  threshold_ = threshold;
  normalisation_ = float(1.0 / PowChecked(threshold_, exponent_));
}

void PeakLimiter::SetDepth(double percent) {
  if (!(percent >= 0.0 && percent <= 100.0)) Raise(RBFilterError::InvalidArgument);
  depth_ = float(percent * 0.01);
}

void PeakLimiter::Reset() {
  state_ = kIdle;
  engagement_ = floor_;
}

}  // namespace correction
