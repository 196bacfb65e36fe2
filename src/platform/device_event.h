#pragma once
// DeviceEvent: one notification of a device to the engine thread: a capture buffer
// is full (or was handed back by stop/reset), or a playback buffer has been played
// (or handed back by reset). Plain data, copied through the queue; nothing in it is
// allocated.

#include <cstdint>

#include "platform/audio_device.h"
#include "platform/wave_header.h"

namespace platform {

enum class DeviceEventKind : uint8_t { CaptureData, PlaybackDone };

struct DeviceEvent {
  DeviceEventKind kind = DeviceEventKind::CaptureData;
  DeviceHandle device = nullptr;  // the device that posted it
  WaveHeader* header = nullptr;   // the buffer it hands back
  // Capture: bytes of input the device lost since its previous notification (the
  // server dropped them, or no buffer was queued when they arrived). The samples of
  // this buffer follow that gap; a recorder that keeps time fills it with silence.
  uint32_t lostBytes = 0;
};

}  // namespace platform
