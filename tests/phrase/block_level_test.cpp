// The block-level rule: whole dB truncated toward zero, the 292/293 boundary on both
// polarities, and the fast peak search against its one-sample-at-a-time reference.

#include "phrase/block_level.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

using phrase::BlockLevelDb;
using phrase::IsLoud;
using phrase::IsLoudDb;
using phrase::PeakRange;
using phrase::PeakRangeScalar;
using phrase::SampleRange;

namespace {

// The level comes from the larger magnitude of the two extremes. A peak of 293 is about -40.97 dB
// and becomes -40, while 292 is just below -41 and becomes -41. Zero has no logarithm, so silence
// has the fixed level -96.
TEST(BlockLevel, LevelsInWholeDbTruncatedTowardZero) {
  struct {
    int16_t min, max;
    int db;
  } cases[] = {
      {0, 0, -96},         {0, 32767, 0}, {-32768, 0, 0},     {-32768, 32767, 0},
      {0, 293, -40},       {0, 292, -41}, {-293, 0, -40},     {-292, 0, -41},
      {-1, -1, -90},       {1, 1, -90},   {-100, 3276, -20},  {-3277, 3276, -19},
      {-16384, 16383, -6}, {5, 5, -76},   {-32767, 32767, 0},
  };
  for (auto& c : cases) EXPECT_EQ(BlockLevelDb({c.min, c.max}), c.db) << c.min << " " << c.max;
}

TEST(BlockLevel, TheSampleThresholdIsTheDbThresholdForEveryPeak) {
  // Loud exactly when the level is -40 dB or more: a peak of 293 either way.
  for (int v = -32768; v <= 32767; ++v) {
    SampleRange one{int16_t(v), int16_t(v)};
    // A range that includes zero, as a real block's often does, beside the one where both extremes
    // have the same sign.
    SampleRange withZero{int16_t(std::min(v, 0)), int16_t(std::max(v, 0))};
    ASSERT_EQ(IsLoud(one), IsLoudDb(BlockLevelDb(one))) << v;
    ASSERT_EQ(IsLoud(withZero), IsLoudDb(BlockLevelDb(withZero))) << v;
    ASSERT_EQ(IsLoud(withZero), v >= 293 || v <= -293) << v;
  }
}

TEST(BlockLevel, FastPeakSearchMatchesTheReference) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> sample(-32768, 32767), small(-300, 300);
  std::vector<size_t> lengths;
  // The short lengths cover many remainders of a vector loop, including runs too short for one
  // vector; 2205 is a block and 22050 a second.
  for (size_t n = 0; n <= 80; ++n) lengths.push_back(n);
  lengths.insert(lengths.end(), {2205, 2204, 22050});
  for (size_t n : lengths) {
    for (int round = 0; round < 20; ++round) {
      std::vector<int16_t> s(n);
      // Even rounds stay near the loudness limit and odd rounds use the full range.
      for (auto& v : s) v = int16_t(round % 2 ? sample(rng) : small(rng));
      // Extremes at the edges of the run, where a vector loop drops samples first.
      if (n > 0 && round % 4 == 2) s.front() = -32768, s.back() = 32767;
      if (n > 0 && round % 4 == 3) s.back() = -32768, s.front() = 32767;
      SampleRange fast = PeakRange(s.data(), n), ref = PeakRangeScalar(s.data(), n);
      ASSERT_EQ(fast.min, ref.min) << "n=" << n << " round=" << round;
      ASSERT_EQ(fast.max, ref.max) << "n=" << n << " round=" << round;
    }
  }
  // A null pointer is allowed with length 0, and the result is the silent range 0, 0.
  SampleRange empty = PeakRange(nullptr, 0);
  EXPECT_EQ(empty.min, 0);
  EXPECT_EQ(empty.max, 0);
}

TEST(BlockLevel, OneLoudSampleAnywhereInABlockIsFound) {
  for (int16_t loud : {int16_t(293), int16_t(-293)}) {
    for (size_t at = 0; at < 2205; ++at) {
      // The other samples sit just under the limit, so only the one at this place can make the
      // block loud.
      std::vector<int16_t> block(2205, 292);
      block[at] = loud;
      ASSERT_TRUE(IsLoud(PeakRange(block.data(), block.size()))) << loud << " at " << at;
    }
  }
  std::vector<int16_t> quiet(2205, -292);
  // The swing from -292 to 292 is 584, but each side is judged by itself, so the block stays
  // silent.
  quiet[17] = 292;
  EXPECT_FALSE(IsLoud(PeakRange(quiet.data(), quiet.size())));
}

}  // namespace
