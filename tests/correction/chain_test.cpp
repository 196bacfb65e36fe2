// The chain as a whole, checked from the outside: neutral settings are a pure delay
// of one buffer, and the default settings after a calibration bring speech peaks to
// the target level.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "correction/delay_line.h"
#include "correction/gate.h"
#include "correction/leveler.h"
#include "correction/peak_envelope.h"
#include "correction/peak_limiter.h"
#include "correction/rb_filter.h"
#include "filter_fixture.h"
#include "platform/posix/memory_registry.h"

using correction::RBFilter;
using correction_test::Buffer;
using correction_test::MeasureAll;
using correction_test::Noise;
using correction_test::PeakDb;
using correction_test::Phrases;
using correction_test::RunChain;
using correction_test::Speech;

namespace {

// Full-scale noise with the extremes in it.
std::vector<int16_t> Wild(size_t n, uint32_t seed) {
  std::vector<int16_t> s = Noise(n, 32767, seed);
  // The step 997 is odd, so the index alternates between even and odd and both extremes occur in
  // turn: 32767 at 0, -32768 at 997, 32767 at 1994.
  for (size_t i = 0; i < n; i += 997) s[i] = i % 2 ? int16_t(-32768) : int16_t(32767);
  return s;
}

// The noise is measured before the speech, and the history is cleared between the two, so that the
// full history checked at the end comes from this speech alone. The ASSERT macros return from this
// helper only; the calling test would carry on after a failure.
void Calibrate(RBFilter& filter) {
  ASSERT_EQ(filter.SetTarget(-6), 0);
  ASSERT_EQ(filter.SetNoiseGate(50), 0);
  ASSERT_EQ(filter.SetDynamics(100), 0);
  ASSERT_EQ(filter.SetLimiter(100), 0);
  // 11 * 2205 samples are eleven whole buffers of room noise, with a peak of 100.
  MeasureAll(filter, Noise(11 * 2205, 100, 21), &RBFilter::MeasureNoise);
  ASSERT_EQ(filter.ClearDCHistory(), 0);
  MeasureAll(filter, Speech(90, -14, 3, 100, 22).samples, &RBFilter::MeasureSpeech);
  ASSERT_TRUE(filter.HasFullDCHistory());
}

// Sets target, noise gate, dynamics and limiter to 0 through pointers to the setters, which works
// because all four have the same signature.
void Neutral(RBFilter& filter) {
  for (int (RBFilter::*set)(double) : {&RBFilter::SetTarget, &RBFilter::SetNoiseGate,
                                       &RBFilter::SetDynamics, &RBFilter::SetLimiter})
    ASSERT_EQ((filter.*set)(0), 0);
}

TEST(Chain, NeutralSettingsAreAPureOneBufferDelay) {
  platform::MemoryRegistry registry;
  RBFilter filter(registry);
  ASSERT_EQ(filter.Open(), 0);
  Neutral(filter);
  const std::vector<int16_t> signal = Wild(22050 * 20 + 1234, 31);
  // The result equals the signal itself, so RunChain has already taken out the one-buffer delay.
  // The length is no multiple of 2205, which puts the partial last buffer under test too.
  EXPECT_EQ(RunChain(filter, signal), signal);
}

TEST(Chain, NeutralAfterACalibratedRunIsStillAPureDelay) {
  // Switch to neutral in the middle of a corrected recording: once the samples that
  // were inside the chain at the switch are out, every buffer comes out bit for bit
  // one call later.
  platform::MemoryRegistry registry;
  RBFilter filter(registry);
  ASSERT_EQ(filter.Open(), 0);
  Calibrate(filter);
  Buffer b;
  int peak = 0;
  const std::vector<int16_t> speech = Speech(5, -12, 3, 100, 23).samples;
  // Only whole buffers are fed, and a shorter tail of the speech is dropped. The output is
  // ignored, as this run just fills the chain with corrected samples.
  for (size_t at = 0; at + 2205 <= speech.size(); at += 2205) {
    b.Set(speech.data() + at, 2205);
    ASSERT_EQ(filter.Process(&b.header, &b.header, peak), 0);
  }
  Neutral(filter);
  const std::vector<int16_t> signal = Wild(2205 * 40, 32);
  std::vector<int16_t> previous;
  // The loop goes one step past the end, with an empty buffer, to bring out the last 2205 samples
  // still held in the chain.
  for (size_t at = 0; at <= signal.size(); at += 2205) {
    const size_t n = at < signal.size() ? 2205 : 0;
    b.Set(signal.data() + at, n);
    ASSERT_EQ(filter.Process(&b.header, &b.header, peak), 0);
    // Call 0 returns speech from before the switch, and call 1 may still hold samples that were
    // inside the chain. From call 2 on, the output must equal the input of the call before.
    if (at >= 2 * 2205) {
      ASSERT_EQ(b.Samples(), previous) << "buffer " << at / 2205;
    }
    previous.assign(signal.begin() + long(at), signal.begin() + long(at + n));
  }
}

TEST(Chain, DefaultsAfterACalibrationBringSpeechPeaksToTheTarget) {
  platform::MemoryRegistry registry;
  RBFilter filter(registry);
  ASSERT_EQ(filter.Open(), 0);
  Calibrate(filter);
  EXPECT_NEAR(filter.GetDCHistoryMean(), -14, 3);

  // Another recording of the same narrator, around -14 dB with phrases +-3 dB apart.
  const Phrases program = Speech(60, -14, 3, 100, 24);
  const std::vector<int16_t> out = RunChain(filter, program.samples);
  // The phrase ranges are positions in the input, and they fit the output only if it has the same
  // length.
  ASSERT_EQ(out.size(), program.samples.size());
  double loudest = -96, sum = 0;
  for (auto [begin, end] : program.phrases) {
    const double in = PeakDb(program.samples, begin, end), got = PeakDb(out, begin, end);
    // The lower bound is -12 dB, twice the 3 dB phrase variation below the target of -6; the upper
    // bound leaves 0.5 dB above the target.
    EXPECT_GT(got, -6 - 2 * 3) << "phrase at " << begin << " from " << in << " dB";
    EXPECT_LT(got, -5.5) << "phrase at " << begin << " from " << in << " dB";
    loudest = std::max(loudest, got);
    sum += got;
  }
  EXPECT_NEAR(loudest, -6, 0.5);
  EXPECT_NEAR(sum / double(program.phrases.size()), -6.5, 1.0);
}

TEST(Chain, EachSampleGoesThroughGateLevelerLimiterAndTheOutputDelay) {
  // The chain built by hand from its components, one sample at a time, against
  // RBFilter after the same calibration.
  const std::vector<int16_t> room = Noise(11 * 2205, 100, 41);
  const std::vector<int16_t> test = Speech(60, -12, 3, 100, 42).samples;
  const std::vector<int16_t> program = Speech(20, -10, 4, 100, 43).samples;

  platform::MemoryRegistry registry;
  RBFilter filter(registry);
  ASSERT_EQ(filter.Open(), 0);
  ASSERT_EQ(filter.SetTarget(-8), 0);
  ASSERT_EQ(filter.SetNoiseGate(70), 0);
  ASSERT_EQ(filter.SetDynamics(150), 0);
  ASSERT_EQ(filter.SetLimiter(80), 0);
  MeasureAll(filter, room, &RBFilter::MeasureNoise);
  // The history is not cleared between the measurements here. It is empty anyway, since nothing
  // was stored in the new registry.
  MeasureAll(filter, test, &RBFilter::MeasureSpeech);
  const std::vector<int16_t> got = RunChain(filter, program);

  correction::Gate gate;
  // Leveler and limiter are built on the same envelope object, so it must be declared before them
  // and outlive them.
  correction::PeakEnvelope envelope;
  correction::Leveler leveler(envelope);
  correction::PeakLimiter limiter(envelope);
  correction::DelayLine output;
  // This comes to 1215 samples. With the 550 and 440 subtracted here, the total delay is 2205, the
  // one buffer removed from the expected output below.
  output.Resize(2205 - 550 - 440);
  leveler.LoadHistory({});
  leveler.SetTarget(-8);
  limiter.SetTarget(-8);
  gate.SetDepth(70);
  leveler.SetDynamics(150);
  limiter.SetDepth(80);
  // The leveler gets a new threshold after each whole buffer of noise. The room signal is exactly
  // eleven buffers long, so the inner loop stays within it.
  for (size_t at = 0; at < room.size(); at += 2205) {
    for (size_t i = at; i < at + 2205; ++i) gate.AddNoise(room[i]);
    leveler.SetNoiseLevel(gate.ThresholdDb());
  }
  for (int16_t s : test) leveler.Measure(s);
  std::vector<int16_t> padded = program;
  // The zeros push the delayed end of the program out. A length of 3000 gives 1 + 2 = 3 buffers,
  // 6615 samples, and after the first 2205 are dropped 4410 remain, enough for the 3000 wanted.
  padded.resize((program.size() / 2205 + 2) * 2205, 0);
  std::vector<int16_t> expected;
  for (int16_t s : padded) {
    const float v = limiter.Process(leveler.Process(gate.Process(s)));
    // The value is limited before the cast, because converting a float outside the int16_t range
    // is undefined. The cast itself cuts the fraction off.
    const float limited = std::min(32767.0f, std::max(-32768.0f, v));
    expected.push_back(output.Exchange(int16_t(limited)));
  }
  expected.erase(expected.begin(), expected.begin() + 2205);
  expected.resize(program.size());
  EXPECT_EQ(got, expected);
}

}  // namespace
