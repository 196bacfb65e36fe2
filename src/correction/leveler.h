#pragma once
// Leveler: the make-up gain G that brings speech to the target level, learned from
// the speech peaks of a test recording (the DC history, at most 16 levels in dB).
// Owns its 550-sample delay and the history; feeds the PeakEnvelope it shares with
// the PeakLimiter, and keeps the envelope gain that the limiter predicts from.
// Engine thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "correction/delay_line.h"
#include "correction/peak_envelope.h"

namespace correction {

class Leveler {
 public:
  static constexpr int kHistorySize = 16;
  static constexpr int kSegmentEnd = 4410;   // samples below V that end a segment
  static constexpr int kMinVoiceRun = 1102;  // samples above V a segment needs

  // Works on envelope, which must outlive the leveler.
  explicit Leveler(PeakEnvelope& envelope);
  // The gain stage on s (the gate's output), delayed by the envelope's lookahead.
  float Process(int16_t s);
  // Process on each of n samples into out, with the envelope's output after each
  // sample (what the limiter reads) into envelope.
  void ProcessBlock(const int16_t* in, float* out, int16_t* envelope, int n);
  // The speech measurement on a raw sample of the test recording.
  void Measure(int16_t s);
  // The voice threshold V 6 dB and the peak threshold P 24 dB above db (-96..0).
  void SetNoiseLevel(double db);
  // target = db (-90..0), then G and the envelope gain are recomputed.
  void SetTarget(double db);
  // dynamics = percent x 0.01 (0..200); nothing is recomputed.
  void SetDynamics(double percent);
  // The history loading rule: the first 16 values within -96..0, measuring state
  // reset, gain recomputed. An empty list clears the history.
  void LoadHistory(const std::vector<float>& levels);
  int HistoryCount() const { return count_; }
  bool HistoryFull() const { return count_ == kHistorySize; }
  // The mean of the history in dB; 0 when empty.
  double HistoryMean() const;
  std::vector<float> HistoryCopy() const;
  // The measuring state reset and the delay cleared; history and G are kept.
  void Reset();

  float Gain() const { return gain_; }
  int16_t VoiceThreshold() const { return voice_threshold_; }
  int16_t PeakThreshold() const { return peak_threshold_; }

 private:
  void AddToHistory(float level);
  void RecomputeGain();

  PeakEnvelope& envelope_;
  DelayLine delay_;
  std::array<float, kHistorySize> history_{};  // oldest first
  std::array<float, kHistorySize> weights_{};
  int count_ = 0;
  int segment_peak_ = 0;
  float gain_ = 0.0f;
  int above_count_ = 0;
  int below_run_ = 0;
  int16_t voice_threshold_ = 0;
  int16_t peak_threshold_ = 0;
  int waiting_ = 1;
  float dynamics_ = 1.0f;
  float target_ = -6.0f;
};

}  // namespace correction
