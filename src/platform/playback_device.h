#pragma once
// PlaybackDevice: one open playback device (a playback stream of the default
// sink). The engine queues prepared buffers with write(); they play in queue order
// and each is posted as PlaybackDone when its last sample has been played, so the
// engine's position follows what the listener hears.
//
// Every operation is called on the engine thread. A written buffer belongs to the
// device until its notification has been handled; the backend sets the flags,
// publishes them (release) and only then posts. Destroying the device closes it and
// stops every notification.

#include "platform/audio_device.h"
#include "platform/pcm_format.h"
#include "platform/wave_header.h"

namespace platform {

class PlaybackDevice {
 public:
  virtual ~PlaybackDevice() = default;

  virtual int prepare(WaveHeader& header) = 0;
  virtual int unprepare(WaveHeader& header) = 0;
  // Queues a prepared header's bufferLength bytes for playing (clears kWhdrDone,
  // sets kWhdrInQueue). Playing starts at once unless the device is paused.
  virtual int write(WaveHeader& header) = 0;
  // Pauses playing where it is; restart() goes on from there.
  virtual int pause() = 0;
  virtual int restart() = 0;
  // Stops playing at once and hands every queued buffer back done, in queue order,
  // posting the notification of each. A paused device is no longer paused.
  virtual int reset() = 0;
  // kAudioStillPlaying while buffers are queued.
  virtual int close() = 0;

  virtual const PcmFormat& format() const = 0;
  virtual DeviceStats stats() const = 0;
  DeviceHandle handle() const { return this; }
};

}  // namespace platform
