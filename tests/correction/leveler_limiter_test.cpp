// Leveler and PeakLimiter: the make-up gain learned from speech peaks, and the
// limiter that predicts the leveled level from the shared envelope.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "correction/leveler.h"
#include "correction/peak_envelope.h"
#include "correction/peak_limiter.h"
#include "raises.h"

using correction::Leveler;
using correction::PeakEnvelope;
using correction::PeakLimiter;
using correction::RBFilterError;
using correction_test::RaisedBy;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// peak must be above 0. The level is computed in double and narrowed last, as the tests compare it
// with stored history levels for exact equality.
float Db(int peak) { return float(20.0 * std::log10(peak / 32768.0)); }

// A segment of the test recording: a steady burst of amplitude a for n samples,
// then 6000 samples of silence (more than the 0.2 s that end a segment).
void Segment(Leveler& leveler, int16_t a, int n) {
  for (int i = 0; i < n; ++i) leveler.Measure(a);
  for (int i = 0; i < 6000; ++i) leveler.Measure(0);
}

// The envelope is declared first because the leveler is constructed on a reference to it and
// writes its gain there; it is also destroyed last.
struct LevelerRig {
  PeakEnvelope envelope;
  Leveler leveler{envelope};
};

// The gain is 10^((target - mean) / 20), with an empty history counting as a mean of 0 dB. Levels
// -30 and -10 average -20, so a target of -6 asks for 14 dB, a factor of about 5.01.
TEST(Leveler, GainFollowsTargetMinusHistoryMean) {
  struct Case {
    std::vector<float> history;
    double target;
    double gain;
  } cases[] = {
      {{}, -6, std::pow(10.0, -0.3)},  // ~0.501
      {{}, 0, 1.0},
      {{-20, -20}, -20, 1.0},
      {{-30, -10}, -6, std::pow(10.0, 14.0 / 20)},
      {{-6.0206f}, -6, std::pow(10.0, 0.0206 / 20)},
  };
  for (const Case& c : cases) {
    LevelerRig r;
    r.leveler.LoadHistory(c.history);
    r.leveler.SetTarget(c.target);
    EXPECT_NEAR(r.leveler.Gain(), c.gain, 1e-6 * c.gain) << c.target;
    EXPECT_EQ(r.envelope.Gain(), r.leveler.Gain());  // dynamics 1: envelope gain = G
  }
  LevelerRig r;
  for (double t : {0.5, -90.5, double(kNaN)})
    EXPECT_EQ(RaisedBy([&] { r.leveler.SetTarget(t); }), RBFilterError::InvalidArgument) << t;
}

// Levels from -96 to 0 dB are accepted, both ends included; NaN and the rest are skipped without
// using up a place. Here 0 and -96 pass, then -1 to -14 fill the 16 places and -15 to -20 are left
// out.
TEST(Leveler, LoadingKeepsTheFirst16LevelsWithinRange) {
  LevelerRig r;
  std::vector<float> stored = {1.0f, -100.0f, kNaN, 0.0f, -96.0f, -96.5f, 0.001f};
  for (int i = 1; i <= 20; ++i) stored.push_back(-float(i));
  r.leveler.LoadHistory(stored);
  std::vector<float> expected = {0.0f, -96.0f};
  for (int i = 1; i <= 14; ++i) expected.push_back(-float(i));
  EXPECT_EQ(r.leveler.HistoryCopy(), expected);
  EXPECT_TRUE(r.leveler.HistoryFull());
  // The kept levels add up to 0 - 96 - 105 = -201, a mean of -12.5625 dB.
  EXPECT_NEAR(r.leveler.HistoryMean(), (-96.0 - 105.0) / 16, 1e-6);

  r.leveler.LoadHistory({});
  EXPECT_EQ(r.leveler.HistoryCount(), 0);
  EXPECT_EQ(r.leveler.HistoryMean(), 0.0);
  EXPECT_NEAR(r.leveler.Gain(), std::pow(10.0, -0.3), 1e-6);  // recomputed for the empty list
}

// The voice threshold V lies 6 dB above the noise and the peak threshold P 24 dB above it, as
// fractions of 32767, truncated and capped there. For noise at -20 dB, V is -14 dB: 6537.9 becomes
// 6537.
TEST(Leveler, NoiseLevelSetsVoiceAndPeakThresholds) {
  struct Case {
    double db;
    int16_t voice, peak;
  } cases[] = {
      {-50, 206, 1642},  // -44 dB and -26 dB
      {-96, 1, 8},
      {-20, 6537, 32767},  // P would be +4 dB: saturated
      {0, 32767, 32767},
  };
  for (const Case& c : cases) {
    LevelerRig r;
    r.leveler.SetNoiseLevel(c.db);
    EXPECT_EQ(r.leveler.VoiceThreshold(), c.voice) << c.db;
    EXPECT_EQ(r.leveler.PeakThreshold(), c.peak) << c.db;
  }
  LevelerRig r;
  for (double db : {-96.1, 0.1, double(kNaN)})
    EXPECT_EQ(RaisedBy([&] { r.leveler.SetNoiseLevel(db); }), RBFilterError::InvalidArgument) << db;
}

// Both conditions must hold: enough samples above V, and a peak magnitude strictly above P, so
// 1642 fails where 1643 passes. A negative burst counts by its magnitude.
TEST(Leveler, ASegmentCountsWhenLongAndLoudEnough) {
  struct Case {
    int16_t amplitude;
    int length;
    bool counted;
  } cases[] = {
      {16384, 4000, true}, {16384, 50, false},  // under 1102 samples above V
      {1642, 4000, false},                      // peak not above P
      {1643, 4000, true},  {-20000, 4000, true},
  };
  for (const Case& c : cases) {
    LevelerRig r;
    r.leveler.SetNoiseLevel(-50);  // V 206, P 1642
    r.leveler.SetTarget(-6);
    Segment(r.leveler, c.amplitude, c.length);
    ASSERT_EQ(r.leveler.HistoryCount(), c.counted ? 1 : 0) << c.amplitude << " x " << c.length;
    // An uncounted segment leaves the history empty, so there is no element 0 to read.
    if (!c.counted) continue;
    EXPECT_EQ(r.leveler.HistoryCopy()[0], Db(std::abs(c.amplitude)));
    EXPECT_NEAR(r.leveler.Gain(), std::pow(10.0, (-6.0 - Db(std::abs(c.amplitude))) / 20), 1e-5);
  }
}

// Measured segments push out the oldest level, whereas loading a list that is too long drops its
// tail. The amplitudes run from 2000 to 18000, all above P, and the level of 2000 is the one that
// goes.
TEST(Leveler, TheSeventeenthSegmentDropsTheOldest) {
  LevelerRig r;
  r.leveler.SetNoiseLevel(-50);
  std::vector<float> expected;
  for (int k = 0; k < 17; ++k) {
    Segment(r.leveler, int16_t(2000 + 1000 * k), 4000);
    if (k > 0) expected.push_back(Db(2000 + 1000 * k));
  }
  EXPECT_EQ(r.leveler.HistoryCopy(), expected);
  EXPECT_TRUE(r.leveler.HistoryFull());
}

TEST(Leveler, DynamicsActsAtOnceButTheEnvelopeGainWaitsForARecomputation) {
  LevelerRig r;
  r.leveler.SetTarget(-6);
  const float g = r.leveler.Gain();
  r.leveler.SetDynamics(50);
  EXPECT_EQ(r.envelope.Gain(), g);
  // These calls fill the 550-sample delay, so the next one returns the first 10000. With g about
  // 0.501 and dynamics of 50 %, the factor is (0.501 - 1) x 0.5 + 1, about 0.751.
  for (int i = 0; i < 550; ++i) r.leveler.Process(10000);
  EXPECT_FLOAT_EQ(r.leveler.Process(10000), float(((g - 1.0) * 0.5 + 1) * 10000));
  // The target is unchanged; the call is made for its recomputation, which carries the new
  // dynamics into the envelope gain.
  r.leveler.SetTarget(-6);
  EXPECT_FLOAT_EQ(r.envelope.Gain(), float(g * 0.5 + 0.5));

  r.leveler.SetDynamics(0);
  for (int i = 0; i < 550; ++i) r.leveler.Process(0);
  for (int16_t s : {int16_t(-32768), int16_t(32767), int16_t(1)}) {
    for (int i = 0; i < 550; ++i) r.leveler.Process(s);
    EXPECT_EQ(r.leveler.Process(s), float(s));  // a dynamics of 0 passes the sample
  }
  EXPECT_EQ(RaisedBy([&] { r.leveler.SetDynamics(200.5); }), RBFilterError::InvalidArgument);
  EXPECT_EQ(RaisedBy([&] { r.leveler.SetDynamics(-1); }), RBFilterError::InvalidArgument);
  // The upper limit itself is accepted; an exception here would fail the test.
  r.leveler.SetDynamics(200);
}

TEST(Leveler, ResetClearsTheDelayAndKeepsHistoryAndGain) {
  LevelerRig r;
  r.leveler.LoadHistory({-20});
  r.leveler.SetTarget(-6);
  // With dynamics of 0 a sample left in the delay would come out as 1234, so the 0 read after
  // Reset shows that the delay was emptied.
  r.leveler.SetDynamics(0);
  for (int i = 0; i < 600; ++i) r.leveler.Process(1234);
  r.leveler.Reset();
  EXPECT_EQ(r.leveler.Process(1234), 0.0f);
  EXPECT_EQ(r.leveler.HistoryCount(), 1);
  EXPECT_NEAR(r.leveler.Gain(), std::pow(10.0, 14.0 / 20), 1e-5);
}

// An envelope whose last output is level, for the limiter to read.
void Drive(PeakEnvelope& envelope, int16_t level) {
  // 1200 samples exceed twice the envelope's 550-sample lookahead, so what was fed before no
  // longer shapes the output.
  for (int i = 0; i < 1200; ++i) envelope.Process(level);
}

TEST(PeakLimiter, TargetSetsThresholdAndNormalisation) {
  PeakEnvelope envelope;
  PeakLimiter limiter(envelope);
  EXPECT_EQ(limiter.Threshold(), 16422);
  EXPECT_NEAR(limiter.Normalisation(), 13524.4, 0.1);
  struct Case {
    double db;
    int16_t threshold;
  } cases[] = {{-90, 1}, {0, 32767}, {-6, 16422}, {-20, 3276}};
  for (const Case& c : cases) {
    limiter.SetTarget(c.db);
    EXPECT_EQ(limiter.Threshold(), c.threshold) << c.db;
    // The normalisation is T^0.98. Multiplied by L^-0.98 it gives the gain for a predicted level
    // L, which is exactly 1 at L = T, so the limiter sets in without a jump.
    EXPECT_NEAR(limiter.Normalisation(), 1 / std::pow(double(c.threshold), double(0.02f - 1.0f)),
                1e-3 * limiter.Normalisation());
  }
  for (double db : {0.5, -90.1, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(RaisedBy([&] { limiter.SetTarget(db); }), RBFilterError::InvalidArgument) << db;
  // The refused targets left the last accepted one, -20 dB, in force.
  EXPECT_EQ(limiter.Threshold(), 3276);
}

TEST(PeakLimiter, EngagesIn22SamplesAndHoldsPeaksAtTheTarget) {
  PeakEnvelope envelope;
  PeakLimiter limiter(envelope);                   // T 16422
  Drive(envelope, 32767);                          // predicted level 32767, 6 dB above T
  EXPECT_EQ(limiter.Process(32767.0f), 32767.0f);  // idle: passes, then attacks
  EXPECT_EQ(limiter.CurrentState(), PeakLimiter::kAttack);
  float previous = 32767.0f;
  int steps = 0;
  // The bound of 100 ends the loop if the attack never completes.
  while (limiter.CurrentState() == PeakLimiter::kAttack && steps < 100) {
    float v = limiter.Process(32767.0f);
    EXPECT_LT(v, previous);
    previous = v;
    ++steps;
  }
  EXPECT_NEAR(steps, 22, 1);
  EXPECT_EQ(limiter.CurrentState(), PeakLimiter::kEngaged);
  // Predicted output T x (L/T)^0.02.
  const double held = 16422 * std::pow(32767.0 / 16422, 0.02);
  // held is about 16650: a level 6 dB over T comes out only about 0.12 dB over it. The gain
  // follows the envelope and not the sample, so half the input gives half the output.
  EXPECT_NEAR(limiter.Process(32767.0f), held, 2.0);
  EXPECT_NEAR(limiter.Process(16383.5f), held / 2, 1.0);

  Drive(envelope, 1000);  // the prediction falls below T: release, then idle
  for (int i = 0; i < 30; ++i) limiter.Process(1.0f);
  EXPECT_EQ(limiter.CurrentState(), PeakLimiter::kIdle);
  EXPECT_EQ(limiter.Process(-12345.5f), -12345.5f);
}

TEST(PeakLimiter, DepthZeroPassesAndALevelOfZeroOrBelowNeedsNoGain) {
  PeakEnvelope envelope;
  PeakLimiter limiter(envelope);
  limiter.SetDepth(0);
  Drive(envelope, 32767);
  // Depth 0 removes the effect on the sample but not the state changes, so the limiter still
  // reaches kEngaged.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(limiter.Process(32767.0f), 32767.0f);
  EXPECT_EQ(limiter.CurrentState(), PeakLimiter::kEngaged);
  limiter.SetDepth(100);
  // A leveler gain of 0.3 at 200 % dynamics gives (0.3 - 1) x 2 + 1 = -0.4. A negative level
  // raised to a fractional power would be NaN, so such a level has to leave the sample unchanged.
  envelope.SetGain(-0.5f);  // dynamics above 100 % can make the prediction negative
  EXPECT_EQ(limiter.Process(20000.0f), 20000.0f);
  for (double p : {-1.0, 100.5})
    EXPECT_EQ(RaisedBy([&] { limiter.SetDepth(p); }), RBFilterError::InvalidArgument);
  limiter.Reset();
  EXPECT_EQ(limiter.CurrentState(), PeakLimiter::kIdle);
}

}  // namespace
