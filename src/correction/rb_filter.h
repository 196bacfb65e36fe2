#pragma once
// RBFilter: the voice-correction chain that every recorded buffer passes through:
// noise gate, leveler and limiter, with a total delay of exactly one buffer (2205
// samples). Owns its components (created by Open, destroyed by Close), the output
// delay, the pending count and the silence sample; keeps the DC history in the
// settings store it is given. One instance for the whole run; engine thread only.
//
// Every operation that returns int gives an RBFilterError value and never throws;
// the getters give 0, false or 0.0 where they cannot answer.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "correction/dc_history_store.h"
#include "correction/delay_line.h"
#include "platform/registry.h"
#include "platform/wave_header.h"

namespace correction {

class Gate;
class PeakEnvelope;
class Leveler;
class PeakLimiter;

class RBFilter {
 public:
  static constexpr int kBufferSamples = 2205;  // one 0.1 s buffer
  static constexpr uint32_t kBufferBytes = 4410;
  enum RangeMode : int { kRangeSilence = 1, kRangeGain = 2 };

  // The DC history lives under settingsKey + "\RBFilter" in registry.
  explicit RBFilter(platform::Registry& registry,
                    const std::string& settingsKey = DCHistoryStore::kSettingsKey);
  ~RBFilter();
  RBFilter(const RBFilter&) = delete;
  RBFilter& operator=(const RBFilter&) = delete;

  // Creates the chain and loads the DC history. Once only.
  int Open();
  // Saves the DC history and destroys the chain; final.
  int Close();
  // Corrects one captured buffer (at most 4410 bytes, even) into out, which must hold
  // 4410 bytes and may be in itself. out->bufferLength becomes the bytes of the
  // previous buffer that the delay has brought out; peakDb the peak level of the
  // output (whole dB, -96 for silence). An empty input flushes what is held and
  // resets the chain.
  int Process(const platform::WaveHeader* in, platform::WaveHeader* out, int& peakDb);
  // Like Process, but each sample becomes sample x gain (mode 2), the silence sample
  // (mode 1) or 0 (any other mode), undelayed; the components are left alone.
  int ProcessRange(const platform::WaveHeader* in, platform::WaveHeader* out, float gain, int mode);
  // Counts a room-noise buffer into the gate threshold and the leveler's thresholds.
  int MeasureNoise(const platform::WaveHeader* in);
  // Runs a test-recording buffer through the speech-peak measurement.
  int MeasureSpeech(const platform::WaveHeader* in);
  // The gate threshold in dB (-96 when 0); 0.0 when it cannot be read.
  double GetNoiseThresholdDb();
  // Empties the DC history and recomputes the gain.
  int ClearDCHistory();
  bool HasFullDCHistory();
  int GetDCHistoryCount();
  // Target level in dB, -90..0.
  int SetTarget(double db);
  // Gate depth, 0..100 percent.
  int SetNoiseGate(double percent);
  // Leveler depth, 0..200 percent; takes effect in the limiter's prediction only at
  // the next gain recomputation.
  int SetDynamics(double percent);
  // Limiter depth, 0..100 percent.
  int SetLimiter(double percent);
  // Forgets the noise average; the threshold stays. Does nothing unless open.
  void ClearNoiseMeasurement();
  // The mean of the DC history in dB; 0.0 unless open.
  double GetDCHistoryMean();
  // Keeps up to 2205 samples of the buffer as the silence sample.
  void CaptureSilence(const platform::WaveHeader* in);

  // The sample count of the previous buffer, still inside the chain.
  int PendingCount() const { return pending_; }

 private:
  void RequireOpen() const;
  // How many samples a buffer of n samples runs through the chain in Process.
  int SamplesToRun(int n) const;
  void SetPending(int n);
  void Reset();
  template <class T>
  T& Need(const std::unique_ptr<T>& component) const;

  DCHistoryStore store_;
  std::unique_ptr<Gate> gate_;
  std::unique_ptr<PeakEnvelope> envelope_;
  std::unique_ptr<Leveler> leveler_;
  std::unique_ptr<PeakLimiter> limiter_;
  DelayLine output_delay_;
  int pending_ = 0;
  bool opened_ = false;
  bool closed_ = false;
  std::array<int16_t, kBufferSamples> silence_{};
  // Working storage of Process: the samples, the leveled values and the envelope.
  std::array<int16_t, kBufferSamples> samples_{};
  std::array<float, kBufferSamples> levels_{};
  std::array<int16_t, kBufferSamples> envelope_levels_{};
};

}  // namespace correction
