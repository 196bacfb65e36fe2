#pragma once
// PcmFormat: the format a capture or playback device is opened with (the fields of
// a WAV format block). The recording format is PCM, mono, 22050 Hz, 16-bit; a
// playback device also takes the format of another file, and the doubled rate of
// the line output. Plain data.

#include <cstdint>

namespace platform {

struct PcmFormat {
  uint16_t formatTag = 1;  // 1 = PCM
  uint16_t channels = 1;
  uint32_t samplesPerSec = 22050;
  uint32_t avgBytesPerSec = 44100;
  uint16_t blockAlign = 2;  // bytes per frame
  uint16_t bitsPerSample = 16;
  bool operator==(const PcmFormat&) const = default;
};

// Bytes per frame as the devices count them: channels x bytes per sample.
inline uint32_t FrameBytes(const PcmFormat& f) {
  return uint32_t(f.channels) * ((uint32_t(f.bitsPerSample) + 7) / 8);
}

}  // namespace platform
