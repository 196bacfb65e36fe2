#pragma once
// SimCaptureDevice: a simulated capture device of a SimAudioSystem. While started it
// takes the system's input at the format's rate and fills the queued buffers in
// order; each full buffer is posted as CaptureData when the clock reaches the time
// its last sample was "recorded". Mono 16-bit formats only.
//
// Engine-thread operations (those of CaptureDevice and dropNext) take the system's
// lock; the clock calls nextEventTime() and fire() with it held.

#include <cstddef>
#include <vector>

#include "platform/capture_device.h"
#include "platform/event_sink.h"
#include "platform/pcm_format.h"
#include "platform/sim/sim_device.h"

namespace platform {

class SimAudioSystem;

class SimCaptureDevice final : public CaptureDevice, public SimDevice {
 public:
  SimCaptureDevice(SimAudioSystem& system, const PcmFormat& format, EventSink* sink);
  ~SimCaptureDevice() override;

  int prepare(WaveHeader& header) override;
  int unprepare(WaveHeader& header) override;
  int queue(WaveHeader& header) override;
  int start() override;
  int stop() override;
  int reset() override;
  int close() override;
  DeviceStats stats() const override;

  // Loses the next `bytes` of input (rounded down to whole samples), as a server
  // that dropped data would: the next buffer holds the input after the gap and
  // reports the gap in lostBytes.
  void dropNext(uint32_t bytes);
  bool running() const;
  size_t queued() const;

  int64_t nextEventTime() const override;
  void fire(int64_t t) override;
  int order() const override { return 1; }

 private:
  uint32_t framesOf(const WaveHeader& h) const { return h.bufferLength / 2; }
  void stopLocked();
  // Input that passed with no buffer queued, up to time t, is lost.
  void loseIdleInput(int64_t t);
  // Hands the head buffer back holding `frames` frames, and posts it.
  void complete(uint32_t frames);
  void post(WaveHeader& h);
  void reportStats(const char* when);

  SimAudioSystem& system_;
  PcmFormat format_;
  EventSink* sink_;
  std::vector<WaveHeader*> queue_;
  bool running_ = false;
  bool closed_ = false;
  int64_t startTime_ = 0;
  uint64_t frames_ = 0;       // frames of input consumed (stored or lost) since start
  uint64_t pendingSkip_ = 0;  // frames to lose before the next buffer's input
  uint32_t pendingLost_ = 0;  // bytes lost since the last notification
  DeviceStats stats_;
  DeviceStats reported_;
};

}  // namespace platform
