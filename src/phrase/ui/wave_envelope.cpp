#include "phrase/ui/wave_envelope.h"

#include <fcntl.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/wave_layout.h"
#include "platform/riff_file.h"

namespace phrase {
namespace {

// About 256 KiB a read: few enough calls that a long book is read at the speed of
// the disk, small enough that the samples are still in the cache when scanned.
constexpr uint64_t kBlockBytes = 256u << 10;

// The samples are copied as they lie in the file (little-endian).
static_assert(std::endian::native == std::endian::little);

// The largest and smallest of n little-endian 16-bit samples at p, with 0 included
// (the column's max is never below 0, its min never above).
void ColumnPeaks(const uint8_t* p, size_t n, int16_t& hi, int16_t& lo) {
  size_t i = 0;
#if defined(__SSE2__)
  __m128i vhi = _mm_setzero_si128(), vlo = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
    vhi = _mm_max_epi16(vhi, v);
    vlo = _mm_min_epi16(vlo, v);
  }
  alignas(16) int16_t h[8], l[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(h), vhi);
  _mm_store_si128(reinterpret_cast<__m128i*>(l), vlo);
  hi = *std::max_element(h, h + 8);
  lo = *std::min_element(l, l + 8);
#else
  hi = lo = 0;
#endif
  for (; i < n; ++i) {
    int16_t s;
    std::memcpy(&s, p + 2 * i, 2);
    hi = std::max(hi, s);
    lo = std::min(lo, s);
  }
}

}  // namespace

void CWaveEnvelope::Clear() {
  pairs_.clear();
  pairs_.shrink_to_fit();
  peakAbs_ = 0;
}

bool CWaveEnvelope::Load(const std::string& path, uint32_t columnBytes, int32_t columns) {
  Clear();
  if (columns < 0 || columnBytes < 2) return false;
  platform::RiffFile file;
  if (file.open(path, platform::OpenMode::Read) != platform::kRiffOk) return false;
  base::WaveLayout layout;
  const base::ResultCode r = base::ReadWaveLayout(file, layout);
  if (r != base::kRcOk && r != 13) return false;
  const uint64_t wanted = uint64_t(columns) * columnBytes;
  if (wanted > layout.dataLength) return false;
  if (file.seek(layout.dataOffset, SEEK_SET) != int64_t(layout.dataOffset)) return false;
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif

  // Whole columns per read, so that a column never straddles two reads.
  const uint64_t perBlock = std::max<uint64_t>(1, kBlockBytes / columnBytes);
  std::vector<uint8_t> block(size_t(perBlock * columnBytes) + 1);
  std::vector<int16_t> pairs;
  pairs.reserve(size_t(columns) * 2);
  int32_t fileMax = 0, fileMin = 0;
  const size_t samplesPerColumn = columnBytes / 2;
  for (int64_t done = 0; done < columns;) {
    const int64_t n = std::min<int64_t>(int64_t(perBlock), columns - done);
    const int32_t bytes = int32_t(uint64_t(n) * columnBytes);
    if (file.read(block.data(), bytes) != bytes) return false;
    for (int64_t c = 0; c < n; ++c) {
      // A last odd byte of a column is not a sample.
      int16_t hi = 0, lo = 0;
      ColumnPeaks(block.data() + size_t(c) * columnBytes, samplesPerColumn, hi, lo);
      pairs.push_back(hi);
      pairs.push_back(lo);
      fileMax = std::max<int32_t>(fileMax, hi);
      fileMin = std::min<int32_t>(fileMin, lo);
    }
    done += n;
  }
  pairs_ = std::move(pairs);
  peakAbs_ = std::max(fileMax, -fileMin);
  return true;
}

}  // namespace phrase
