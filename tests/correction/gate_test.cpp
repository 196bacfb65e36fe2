// Gate: the noise gate and the noise statistics behind its threshold.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "correction/gate.h"
#include "filter_fixture.h"
#include "raises.h"

using correction::Gate;
using correction::RBFilterError;
using correction_test::Noise;
using correction_test::RaisedBy;

namespace {

// The level in dB against 32768 of one noise sample, as the statistics count it.
double SampleDb(int s) { return 20.0 * std::log10(s / 32768.0); }

std::vector<int16_t> Gated(Gate& gate, const std::vector<int16_t>& in) {
  std::vector<int16_t> out;
  for (int16_t s : in) out.push_back(gate.Process(s));
  return out;
}

std::vector<int16_t> Tone(size_t n, double amplitude) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i)
    s[i] = int16_t(amplitude * std::sin(2 * M_PI * 200.0 * double(i) / 22050));
  return s;
}

TEST(Gate, WithoutANoiseMeasurementItNeverCloses) {
  Gate gate;
  EXPECT_EQ(gate.Lookahead(), 440);
  std::vector<int16_t> in = Noise(30000, 40, 5);
  in.insert(in.end(), 10000, 0);
  std::vector<int16_t> out = Gated(gate, in);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i < 440 ? 0 : in[i - 440]) << i;
  EXPECT_EQ(gate.CurrentState(), Gate::kOpen);
}

TEST(Gate, NoiseThresholdIs15DbAboveTheAverageNoise) {
  struct Case {
    std::vector<int16_t> noise;
    int16_t threshold;
    int count;
  } cases[] = {
      {std::vector<int16_t>(100, 100), 562, 100},  // -50.3 dB + 15 dB
      {{0, -5, -32768, 0}, 0, 0},                  // zero and negative samples do not count
      {{-3, 100, 0, -100}, 562, 1},
      {std::vector<int16_t>(10, 32767), 32767, 10},  // 15 dB above full scale saturates
      {std::vector<int16_t>(10, 1), 5, 10},          // -90.3 dB + 15 dB: trunc(5.62)
  };
  for (const Case& c : cases) {
    Gate gate;
    for (int16_t s : c.noise) gate.AddNoise(s);
    EXPECT_EQ(gate.Threshold(), c.threshold);
    EXPECT_EQ(gate.NoiseCount(), c.count);
  }
  Gate gate;
  EXPECT_EQ(gate.ThresholdDb(), -96.0);
  for (int i = 0; i < 10; ++i) gate.AddNoise(100);
  EXPECT_DOUBLE_EQ(gate.ThresholdDb(), 20.0 * std::log10(562.0 / 32767));
  for (int i = 0; i < 10; ++i) gate.AddNoise(32767);
  EXPECT_LT(gate.Threshold(), 32767);  // the average of both, not the last sample
  gate.ClearNoise();
  EXPECT_EQ(gate.NoiseCount(), 0);
  EXPECT_EQ(gate.NoiseSum(), 0.0);
  EXPECT_GT(gate.Threshold(), 562);  // T stays until the next counted sample
  gate.AddNoise(100);
  EXPECT_EQ(gate.Threshold(), 562);
}

TEST(Gate, After4410CountedSamplesTheAverageBecomesExponential) {
  Gate gate;
  for (int i = 0; i < 4410; ++i) gate.AddNoise(100);
  const double full = gate.NoiseSum();
  EXPECT_NEAR(full, 4410 * SampleDb(100), 1e-6);
  gate.AddNoise(1000);  // the 4411th
  EXPECT_EQ(gate.NoiseCount(), 4410);
  EXPECT_NEAR(gate.NoiseSum(), full * (1 - 1.0 / 4410) + SampleDb(1000), 1e-6);
  gate.AddNoise(0);
  EXPECT_EQ(gate.NoiseCount(), 4410);
}

TEST(Gate, ClosesToTheFloorBetweenSoundsAndOpensAgain) {
  // Threshold 562 (room noise of 100); a tone, half a second of quiet room, a tone.
  struct Case {
    double depth;  // percent
  } cases[] = {{100}, {50}, {0}};
  for (const Case& c : cases) {
    Gate gate;
    for (int i = 0; i < 100; ++i) gate.AddNoise(100);
    gate.SetDepth(c.depth);
    std::vector<int16_t> in = Tone(11025, 8000);
    std::vector<int16_t> quiet = Noise(22050, 20, 9);
    in.insert(in.end(), quiet.begin(), quiet.end());
    std::vector<int16_t> tone = Tone(11025, 8000);
    in.insert(in.end(), tone.begin(), tone.end());
    std::vector<int16_t> out = Gated(gate, in);

    const float floor = float(std::pow(10.0, -2.4));
    const double closed = (double(floor) - 1.0) * float(c.depth * 0.01) + 1.0;
    // The level leads the delayed signal, so the gate starts closing while the end of
    // the tone is still coming out; until then the tone passes untouched.
    for (size_t i = 440; i < 11025 + 100; ++i) ASSERT_EQ(out[i], in[i - 440]) << "open, " << i;
    // -96 dB in 8820 samples: the floor (-48 dB) after 4410, well inside the pause.
    for (size_t i = 11025 + 440 + 6000; i < 33075; ++i)
      ASSERT_EQ(out[i], int16_t(float(closed * in[i - 440])))
          << "closed, depth " << c.depth << ", " << i;
    // +96 dB in 1102 samples: open again 551 samples after the level crosses T.
    for (size_t i = 33075 + 440 + 1200; i < out.size(); ++i)
      ASSERT_EQ(out[i], in[i - 440]) << "reopened, " << i;
  }
}

TEST(Gate, DepthOutsideItsRangeIsRefused_ResetReopensAndKeepsTheThreshold) {
  Gate gate;
  for (double p : {-0.1, 100.1, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(RaisedBy([&] { gate.SetDepth(p); }), RBFilterError::InvalidArgument) << p;
  for (int i = 0; i < 100; ++i) gate.AddNoise(100);
  Gated(gate, std::vector<int16_t>(10000, 0));
  EXPECT_EQ(gate.CurrentState(), Gate::kClosed);
  gate.Reset();
  EXPECT_EQ(gate.CurrentState(), Gate::kOpen);
  EXPECT_EQ(gate.CurrentGain(), 1.0f);
  EXPECT_EQ(gate.Threshold(), 562);
  EXPECT_EQ(gate.NoiseCount(), 100);
}

}  // namespace
