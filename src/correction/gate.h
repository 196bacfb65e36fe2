#pragma once
// Gate: the noise gate. Closes (down to -48 dB) while the RMS level of the signal
// stays below the threshold T, and learns T from a noise measurement: 15 dB above
// the average level of the room noise. Owns its RmsDetector and its 440-sample
// delay, which lets it open before the sound that crosses T. Engine thread only.

#include <cstdint>

#include "correction/delay_line.h"
#include "correction/rms_detector.h"

namespace correction {

class Gate {
 public:
  enum State : int { kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3 };
  static constexpr int kNoiseWindow = 4410;  // counted noise samples before the average decays

  Gate();
  // Gates s, delayed by Lookahead() samples.
  int16_t Process(int16_t s);
  // Process on each of n samples, in place.
  void ProcessBlock(int16_t* samples, int n);
  // Counts a positive sample s into the noise average and moves T from it.
  void AddNoise(int16_t s);
  // T in dB against 32767; -96 when T < 1.
  double ThresholdDb() const;
  // Forgets the noise average; T stays until the next counted sample.
  void ClearNoise();
  // depth = percent x 0.01; InvalidArgument outside 0..100.
  void SetDepth(double percent);
  // Open, unity gain, detector cleared; delay, T and noise statistics are kept.
  void Reset();
  // The delay in samples, that of the detector's lookahead.
  int Lookahead() const { return detector_.Lookahead(); }

  int16_t Threshold() const { return threshold_; }
  int NoiseCount() const { return noise_count_; }
  double NoiseSum() const { return noise_sum_; }
  int CurrentState() const { return state_; }
  float CurrentGain() const { return gain_; }

 private:
  DelayLine delay_;
  RmsDetector detector_;
  float gain_ = 1.0f;
  int16_t threshold_ = 0;
  int state_ = kOpen;
  float depth_ = 1.0f;
  float attack_;
  float release_;
  float floor_;
  double noise_sum_ = 0.0;
  int noise_count_ = 0;
};

}  // namespace correction
