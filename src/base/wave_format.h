#pragma once
// WaveFormat: the 18-byte format block of a WAV file, and the one recording format
// (PCM, mono, 22050 Hz, 16-bit) that the system records and edits.

#include <cstddef>
#include <cstdint>

namespace base {

struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;  // in memory only; never written
  bool operator==(const WaveFormat&) const = default;
};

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
