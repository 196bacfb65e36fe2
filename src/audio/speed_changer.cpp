#include "audio/speed_changer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace audio {

namespace {

// Sign bits (1 for a negative sample) of up to kBits samples, packed 64 to a word,
// with spare zero words so that a read at any bit offset below kBits stays inside.
constexpr int kBits = 512;
constexpr int kWords = kBits / 64 + 4;
using SignBits = uint64_t[kWords];

// x < 0 from the bits of x: negative, but neither -0 nor a NaN.
inline uint64_t IsNegative(float x) {
  return (std::bit_cast<uint32_t>(x) - 0x80000001u) < 0x7F800000u;
}

void PackSigns(const float* x, int n, SignBits bits) {
  std::memset(bits, 0, sizeof(SignBits));
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    uint64_t w = 0;
    for (int k = 0; k < 64; ++k) w |= IsNegative(x[i + k]) << k;
    bits[i >> 6] = w;
  }
  for (; i < n; ++i) bits[i >> 6] |= IsNegative(x[i]) << (i & 63);
}

// Bits set in x, without relying on a processor instruction for it.
inline int Ones(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return int((x * 0x0101010101010101ull) >> 56);
}

// 64 bits starting at bit position pos.
inline uint64_t BitsAt(const SignBits bits, int pos) {
  const int w = pos >> 6, s = pos & 63;
  return s == 0 ? bits[w] : (bits[w] >> s) | (bits[w + 1] << (64 - s));
}

}  // namespace

c_speed_changer::c_speed_changer() : m_pIn(new float[kCapacity]), m_pOut(new float[kCapacity]) {
  Speed_Reset();
  m_Ratio = 1.0;
  m_Type = 0;
}

void c_speed_changer::Speed_Reset() {
  m_InCount = 0;
  m_OutEnd = m_OutPos = kStart;
  std::fill_n(m_pIn.get(), 10000, 0.0f);
  std::fill_n(m_pOut.get(), 10000, 0.0f);
}

double c_speed_changer::RatioOf(int32_t type) {
  switch (type) {
    case 1:
      return 1.3333333333333;
    case 2:
      return 1.0;
    case 3:
      return 0.8;
    case 4:
      return 0.66666666666667;
    case 5:
      return 0.57142857142857;
    case 6:
      return 0.49977324263038;  // 1102 / 2205
    case 7:
      return 1.0;
    default:
      return 0.0;
  }
}

uint32_t c_speed_changer::OutputCount(int32_t type) {
  switch (type) {
    case 1:
      return 2940;
    case 3:
      return 1764;
    case 4:
      return 1470;
    case 5:
      return 1260;
    case 6:
      return 1102;
    default:
      return 0;
  }
}

int32_t c_speed_changer::HopOf(double ratio) {
  if (!(ratio > 1000.0 / kCapacity)) return kCapacity;  // no sensible hop: never consume
  return std::max(1, int32_t(1000.0 / ratio));
}

// Scores are sum/len with len > 0, or 0 when len <= 0. They are compared exactly, as
// fractions: the sum of +-1 terms is an integer, so its single-precision sum is exact
// and a/b > c/d decides the same way whichever precision divides it.
int32_t c_speed_changer::BestLag() const {
  const float* out = m_pOut.get();
  const float* in = m_pIn.get();
  // Every lag compares input j with output m_OutPos + 1000 + lag + j for j < len, so
  // the output region starts at m_OutPos + 1000 - 100 and ends at m_OutEnd.
  const int32_t base = m_OutPos + kSynthesisHop + kLagLow;
  const int32_t region = m_OutEnd - base;  // the longest overlap (lag -100)
  int32_t bestLag = kLagLow;
  int64_t bestSum = 0, bestLen = 1;  // the first lag's score
  if (region <= 0) return bestLag;   // no overlap at any lag: all scores 0

  if (region <= kBits) {
    SignBits outBits, inBits;
    PackSigns(out + base, region, outBits);
    PackSigns(in, std::min<int32_t>(region, int32_t(m_InCount)), inBits);
    for (int32_t lag = kLagLow; lag <= kLagHigh; ++lag) {
      const int32_t offset = lag - kLagLow;
      const int32_t len = region - offset;
      int64_t sum = 0, den = 1;
      if (len > 0) {
        int mismatches = 0;
        for (int w = 0; w * 64 < len; ++w) {
          uint64_t x = BitsAt(outBits, offset + w * 64) ^ inBits[w];
          const int left = len - w * 64;
          if (left < 64) x &= (uint64_t(1) << left) - 1;
          mismatches += Ones(x);
        }
        sum = len - 2 * mismatches;
        den = len;
      }
      if (lag == kLagLow || sum * bestLen > bestSum * den)
        bestLag = lag, bestSum = sum, bestLen = den;
    }
    return bestLag;
  }

  // A longer overlap than any steady state gives: the plain sums.
  for (int32_t lag = kLagLow; lag <= kLagHigh; ++lag) {
    const int32_t len = m_OutEnd - m_OutPos - lag - kSynthesisHop;
    int64_t sum = 0, den = 1;
    if (len > 0) {
      const float* o = out + m_OutPos + kSynthesisHop + lag;
      for (int32_t j = 0; j < len; ++j) sum += ((o[j] < 0.0f) == (in[j] < 0.0f)) ? 1 : -1;
      den = len;
    }
    if (lag == kLagLow || sum * bestLen > bestSum * den)
      bestLag = lag, bestSum = sum, bestLen = den;
  }
  return bestLag;
}

void c_speed_changer::LaySegment(int32_t lag) {
  float* out = m_pOut.get();
  const float* in = m_pIn.get();
  const int32_t len = m_OutEnd - m_OutPos - lag - kSynthesisHop;
  float* p = out + m_OutPos + kSynthesisHop + lag;
  const int32_t fade = std::clamp(len, 0, kSegment);
  for (int32_t i = 0; i < fade; ++i) {
    const float w = float(i) / float(len);
    p[i] = w * in[i] + (1.0f - w) * p[i];
  }
  std::memcpy(p + fade, in + fade, size_t(kSegment - fade) * sizeof(float));
  m_OutEnd = m_OutPos + lag + kSynthesisHop + kSegment;
  m_OutPos += kSynthesisHop;
}

void c_speed_changer::DiscardBacklog() {
  const int32_t drop = std::min(m_OutPos - kStart, m_OutEnd);
  if (drop <= 0) return;
  std::memmove(m_pOut.get(), m_pOut.get() + drop, size_t(m_OutEnd - drop) * sizeof(float));
  m_OutEnd -= drop;
  m_OutPos -= drop;
}

base::ResultCode c_speed_changer::Speed_Process(const float* in, float* out, uint32_t count,
                                                uint32_t& outCount) {
  const int32_t hop = HopOf(m_Ratio);
  count = std::min<uint32_t>(count, uint32_t(kCapacity) - m_InCount);
  if (count > 0) std::memcpy(m_pIn.get() + m_InCount, in, size_t(count) * sizeof(float));
  m_InCount += count;

  while (int64_t(m_InCount) > hop && m_InCount > uint32_t(kSegment)) {
    // The segment ends at most at m_OutPos + 1000 + 99 + 1200.
    if (m_OutPos + kSynthesisHop + kLagHigh + kSegment > kCapacity) DiscardBacklog();
    LaySegment(BestLag());
    m_InCount -= uint32_t(hop);
    std::memmove(m_pIn.get(), m_pIn.get() + hop, size_t(m_InCount) * sizeof(float));
  }

  const int32_t n = int32_t(OutputCount(m_Type));
  const int32_t have = std::clamp(m_OutEnd, 0, n);
  std::memcpy(out, m_pOut.get(), size_t(have) * sizeof(float));
  std::fill(out + have, out + n, 0.0f);
  m_OutEnd -= n;
  m_OutPos -= n;
  if (m_OutEnd > 0) std::memmove(m_pOut.get(), m_pOut.get() + n, size_t(m_OutEnd) * sizeof(float));
  // Fed less than it hands out (only ever with blocks far shorter than a player's),
  // the accumulator would run below its start: it starts over from silence instead.
  if (m_OutPos < 0 || m_OutEnd < 0) {
    m_OutEnd = std::max(m_OutEnd, 0);
    m_OutPos = std::max(m_OutPos, 0);
    std::fill(m_pOut.get() + m_OutEnd, m_pOut.get() + kCapacity, 0.0f);
  }
  outCount = uint32_t(n);
  return base::kRcOk;
}

}  // namespace audio
