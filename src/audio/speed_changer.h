#pragma once
// c_speed_changer: changes the playback speed of speech without changing its pitch
// (x0.75 to x2.00), by a synchronized overlap-add: segments of 1200 samples taken
// every `hop` input samples (hop = whole part of 1000 / ratio) are laid down every
// 1000 samples, each aligned with the tail before it by the lag (-100..+99) of best
// sign agreement and crossfaded linearly over the overlap. The player feeds it one
// block (up to 2205 samples) at a time and takes back the fixed output count of the
// speed type. Everything is single precision: the sign-agreement sums, the weight
// i / len of the crossfade and the mix w * in + (1 - w) * out.
//
// The output backlog grows slowly at x1.50 and x2.00 (the hop is truncated). When
// the next segment would not fit in the 40000-sample accumulator (after about 55
// and 100 minutes without a reset), the oldest backlog is discarded down to the 5000
// samples a reset starts with; nothing is ever written past the accumulator's end.
//
// Owned by the player; its accumulators are allocated once, at construction.
// Engine thread only.

#include <cstdint>
#include <memory>

#include "base/result_code.h"

namespace audio {

class c_speed_changer {
 public:
  static constexpr int32_t kCapacity = 40000;     // samples in each accumulator
  static constexpr int32_t kSynthesisHop = 1000;  // output samples between segments
  static constexpr int32_t kSegment = 1200;       // samples per segment
  static constexpr int32_t kLagLow = -100, kLagHigh = 99;
  static constexpr int32_t kStart = 5000;  // m_OutEnd and m_OutPos after a reset

  c_speed_changer();

  // Empties both accumulators: m_InCount 0, m_OutEnd = m_OutPos = 5000, the first
  // 10000 samples of each cleared.
  void Speed_Reset();
  void Set_SpeedType(int32_t type) { m_Type = type; }
  void Set_SpeedRatio(double ratio) { m_Ratio = ratio; }
  double Get_SpeedRatio() const { return m_Ratio; }
  int32_t Get_SpeedType() const { return m_Type; }
  // Takes count input samples (at most 2205) and writes OutputCount(type) samples.
  base::ResultCode Speed_Process(const float* in, float* out, uint32_t count, uint32_t& outCount);

  // The ratio (output/input) of a speed type, as the player sets it (1.0 for types
  // 2 and 7, which are not processed; 0 for a type outside 1..7).
  static double RatioOf(int32_t type);
  // Output samples per call for a speed type (0 for types it does not process).
  static uint32_t OutputCount(int32_t type);
  // The analysis hop: the whole part of 1000 / ratio.
  static int32_t HopOf(double ratio);

  std::unique_ptr<float[]> m_pIn;   // input not yet consumed, from index 0
  std::unique_ptr<float[]> m_pOut;  // synthesized output; index 0 is handed out next
  uint32_t m_InCount = 0;
  int32_t m_OutEnd = kStart;
  int32_t m_OutPos = kStart;
  double m_Ratio = 1.0;
  int32_t m_Type = 0;

 private:
  // The lag of best sign agreement between the input and the tail at m_OutPos.
  int32_t BestLag() const;
  void LaySegment(int32_t lag);
  void DiscardBacklog();
};

}  // namespace audio
