#pragma once
// PeakLimiter: holds peaks down to the target level. Predicts the level after the
// leveler from the shared PeakEnvelope (its last output times its gain) and, while
// that prediction is above T, applies g = (L/T)^-0.98, engaged over 22 samples.
// Reads the envelope, which must outlive it; owns nothing else. Engine thread only.

#include <cstdint>

#include "correction/peak_envelope.h"

namespace correction {

class PeakLimiter {
 public:
  enum State : int { kIdle = 0, kAttack = 1, kEngaged = 2, kRelease = 3 };

  explicit PeakLimiter(const PeakEnvelope& envelope);
  // The limiter stage on v (the leveler's output).
  float Process(float v);
  // Process on each of n values in place, where envelope[i] is the envelope's last
  // output when values[i] left the leveler.
  void ProcessBlock(float* values, const int16_t* envelope, int n);
  // T = trunc(10^(db x 0.05) x 32767) and its normalisation; InvalidArgument
  // outside -90..0.
  void SetTarget(double db);
  // depth = percent x 0.01; InvalidArgument outside 0..100.
  void SetDepth(double percent);
  // Idle, engagement at the floor.
  void Reset();

  int16_t Threshold() const { return threshold_; }
  float Normalisation() const { return normalisation_; }
  int CurrentState() const { return state_; }

 private:
  // The step on v with the envelope's output and gain as given.
  float Limit(float v, int16_t envelope, float gain);

  const PeakEnvelope& envelope_;
  int16_t threshold_;
  float slope_ = 0.02f;
  float exponent_;
  float normalisation_;
  float attack_;
  float release_;
  float floor_;
  float engagement_;
  float depth_ = 1.0f;
  int state_ = kIdle;
};

}  // namespace correction
