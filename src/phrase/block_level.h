#pragma once
// The block level: the peak of a run of 16-bit samples in whole dB (the rule of
// base/peak_level.h), and whether a block counts as loud. It serves the whole-file
// analysis, the silence count before a record start and the meters' level figures.
// Pure functions; any thread.

#include <cstddef>
#include <cstdint>

#include "base/peak_level.h"
#include "base/wave_format.h"

namespace phrase {

// Bytes of one block (0.1 s, 2205 samples) and of one analysis chunk (1 s).
using base::kBlockBytes;
inline constexpr uint32_t kChunkBytes = base::kBytesPerSecond;
// A level below this is silence.
inline constexpr int kSilenceBelowDb = -40;
using base::kNoPeakDb;

// The smallest and the largest sample of a run; {0, 0} for an empty run.
struct SampleRange {
  int16_t min = 0;
  int16_t max = 0;
};

// The range of s[0..n), eight samples at a time where the target has SSE2.
SampleRange PeakRange(const int16_t* s, size_t n);
// The same range one sample at a time: the reference the fast path must match.
SampleRange PeakRangeScalar(const int16_t* s, size_t n);

// base::PeakLevelDb of the range: 20 log10 of the peak, truncated toward zero (the
// peak is -min / 32768 when -min > max, else max / 32767); kNoPeakDb when it is not
// above 0.
inline int BlockLevelDb(SampleRange r) { return base::PeakLevelDb(r.min, r.max); }

// Loud means a level of -40 dB or more, which is exactly a sample of 293 or more, or of
// -293 or less (a peak of 292 gives -41.0 dB).
inline constexpr int kLoudPeak = 293;
inline bool IsLoud(SampleRange r) { return r.max >= kLoudPeak || r.min <= -kLoudPeak; }
inline bool IsLoudDb(int levelDb) { return levelDb >= kSilenceBelowDb; }

// Samples as read from a file (little-endian) made native, in place.
void SamplesFromLittleEndian(int16_t* s, size_t n);

}  // namespace phrase
