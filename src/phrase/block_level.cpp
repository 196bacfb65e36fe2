/*
 * Finds the smallest and largest sample of a run, with SSE2 where the target has it and by a plain
 * loop elsewhere. The vector form of PeakRange folds the run into accumulators, which the
 * Horizontal helpers reduce to one sample. Samples read from a file must go through
 * SamplesFromLittleEndian first.
 */
#include "phrase/block_level.h"

#include <bit>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace phrase {

SampleRange PeakRangeScalar(const int16_t* s, size_t n) {
  // Without this an empty run would return the starting values, min 32767 and max -32768.
  if (n == 0) return {};
  int16_t lo = std::numeric_limits<int16_t>::max();
  int16_t hi = std::numeric_limits<int16_t>::min();
  for (size_t i = 0; i < n; ++i) {
    lo = s[i] < lo ? s[i] : lo;
    hi = s[i] > hi ? s[i] : hi;
  }
  return {lo, hi};
}

#if defined(__SSE2__)
namespace {

// The vector is compared with itself with halves, then pairs, then neighbours swapped, so eight
// candidates shrink to four, two and one in lane 0.
inline int16_t HorizontalMin(__m128i v) {
  v = _mm_min_epi16(v, _mm_shuffle_epi32(v, 0x4E));
  v = _mm_min_epi16(v, _mm_shuffle_epi32(v, 0xB1));
  v = _mm_min_epi16(v, _mm_shufflelo_epi16(v, 0xB1));
  return int16_t(_mm_cvtsi128_si32(v) & 0xFFFF);
}

inline int16_t HorizontalMax(__m128i v) {
  v = _mm_max_epi16(v, _mm_shuffle_epi32(v, 0x4E));
  v = _mm_max_epi16(v, _mm_shuffle_epi32(v, 0xB1));
  v = _mm_max_epi16(v, _mm_shufflelo_epi16(v, 0xB1));
  return int16_t(_mm_cvtsi128_si32(v) & 0xFFFF);
}

inline __m128i Load(const int16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

SampleRange PeakRange(const int16_t* s, size_t n) {
  // Both the first load and the tail load need eight samples.
  if (n < 8) return PeakRangeScalar(s, n);
  // Two pairs of accumulators keep the min/max chains independent.
  __m128i lo0 = Load(s), hi0 = lo0, lo1 = lo0, hi1 = lo0;
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m128i a = Load(s + i), b = Load(s + i + 8), c = Load(s + i + 16), d = Load(s + i + 24);
    lo0 = _mm_min_epi16(lo0, _mm_min_epi16(a, b));
    hi0 = _mm_max_epi16(hi0, _mm_max_epi16(a, b));
    lo1 = _mm_min_epi16(lo1, _mm_min_epi16(c, d));
    hi1 = _mm_max_epi16(hi1, _mm_max_epi16(c, d));
  }
  for (; i + 8 <= n; i += 8) {
    __m128i a = Load(s + i);
    lo0 = _mm_min_epi16(lo0, a);
    hi0 = _mm_max_epi16(hi0, a);
  }
  // The last samples: one load that ends at the end of the run (it may overlap).
  __m128i tail = Load(s + n - 8);
  lo0 = _mm_min_epi16(_mm_min_epi16(lo0, lo1), tail);
  hi0 = _mm_max_epi16(_mm_max_epi16(hi0, hi1), tail);
  return {HorizontalMin(lo0), HorizontalMax(hi0)};
}
#else
SampleRange PeakRange(const int16_t* s, size_t n) { return PeakRangeScalar(s, n); }
#endif

void SamplesFromLittleEndian(int16_t* s, size_t n) {
  if constexpr (std::endian::native == std::endian::big) {
    // The cast to unsigned keeps sign bits out of the right shift: 0x80FF becomes 0xFF80.
    for (size_t i = 0; i < n; ++i)
      s[i] = int16_t(uint16_t(uint16_t(s[i]) >> 8 | uint16_t(s[i]) << 8));
  } else {
    (void)s, (void)n;
  }
}

}  // namespace phrase
