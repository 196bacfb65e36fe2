#pragma once
// WaveFormat: the 18-byte format block of a WAV file (the platform's PcmFormat, the
// one format record, under the name the WAV code uses), and the one recording format
// (PCM, mono, 22050 Hz, 16-bit) that the system records and edits.

#include <cstddef>
#include <cstdint>

#include "platform/pcm_format.h"

namespace base {

using WaveFormat = platform::PcmFormat;

// No format at all: every field 0 (what a file that was never read has).
inline constexpr WaveFormat kNoFormat{0, 0, 0, 0, 0, 0, 0};
inline constexpr WaveFormat kRecordingFormat{1, 1, 22050, 44100, 2, 16, 0};

inline constexpr uint32_t kBytesPerSecond = 44100;  // of the recording format
inline constexpr uint32_t kBlockBytes = 4410;       // one device buffer, 0.1 s
inline constexpr uint32_t kHeaderBytes = 44;        // header of the recording layout
inline constexpr size_t kFormatBlockBytes = 18;

// The recording-format test: channels, rate and bits (tag and byte rate unchecked).
inline bool IsRecordingFormat(const WaveFormat& f) {
  return f.channels == 1 && f.samplesPerSec == 22050 && f.bitsPerSample == 16;
}

// Little-endian block of n bytes (n <= 18); missing fields stay 0.
WaveFormat DecodeWaveFormat(const uint8_t* bytes, size_t n);
// The first 16 bytes (the PCM fields) in file order.
void EncodeWaveFormat16(const WaveFormat& f, uint8_t out[16]);

}  // namespace base
