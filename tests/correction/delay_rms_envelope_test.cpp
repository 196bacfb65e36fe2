// DelayLine, RmsDetector and PeakEnvelope: the delay and the two level detectors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "correction/delay_line.h"
#include "correction/peak_envelope.h"
#include "correction/rms_detector.h"
#include "filter_fixture.h"
#include "raises.h"

using correction::DelayLine;
using correction::PeakEnvelope;
using correction::RBFilterError;
using correction::RmsDetector;
using correction_test::Noise;
using correction_test::RaisedBy;

namespace {

TEST(DelayLine, GivesBackTheSampleOfNExchangesEarlier) {
  for (int n : {0, 1, 440, 22050}) {
    DelayLine d;
    d.Resize(n);
    for (int i = 0; i < n + 300; ++i) {
      const int16_t got = d.Exchange(int16_t(i + 1));
      EXPECT_EQ(got, i < n ? 0 : int16_t(i + 1 - n)) << "size " << n << " at " << i;
      if (got != (i < n ? 0 : int16_t(i + 1 - n))) break;
    }
  }
}

TEST(DelayLine, ClearAndResizeZeroFill_BadSizesChangeNothing) {
  DelayLine d;
  d.Resize(3);
  for (int16_t s : {7, 8, 9}) d.Exchange(s);
  EXPECT_EQ(RaisedBy([&] { d.Resize(-1); }), RBFilterError::InvalidArgument);
  EXPECT_EQ(RaisedBy([&] { d.Resize(22051); }), RBFilterError::InvalidArgument);
  EXPECT_EQ(d.Size(), 3);
  EXPECT_EQ(d.Exchange(1), 7);  // the ring survived the refused sizes

  d.Clear();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.Exchange(5), 0);
  EXPECT_EQ(d.Exchange(5), 5);
  d.Resize(2);
  EXPECT_EQ(d.Exchange(1), 0);
  EXPECT_EQ(d.Exchange(2), 0);
  EXPECT_EQ(d.Exchange(3), 1);
}

TEST(RmsDetector, ReportsTheLevelOfTheWindowBeforeTheSample) {
  RmsDetector rms;
  EXPECT_EQ(rms.Lookahead(), 440);
  std::vector<int16_t> got;
  for (int i = 0; i < 300; ++i) got.push_back(rms.Process(1000));
  EXPECT_EQ(got[0], 0);
  EXPECT_NEAR(got[55], 500, 1);
  EXPECT_NEAR(got[220], 1000, 1);  // 220 samples have entered
  EXPECT_NEAR(got[299], 1000, 1);

  rms.Clear();
  EXPECT_EQ(rms.Process(1000), 0);

  RmsDetector full;
  for (int i = 0; i < 221; ++i) full.Process(-32768);
  EXPECT_EQ(full.Process(-32768), 32767);  // 32768 capped
  EXPECT_EQ(RaisedBy([] { RmsDetector bad(0); }), RBFilterError::InvalidArgument);
}

TEST(RmsDetector, SilenceAfterLoudSoundReadsZero) {
  // The running sum has seen large squares come and go; the window is now empty of
  // sound and the level must be 0, never the square root of a rounding residue below 0.
  RmsDetector rms;
  for (int16_t s : Noise(50000, 32767, 3)) rms.Process(s);
  int16_t level = -1;
  for (int i = 0; i < 221; ++i) level = rms.Process(0);
  EXPECT_EQ(level, 0);
}

std::vector<int16_t> EnvelopeOf(const std::vector<int16_t>& in, PeakEnvelope& env) {
  std::vector<int16_t> out;
  for (int16_t s : in) out.push_back(env.Process(s));
  return out;
}

TEST(PeakEnvelope, RisesAheadOfAPeakAndReachesItTwoBlocksLater) {
  // An impulse at sample 600 (third block, offset 50): its breakpoint is placed when
  // that block is full (sample 824), the envelope climbs from the next sample on and
  // reaches full scale 549 samples after the impulse entered, just before the
  // leveler's 550-sample delay brings the impulse out.
  PeakEnvelope env;
  EXPECT_EQ(env.Lookahead(), 550);
  std::vector<int16_t> in(2000, 0);
  in[600] = 32767;
  std::vector<int16_t> out = EnvelopeOf(in, env);
  for (int t = 0; t <= 824; ++t) ASSERT_EQ(out[size_t(t)], 0) << t;
  EXPECT_GT(out[825], 0);
  for (int t = 826; t <= 1149; ++t) ASSERT_GT(out[size_t(t)], out[size_t(t - 1)]) << t;
  EXPECT_EQ(out[1149], 32767);
  EXPECT_LT(out[1150], 32767);
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
  EXPECT_EQ(env.LastOutput(), out.back());
}

TEST(PeakEnvelope, TheLargerMagnitudeOfABlockWins) {
  struct Case {
    int16_t positive, negative;
    int16_t peak;  // the envelope's top
  } cases[] = {
      {100, -200, int16_t(200.0 / 32768 * 32767)},
      {200, -100, 200},
      {-32768 + 1, -32768, 32767},  // a full negative swing is full scale
      {150, -150, 150},             // a tie goes to the maximum
  };
  for (const Case& c : cases) {
    PeakEnvelope env;
    std::vector<int16_t> in(2000, 0);
    in[300] = c.positive;
    in[310] = c.negative;
    std::vector<int16_t> out = EnvelopeOf(in, env);
    EXPECT_NEAR(*std::max_element(out.begin(), out.end()), c.peak, 1)
        << c.positive << " " << c.negative;
  }
}

TEST(PeakEnvelope, ResetClearsTheBreakpointsButKeepsTheGain) {
  PeakEnvelope env;
  env.SetGain(0.25f);
  std::vector<int16_t> loud(1000, 20000);
  EnvelopeOf(loud, env);
  EXPECT_GT(env.LastOutput(), 0);
  env.Reset();
  EXPECT_EQ(env.LastOutput(), 0);
  EXPECT_EQ(env.Gain(), 0.25f);
  std::vector<int16_t> out = EnvelopeOf(std::vector<int16_t>(600, 0), env);
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0);

  for (int b : {0, 22051})
    EXPECT_EQ(RaisedBy([b] { PeakEnvelope bad(b); }), RBFilterError::InvalidArgument);
  // Blocks so long that a breakpoint would lie beyond 2204 samples are refused when used.
  PeakEnvelope wide(2000);
  std::vector<int16_t> late(2000, 5);
  late[500] = 100;  // breakpoint at 2000 + 500
  EXPECT_EQ(RaisedBy([&] { EnvelopeOf(late, wide); }), RBFilterError::InvalidArgument);
}

}  // namespace
