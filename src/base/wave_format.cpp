/*
 * Converts the format block between file bytes and a WaveFormat one byte at a time, so the result
 * depends neither on the host's byte order nor on struct padding.
 */
#include "base/wave_format.h"

#include <algorithm>

namespace base {
namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

WaveFormat DecodeWaveFormat(const uint8_t* bytes, size_t n) {
  // The zeroed copy lets a 16-byte block decode like an 18-byte one: extraSize becomes 0 and
  // nothing past the input is read.
  uint8_t b[kFormatBlockBytes] = {};
  std::copy_n(bytes, std::min(n, kFormatBlockBytes), b);
  WaveFormat f = kNoFormat;
  f.formatTag = Le16(b);
  f.channels = Le16(b + 2);
  f.samplesPerSec = Le32(b + 4);
  f.avgBytesPerSec = Le32(b + 8);
  f.blockAlign = Le16(b + 12);
  f.bitsPerSample = Le16(b + 14);
  f.extraSize = Le16(b + 16);
  return f;
}

void EncodeWaveFormat16(const WaveFormat& f, uint8_t out[16]) {
  auto put16 = [&](int at, uint16_t v) { out[at] = uint8_t(v), out[at + 1] = uint8_t(v >> 8); };
  auto put32 = [&](int at, uint32_t v) {
    // Lowest byte first: 22050 (0x5622) is stored as 22 56 00 00.
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
  };
  put16(0, f.formatTag);
  put16(2, f.channels);
  put32(4, f.samplesPerSec);
  put32(8, f.avgBytesPerSec);
  put16(12, f.blockAlign);
  put16(14, f.bitsPerSample);
}

}  // namespace base
