// The peak-level rule shared by the phrase analysis, the meters and the correction
// chain: whole dB truncated toward zero, the asymmetric full scale, silence at -96.

#include "base/peak_level.h"

#include <gtest/gtest.h>

namespace {

TEST(PeakLevel, WholeDbTruncatedTowardZero) {
  struct {
    int min, max;
    int db;
  } cases[] = {
      {0, 0, base::kNoPeakDb}, {0, 32767, 0}, {-32768, 0, 0},     {-32768, 32767, 0},
      {0, 293, -40},           {0, 292, -41}, {-293, 0, -40},     {-292, 0, -41},
      {-1, -1, -90},           {1, 1, -90},   {-100, 3276, -20},  {-3277, 3276, -19},
      {-16384, 16383, -6},     {5, 5, -76},   {-32767, 32767, 0}, {-5, -5, -76},
  };
  for (auto& c : cases) EXPECT_EQ(base::PeakLevelDb(c.min, c.max), c.db) << c.min << " " << c.max;
}

}  // namespace
