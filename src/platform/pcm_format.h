#pragma once
// PcmFormat: the fields of a WAV format block, the one format record of the system:
// what a WAV file's "fmt " chunk holds (base::WaveFormat is this record) and what a
// capture or playback device is opened with. The recording format is PCM, mono,
// 22050 Hz, 16-bit, and a default PcmFormat is that; a playback device also takes
// the format of another file, and the doubled rate of the line output. Plain data.

#include <cstdint>

namespace platform {

struct PcmFormat {
  uint16_t formatTag = 1;  // 1 = PCM
  uint16_t channels = 1;
  uint32_t samplesPerSec = 22050;
  uint32_t avgBytesPerSec = 44100;
  uint16_t blockAlign = 2;  // bytes per frame
  uint16_t bitsPerSample = 16;
  uint16_t extraSize = 0;  // the format block's size field past the PCM fields, as read;
                           // never written, and no device looks at it
  bool operator==(const PcmFormat&) const = default;
};

// Bytes per frame as the devices count them: channels x bytes per sample.
inline uint32_t FrameBytes(const PcmFormat& f) {
  return uint32_t(f.channels) * ((uint32_t(f.bitsPerSample) + 7) / 8);
}

}  // namespace platform
