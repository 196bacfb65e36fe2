/*
 * Applies a make-up gain to the delayed signal and learns that gain from speech. Measure cuts the
 * recording into segments and puts the peak of each accepted one into the history; RecomputeGain
 * derives the gain from the history's mean and the target. Process and Measure advance the same
 * envelope and delay. The gain is 0 until RecomputeGain first runs.
 */
#include "correction/leveler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "correction/sample_math.h"

namespace correction {

Leveler::Leveler(PeakEnvelope& envelope) : envelope_(envelope) {
  delay_.Resize(envelope_.Lookahead());
}

float Leveler::Process(int16_t s) {
  envelope_.Process(s);
  const int16_t d = delay_.Exchange(s);
  return float(((double(gain_) - 1.0) * dynamics_ + 1.0) * d);
}

void Leveler::ProcessBlock(const int16_t* in, float* out, int16_t* envelope, int n) {
  for (int i = 0; i < n; ++i) {
    out[i] = Process(in[i]);
    envelope[i] = envelope_.LastOutput();
  }
}

void Leveler::Measure(int16_t s) {
  const int16_t env = envelope_.Process(s);
  const int16_t d = delay_.Exchange(s);
  // Updated while waiting too, so the peak also covers samples from before the voice was detected.
  // The int conversion lets -32768 become 32768.
  segment_peak_ = std::max(segment_peak_, std::abs(int(d)));
  if (waiting_ == 1) {
    if (env >= voice_threshold_) waiting_ = 0;
    return;
  }
  if (env > voice_threshold_) ++above_count_;
  // One sample at or above V restarts the run, so a pause shorter than 4410 samples stays inside
  // the segment.
  below_run_ = env < voice_threshold_ ? below_run_ + 1 : 0;
  if (below_run_ < kSegmentEnd) return;
  if (segment_peak_ < 0 || segment_peak_ > 32768) Raise(RBFilterError::InvalidArgument);
  if (above_count_ >= kMinVoiceRun && segment_peak_ > peak_threshold_) {
    // A peak of 16384 is stored as -6.02 dB.
    AddToHistory(float(20.0 * Log10Checked(segment_peak_ / 32768.0)));
    RecomputeGain();
  }
  below_run_ = above_count_ = segment_peak_ = 0;
  waiting_ = 1;
}

void Leveler::SetNoiseLevel(double db) {
  if (!(db >= -96.0 && db <= 0.0)) Raise(RBFilterError::InvalidArgument);
  voice_threshold_ = DbToLevel16(db + 6.0);
  peak_threshold_ = DbToLevel16(db + 24.0);
}

void Leveler::SetTarget(double db) {
  if (!(db >= -90.0 && db <= 0.0)) Raise(RBFilterError::InvalidArgument);
  target_ = float(db);
  RecomputeGain();
}

void Leveler::SetDynamics(double percent) {
  if (!(percent >= 0.0 && percent <= 200.0)) Raise(RBFilterError::InvalidArgument);
  dynamics_ = float(percent * 0.01);
}

void Leveler::AddToHistory(float level) {
  if (count_ == kHistorySize) {
    for (int i = 1; i < kHistorySize; ++i) history_[size_t(i - 1)] = history_[size_t(i)];
    --count_;
  }
  history_[size_t(count_++)] = level;
}

void Leveler::LoadHistory(const std::vector<float>& levels) {
  count_ = 0;
  for (float v : levels) {
    if (count_ == kHistorySize) break;
    // This also drops the 1.0 that the store returns for an unreadable entry.
    if (!(v >= -96.0f && v <= 0.0f)) continue;  // out of range, or not a number
    history_[size_t(count_++)] = v;
  }
  Reset();
  RecomputeGain();
}

void Leveler::RecomputeGain() {
  long double sum = 0.0L;
  for (int i = 0; i < count_; ++i) {
    weights_[size_t(i)] = 1.0f / float(count_);
    sum += static_cast<long double>(weights_[size_t(i)]) * history_[size_t(i)];
  }
  // A target of -6 and a mean of -16 give b = 10 dB and a gain of 3.16; an empty history counts as
  // a mean of 0 dB.
  const float b = float(static_cast<long double>(target_) - sum);
  gain_ = float(PowChecked(10.0, double(b) * 0.05));
  // The same mix as in Process, because the limiter predicts the levelled signal from it.
  envelope_.SetGain(float(double(gain_) * dynamics_ + 1.0 - dynamics_));
}

double Leveler::HistoryMean() const {
  if (count_ == 0) return 0.0;
  const float weight = 1.0f / float(count_);
  long double sum = 0.0L;
  for (int i = 0; i < count_; ++i) sum += static_cast<long double>(history_[size_t(i)]) * weight;
  return double(sum);
}

std::vector<float> Leveler::HistoryCopy() const {
  return std::vector<float>(history_.begin(), history_.begin() + count_);
}

void Leveler::Reset() {
  waiting_ = 1;
  // The shared envelope is not touched here; RBFilter::Reset resets it separately.
  below_run_ = above_count_ = segment_peak_ = 0;
  delay_.Clear();
}

}  // namespace correction
