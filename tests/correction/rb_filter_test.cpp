// RBFilter: its life cycle, the buffer checks, the one-buffer delay and the pending
// count, the peak level, the setters, the noise measurement and the range edits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "correction/rb_filter.h"
#include "filter_fixture.h"
#include "platform/posix/memory_registry.h"

using correction::RBFilter;
using correction_test::Buffer;
using correction_test::MeasureAll;
using correction_test::Noise;
using correction_test::RunChain;

namespace {

// NaN makes every ordered comparison false, so a check of the form value < low || value > high
// would let it through; the setter cases below expect it to be refused with 1.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The registry stands before the filter because the filter is constructed from it; members are
// destroyed in reverse order, so it also outlives the filter.
struct Rig {
  platform::MemoryRegistry registry;
  RBFilter filter{registry};
  int peak = 0;
  // Works in place: the output length overwrites the input length in the same header, so a test
  // has to set the buffer again before the next call.
  int Process(Buffer& b) { return filter.Process(&b.header, &b.header, peak); }
};

// Opens with the neutral settings, under which the chain is a pure delay.
void OpenNeutral(Rig& r) {
  // A failed ASSERT in a void helper returns from the helper only; the calling test still runs on
  // and would then fail at its own checks.
  ASSERT_EQ(r.filter.Open(), 0);
  // The setters answer 5 until Open has succeeded, so they can only follow it. Zero is inside the
  // range of all four.
  for (int (RBFilter::*set)(double) : {&RBFilter::SetTarget, &RBFilter::SetNoiseGate,
                                       &RBFilter::SetDynamics, &RBFilter::SetLimiter})
    ASSERT_EQ((r.filter.*set)(0), 0);
}

// Opens with the default settings after a noise measurement.
void OpenMeasured(Rig& r) {
  // Open has to come first, since the setters and the measurement are refused before it. The 24255
  // noise samples are 11 full buffers of 2205. Dynamics and limiter stay as Open left them.
  ASSERT_EQ(r.filter.Open(), 0);
  ASSERT_EQ(r.filter.SetTarget(-6), 0);
  ASSERT_EQ(r.filter.SetNoiseGate(50), 0);
  MeasureAll(r.filter, Noise(24255, 100), &RBFilter::MeasureNoise);
}

// Walks one filter through its states: 5 means not yet opened, 6 opened twice, 7 closed. Closing
// is final, so a new Open on the same object also gives 7.
TEST(RBFilterLifecycle, OperationsAnswerByState) {
  Rig r;
  Buffer b;
  b.Set(Noise(2205, 1000));
  // Runs the same calls in a state where the filter must refuse them. The samples are valid, so
  // the state alone decides the result.
  auto all = [&](int expected, const char* when) {
    EXPECT_EQ(r.Process(b), expected) << when;
    EXPECT_EQ(r.filter.ProcessRange(&b.header, &b.header, 1.0f, 2), expected) << when;
    EXPECT_EQ(r.filter.MeasureNoise(&b.header), expected) << when;
    EXPECT_EQ(r.filter.MeasureSpeech(&b.header), expected) << when;
    EXPECT_EQ(r.filter.ClearDCHistory(), expected) << when;
    EXPECT_EQ(r.filter.SetTarget(-6), expected) << when;
    EXPECT_EQ(r.filter.SetNoiseGate(50), expected) << when;
    EXPECT_EQ(r.filter.SetDynamics(100), expected) << when;
    EXPECT_EQ(r.filter.SetLimiter(100), expected) << when;
    EXPECT_EQ(r.filter.SetTarget(0.5), 1) << when;  // the range is checked first
    // The getters have no error code and fall back to zero values outside Open..Close. An open
    // filter with no measurement reports -96 instead, as checked after Open below.
    EXPECT_EQ(r.filter.GetNoiseThresholdDb(), 0.0) << when;
    EXPECT_FALSE(r.filter.HasFullDCHistory()) << when;
    EXPECT_EQ(r.filter.GetDCHistoryCount(), 0) << when;
    EXPECT_EQ(r.filter.GetDCHistoryMean(), 0.0) << when;
    r.filter.ClearNoiseMeasurement();  // harmless outside Open..Close
  };
  all(5, "before Open");
  EXPECT_EQ(r.filter.Close(), 5);
  EXPECT_EQ(r.filter.Open(), 0);
  EXPECT_EQ(r.filter.Open(), 6);
  EXPECT_EQ(r.filter.GetNoiseThresholdDb(), -96.0);
  EXPECT_EQ(r.filter.Close(), 0);
  EXPECT_EQ(r.filter.Close(), 7);
  EXPECT_EQ(r.filter.Open(), 7);
  all(7, "after Close");
}

TEST(RBFilterBuffers, BadBuffersAreRefusedAndChangeNothing) {
  // Different seeds, so output that came from the wrong buffer cannot match by chance.
  const std::vector<int16_t> first = Noise(2205, 5000, 1), second = Noise(2205, 5000, 2);
  // The reference chain gets the two good buffers and nothing else. Because of the one-buffer
  // delay, what it returns on the second call is the processed first buffer.
  Rig reference;
  OpenMeasured(reference);
  Buffer rb;
  rb.Set(first);
  reference.Process(rb);
  rb.Set(second);
  reference.Process(rb);
  const std::vector<int16_t> expected = rb.Samples();

  // The length goes into the input header. A full buffer is 2205 samples of 2 bytes, 4410 bytes:
  // 4409 and 4411 split a sample, 4412 is even but too long. The 200 bytes of the missing input
  // data are a valid length, so only the null pointer is at fault there.
  struct Case {
    const char* what;
    bool noInput, noOutput, noInputData, noOutputData;
    uint32_t length;
  } cases[] = {
      {"no input header", true, false, false, false, 4410},
      {"no output header", false, true, false, false, 4410},
      {"4411 bytes", false, false, false, false, 4411},
      {"4409 bytes", false, false, false, false, 4409},
      {"4412 bytes", false, false, false, false, 4412},
      {"no input data", false, false, true, false, 200},
      {"no output data", false, false, false, true, 4410},
  };
  Rig r;
  OpenMeasured(r);
  Buffer b;
  b.Set(first);
  ASSERT_EQ(r.Process(b), 0);
  for (const Case& c : cases) {
    Buffer in, out;
    in.Set(second);
    in.header.bufferLength = c.length;
    // Marks in the output bytes, the output length and the peak, none of which a refused call may
    // overwrite.
    std::memset(out.bytes.data(), 0x5A, out.bytes.size());
    out.header.bufferLength = 123;
    if (c.noInputData) in.header.data = nullptr;
    if (c.noOutputData) out.header.data = nullptr;
    platform::WaveHeader* ip = c.noInput ? nullptr : &in.header;
    platform::WaveHeader* op = c.noOutput ? nullptr : &out.header;
    int peak = 77;
    EXPECT_EQ(r.filter.Process(ip, op, peak), 1) << c.what;
    EXPECT_EQ(r.filter.ProcessRange(ip, op, 2.0f, 2), 1) << c.what;
    // The measuring calls take no output header, so with a faulty output alone they would accept
    // this input and add it to the measurement, which could change the final comparison.
    if (c.noInput || c.noInputData || c.length != 4410) {  // the input side of the checks
      EXPECT_EQ(r.filter.MeasureNoise(ip), 1) << c.what;
      EXPECT_EQ(r.filter.MeasureSpeech(ip), 1) << c.what;
    }
    EXPECT_EQ(peak, 77) << c.what;
    EXPECT_EQ(out.header.bufferLength, 123u) << c.what;
    EXPECT_EQ(out.bytes[0], 0x5A) << c.what;
    // The 2205 samples are those of the one good call before the loop; a refused buffer neither
    // adds to them nor releases them.
    EXPECT_EQ(r.filter.PendingCount(), 2205) << c.what;
  }
  b.Set(second);
  ASSERT_EQ(r.Process(b), 0);
  EXPECT_EQ(b.Samples(), expected);  // the chain did not see the refused buffers
}

// A null data pointer is refused when the header announces 200 bytes, as above, but is accepted
// when there is nothing to read.
TEST(RBFilterBuffers, EmptyInputNeedsNoData) {
  Rig r;
  OpenNeutral(r);
  Buffer b;
  b.header.bufferLength = 0;
  platform::WaveHeader empty;  // no data at all
  EXPECT_EQ(r.filter.Process(&empty, &b.header, r.peak), 0);
  EXPECT_EQ(r.filter.MeasureNoise(&empty), 0);
  EXPECT_EQ(r.filter.MeasureSpeech(&empty), 0);
}

TEST(RBFilterDelay, TheFirstBufferComesOutOneCallLater) {
  Rig r;
  OpenNeutral(r);
  const std::vector<int16_t> first = Noise(2205, 30000, 4);
  Buffer b;
  b.Set(first);
  ASSERT_EQ(r.Process(b), 0);
  // The first call has nothing older to give back: it reports 0 bytes, although it fills the whole
  // buffer with zeros. The samples are therefore read with an explicit count.
  EXPECT_EQ(b.header.bufferLength, 0u);
  EXPECT_EQ(b.Samples(2205), std::vector<int16_t>(2205, 0));
  // With no samples reported, the peak is the floor value.
  EXPECT_EQ(r.peak, -96);
  EXPECT_EQ(r.filter.PendingCount(), 2205);
  b.Set(Noise(2205, 30000, 5));
  ASSERT_EQ(r.Process(b), 0);
  EXPECT_EQ(b.header.bufferLength, 4410u);
  EXPECT_EQ(b.Samples(), first);
}

// The indices cover both ends of a buffer and its inside. Comparing the whole buffer also shows a
// sample that is smeared, scaled or moved, and -32768 shows that the negative extreme passes
// unclipped.
TEST(RBFilterDelay, AnImpulseComesOutAtTheSameIndexOfTheNextBuffer) {
  for (int k : {0, 1, 1000, 2204}) {
    Rig r;
    OpenNeutral(r);
    std::vector<int16_t> impulse(2205, 0);
    impulse[size_t(k)] = -32768;
    Buffer b;
    b.Set(impulse);
    r.Process(b);
    b.Set(std::vector<int16_t>(2205, 0));
    r.Process(b);
    EXPECT_EQ(b.Samples(), impulse) << k;
  }
}

TEST(RBFilterDelay, AnEmptyBufferFlushesAndResetsTheChain) {
  const std::vector<int16_t> a = Noise(2205, 8000, 6), c = Noise(2205, 8000, 7);
  Rig r;
  OpenMeasured(r);
  Buffer b;
  b.Set(a);
  r.Process(b);
  // A length of 0 is the flush request. The same header comes back with 4410, the length of the
  // buffer that was still held.
  b.header.bufferLength = 0;
  ASSERT_EQ(r.Process(b), 0);
  EXPECT_EQ(b.header.bufferLength, 4410u);
  EXPECT_EQ(r.filter.PendingCount(), 0);

  // From here the chain behaves as a freshly opened one with the same settings.
  Rig fresh;
  // The fresh filter repeats the noise measurement but never saw buffer a. Equal output means that
  // the flush dropped the signal history and left the settings and the measurement in effect.
  OpenMeasured(fresh);
  EXPECT_EQ(RunChain(r.filter, c), RunChain(fresh.filter, c));

  // A short last buffer comes out in full, then nothing more.
  Rig neutral;
  OpenNeutral(neutral);
  // 4743 samples: two full buffers and one of 333. Equality with the input covers the length too,
  // so a last buffer padded to 2205 would fail.
  std::vector<int16_t> signal = Noise(2205 * 2 + 333, 20000, 8);
  EXPECT_EQ(RunChain(neutral.filter, signal), signal);
}

// A zero inside a run flushes midway, and the following buffers must start again without loss or
// repetition.
TEST(RBFilterDelay, ShortBuffersAnywhereComeOutWhole) {
  // Whatever the lengths, the bytes reported add up to the input, in order.
  const std::vector<std::vector<size_t>> runs = {{1},
                                                 {1000},
                                                 {1000, 500},
                                                 {2205, 100, 100, 2205},
                                                 {7, 2205, 2205, 3},
                                                 {2205, 0, 300, 0, 2205}};
  for (const auto& lengths : runs) {
    Rig r;
    OpenNeutral(r);
    std::vector<int16_t> fed, got;
    Buffer b;
    // Each chunk gets its own seed, so chunks that are swapped or returned twice do not compare
    // equal.
    uint32_t seed = 40;
    for (size_t n : lengths) {
      const std::vector<int16_t> chunk = Noise(n, 30000, ++seed);
      fed.insert(fed.end(), chunk.begin(), chunk.end());
      b.Set(chunk);
      ASSERT_EQ(r.Process(b), 0);
      const std::vector<int16_t> out = b.Samples();
      got.insert(got.end(), out.begin(), out.end());
    }
    // The last chunk is still held after the loop; without this flush the output would be short by
    // it.
    b.header.bufferLength = 0;
    ASSERT_EQ(r.Process(b), 0);
    const std::vector<int16_t> out = b.Samples();
    got.insert(got.end(), out.begin(), out.end());
    EXPECT_EQ(got, fed) << lengths.size() << " buffers, the first of " << lengths[0];
  }
}

TEST(RBFilterPeak, PeakLevelOfTheReportedSamples) {
  // Levels are whole dB against full scale: 16384 is half of it, -6.02 dB, reported as -6; a
  // sample of 1 is about -90.3 dB, reported as -90. Silence has no logarithm and gives the floor
  // of -96.
  struct Case {
    int16_t sample;
    int db;
  } cases[] = {{0, -96},     {32767, 0}, {-32768, 0}, {16384, -6},
               {-16384, -6}, {1, -90},   {-1, -90},   {3276, -20}};
  for (const Case& c : cases) {
    Rig r;
    OpenNeutral(r);
    std::vector<int16_t> s(2205, 0);
    s[700] = c.sample;
    Buffer b;
    b.Set(s);
    r.Process(b);
    // The peak belongs to the samples that a call reports, so the level of the first buffer
    // appears only on this second call.
    b.Set(std::vector<int16_t>(2205, 0));
    r.Process(b);
    EXPECT_EQ(r.peak, c.db) << c.sample;
  }
}

TEST(RBFilterSetters, RangesAreCheckedAndARefusalChangesNothing) {
  // Pairs of values on a limit and just past it: -90 is accepted and -90.01 refused, 200 accepted
  // and 200.5 refused.
  struct Case {
    int (RBFilter::*set)(double);
    double value;
    int result;
  } cases[] = {
      {&RBFilter::SetTarget, 0.5, 1},      {&RBFilter::SetTarget, -90, 0},
      {&RBFilter::SetTarget, -90.01, 1},   {&RBFilter::SetTarget, kNaN, 1},
      {&RBFilter::SetTarget, 0, 0},        {&RBFilter::SetDynamics, 200, 0},
      {&RBFilter::SetDynamics, 200.5, 1},  {&RBFilter::SetDynamics, -0.1, 1},
      {&RBFilter::SetNoiseGate, -0.1, 1},  {&RBFilter::SetNoiseGate, 100, 0},
      {&RBFilter::SetNoiseGate, 100.1, 1}, {&RBFilter::SetLimiter, 100.1, 1},
      {&RBFilter::SetLimiter, kNaN, 1},    {&RBFilter::SetLimiter, 0, 0},
  };
  const std::vector<int16_t> speech = correction_test::Speech(4, -10, 2, 100).samples;
  Rig reference;
  OpenMeasured(reference);
  const std::vector<int16_t> expected = RunChain(reference.filter, speech);
  for (const Case& c : cases) {
    Rig r;
    OpenMeasured(r);
    EXPECT_EQ((r.filter.*c.set)(c.value), c.result) << c.value;
    // Only a refusal promises unchanged output; an accepted value may alter the sound, so its
    // result code is all that is checked.
    if (c.result == 1) {
      EXPECT_EQ(RunChain(r.filter, speech), expected) << c.value;
    }
  }
}

TEST(RBFilterNoise, OnlyPositiveSamplesMoveTheThreshold) {
  Rig r;
  ASSERT_EQ(r.filter.Open(), 0);
  Buffer b;
  b.Set(std::vector<int16_t>(2205, 0));
  EXPECT_EQ(r.filter.MeasureNoise(&b.header), 0);
  EXPECT_EQ(r.filter.GetNoiseThresholdDb(), -96.0);
  b.Set(std::vector<int16_t>(2205, 100));
  EXPECT_EQ(r.filter.MeasureNoise(&b.header), 0);
  // The level expected for a constant signal of 100, about -35.3 dB.
  const double measured = 20 * std::log10(562.0 / 32767);
  EXPECT_DOUBLE_EQ(r.filter.GetNoiseThresholdDb(), measured);
  // Zero and negative samples are not counted, so buffers without a positive sample leave the
  // threshold where it was.
  for (int16_t s : {0, -1, -32768}) {
    b.Set(std::vector<int16_t>(2205, s));
    EXPECT_EQ(r.filter.MeasureNoise(&b.header), 0);
    EXPECT_DOUBLE_EQ(r.filter.GetNoiseThresholdDb(), measured) << s;
  }
  // Clearing drops the samples counted so far but not the threshold derived from them.
  r.filter.ClearNoiseMeasurement();
  EXPECT_DOUBLE_EQ(r.filter.GetNoiseThresholdDb(), measured);  // kept until the next count
  b.Set(std::vector<int16_t>(2205, 32767));
  r.filter.MeasureNoise(&b.header);
  EXPECT_EQ(r.filter.GetNoiseThresholdDb(), 0.0);  // saturated at 32767, not the average of both
}

TEST(RBFilterRange, GainSilenceAndOtherModes) {
  // Products are clamped to 16 bits, 40000 to 32767 and -40000 to -32768, and truncated toward
  // zero. 0.9f and 1.4f lie slightly below 0.9 and 1.4, so 10 gives 8 and 1000 gives 1399; a
  // product rounded to float would give 9 and 1400. Modes 0 and 3 write zeros here.
  struct Case {
    int mode;
    float gain;
    int16_t in, out;
  } cases[] = {
      {2, 2.0f, 20000, 32767},   {2, 2.0f, -20000, -32768}, {2, 2.0f, 3, 6},
      {2, 0.0f, -1234, 0},       {2, 0.9f, 10, 8},          {2, 1.4f, 1000, 1399},
      {2, 1.0f, -32768, -32768}, {0, 1.0f, 500, 0},         {3, 1.0f, 500, 0},
  };
  for (const Case& c : cases) {
    Rig r;
    OpenNeutral(r);
    Buffer b;
    b.Set(std::vector<int16_t>(2205, c.in));
    ASSERT_EQ(r.filter.ProcessRange(&b.header, &b.header, c.gain, c.mode), 0);
    EXPECT_EQ(b.header.bufferLength, 0u);  // the pending count is shared with Process
    EXPECT_EQ(b.Samples(2205), std::vector<int16_t>(2205, c.out))
        << c.mode << " " << c.gain << " " << c.in;
  }
}

TEST(RBFilterRange, SilenceRepeatsFromItsStartInEveryChunk) {
  Rig r;
  OpenNeutral(r);
  const std::vector<int16_t> room = Noise(2205, 60, 11);
  Buffer b;
  b.Set(room);
  r.filter.CaptureSilence(&b.header);
  for (size_t n : {2205u, 2205u, 1000u}) {
    // The chunk holds loud noise that the captured room sound must replace completely.
    b.Set(Noise(n, 20000, uint32_t(n)));
    ASSERT_EQ(r.filter.ProcessRange(&b.header, &b.header, 1.0f, RBFilter::kRangeSilence), 0);
    EXPECT_EQ(b.Samples(n), std::vector<int16_t>(room.begin(), room.begin() + long(n)));
  }
}

TEST(RBFilterRange, TheChainDoesNotSeeRangeSamples) {
  const std::vector<int16_t> a = Noise(2205, 9000, 12), x = Noise(2205, 9000, 13);
  Rig with, without;
  OpenMeasured(with);
  OpenMeasured(without);
  Buffer b;
  b.Set(a);
  with.Process(b);
  b.Set(a);
  without.Process(b);
  b.Set(x);
  // The range call sits between two chain calls. It reports 4410 bytes because the earlier Process
  // left 2205 samples pending, and it leaves 2205 pending itself, so both rigs enter the
  // comparison with the same count.
  ASSERT_EQ(with.filter.ProcessRange(&b.header, &b.header, 1.5f, 2), 0);
  EXPECT_EQ(b.header.bufferLength, 4410u);
  EXPECT_EQ(RunChain(with.filter, a), RunChain(without.filter, a));
}

TEST(RBFilterRange, AnInvalidOperationMidwayIsCode8AndKeepsWhatWasDone) {
  Rig r;
  OpenNeutral(r);
  Buffer b;
  b.Set(std::vector<int16_t>(2205, 100));
  // A NaN gain turns each product into NaN, which has no int16_t value. Despite code 8 the call
  // does its bookkeeping: the samples count as pending and the output length is that of a first
  // call, 0.
  EXPECT_EQ(r.filter.ProcessRange(&b.header, &b.header, std::numeric_limits<float>::quiet_NaN(), 2),
            8);
  EXPECT_EQ(r.filter.PendingCount(), 2205);
  EXPECT_EQ(b.header.bufferLength, 0u);
}

}  // namespace
