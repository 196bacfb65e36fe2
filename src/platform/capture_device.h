#pragma once
// CaptureDevice: one open capture device (a record stream of the default source).
// The engine prepares its buffer headers, queues them, starts the device; the
// device fills the queued buffers in order and posts CaptureData for each full one
// through the EventSink it was opened with.
//
// Every operation is called on the engine thread. A queued buffer belongs to the
// device until its notification has been handled; the backend writes the data,
// bytesRecorded and the flags, publishes them (release) and only then posts.
// Destroying the device closes it and stops every notification, even with buffers
// still queued.

#include "platform/audio_device.h"
#include "platform/wave_header.h"

namespace platform {

class CaptureDevice {
 public:
  virtual ~CaptureDevice() = default;

  // Sets kWhdrPrepared; kAudioStillPlaying for a header in the queue.
  virtual int prepare(WaveHeader& header) = 0;
  // Clears kWhdrPrepared; kAudioStillPlaying for a header in the queue.
  virtual int unprepare(WaveHeader& header) = 0;
  // Appends a prepared header to the queue (clears kWhdrDone and bytesRecorded, sets
  // kWhdrInQueue); the device fills bufferLength bytes into it.
  virtual int queue(WaveHeader& header) = 0;
  // Starts capturing into the queued buffers.
  virtual int start() = 0;
  // Stops capturing. The buffer being filled comes back done with what it holds
  // (bytesRecorded may be short); the other queued buffers stay queued.
  virtual int stop() = 0;
  // Stops capturing and hands every queued buffer back done, in queue order,
  // posting the notification of each.
  virtual int reset() = 0;
  // Closes the device; kAudioStillPlaying while buffers are queued (they stay
  // queued and the device stays open).
  virtual int close() = 0;

  virtual DeviceStats stats() const = 0;
  DeviceHandle handle() const { return this; }
};

}  // namespace platform
